#pragma once

#include <QDate>
#include <QString>

// The numbers and texts of the publish form, apart from its widgets.
namespace publish_rules {

constexpr int kMaxDescription = 1000;
// A scheduled publication lies at least this far ahead.
constexpr int kMinScheduleSeconds = 1800;

// What the description's counter shows for a text of `length` UTF-16 units:
// the characters left, or the limit and the length once it is passed.
QString counterText(int length);

// The difficulty stars of a recommendation zone: whole stars while more than
// half a star is left, then a half star for any rest.
struct Stars {
    int full = 0;
    bool half = false;
};
Stars starsFor(double difficulty);

// The first complaint about the form, in the order the painter meets them;
// empty when the form may be sent.
QString validationMessage(bool hasCategory, int descriptionLength, bool publishNow,
                          qint64 secondsUntilSchedule);

// "work/yyyy/MM/dd/": where this day's publish files go in the object store.
QString objectKeyPrefix(const QDate& day);
// The prefix, a fresh uuid (32 lower-case hex digits) and the extension.
QString newObjectKey(const QString& prefix, const QString& extension);

// The zone is sent only with the wish to be recommended.
int recommendTypeToSend(int recommendStyle, int recommendType);

}  // namespace publish_rules
