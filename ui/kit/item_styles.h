#pragma once

#include <QString>

// The fixed style sheets that the tab strip's tabs (ZovTab) and the menu
// rows (UIMenuItem) swap as their state changes: a tab inactive or active, a
// row at rest or under the pointer. The names after "#" are the row's child
// labels. The hover sheet has no rules for disabled rows, which never take it.
extern const QString tabStyleInactive;
extern const QString tabStyleActive;
extern const QString menuItemStyleNormal;
extern const QString menuItemStyleHover;
