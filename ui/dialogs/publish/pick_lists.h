#pragma once

#include <QSet>
#include <QString>
#include <functional>

#include "ui/dialogs/ui_pick_rows.h"

// The picker side of the pick rows for a list widget that cannot be a
// PickRowOwner itself (it is a widget): a row's choice is forwarded to the
// list's setChecked.
class ForwardingPickOwner : public PickRowOwner {
    Q_OBJECT
public:
    ForwardingPickOwner(std::function<void(int, bool)> setChecked, QObject* parent)
        : PickRowOwner(parent), setChecked_(std::move(setChecked)) {}
    void setChecked(int id, bool checked) override { setChecked_(id, checked); }

private:
    std::function<void(int, bool)> setChecked_;
};

namespace pick_lists {

// The sheet of the topic and activity search boxes and their section titles.
QString searchSheet();

// Lays a built pick row out as a topic or activity row: its cover, the name,
// the follower text and the "加" button; the button starts checked when the id
// is among `checkedIds`.
void dressRow(UIPickRow* row, const QString& cover, const QString& followText,
              const QSet<int>& checkedIds);

// Sets a row's button without announcing a choice.
void setRowChecked(UIPickRow* row, bool checked);

}  // namespace pick_lists
