#pragma once

#include <QJsonObject>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

// The banner carousel's decisions: which banners a dictionary reply gives,
// their size for the screen, where the slots and dots lie and how a slide
// step moves.
namespace banner_rules {

struct Banner {
    QString picture;  // "picUrl" up to its first "?"
    QString link;     // "linkUrl"
};

// Whether a link may be opened: an absolute http or https address (any
// letter case). Everything else (other schemes, relative or broken
// addresses) is dropped.
bool isWebLink(const QString& link);

// The banners of a successful reply (status 1), in order, without those
// whose link is not a web link. Empty for any other reply.
QList<Banner> bannersOf(const QJsonObject& reply);

// 680 x 255, or four fifths on screens at most 1399 pixels wide.
QSize bannerSize(int availableScreenWidth);
// The carousel's fixed size: two banners with a 12-pixel gap, 35 below.
QSize stripSize(QSize banner);

// The four slots: left (outside), first, second, right (outside).
QRect slot(QSize banner, int index);
// The x of the dot of banner i among n.
int indicatorX(QSize banner, int count, int i);

struct Step {
    int next;   // slides into the first slot
    int after;  // slides into the second slot
};
Step step(int current, int count);

}  // namespace banner_rules
