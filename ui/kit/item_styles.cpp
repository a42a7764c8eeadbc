/*
 * Defines the four sheets declared in the header as process-wide constants, built at static
 * initialisation. Each sheet styles the tab or row by class name and the child labels by object
 * name. The two tab sheets differ only in background and share the one-pixel right border.
 */
#include "ui/kit/item_styles.h"

const QString tabStyleInactive =
    QStringLiteral("ZovTab{   background:#D9DADC;   border-right:1px solid #CACACC;}");

const QString tabStyleActive =
    QStringLiteral("ZovTab{   background:#F0F0F1;   border-right:1px solid #CACACC;}");

// Only this sheet styles the "disable" and "text-disable" names; the badge rule for "description3"
// matches the hover sheet's, so a badge looks the same under the pointer.
const QString menuItemStyleNormal = QStringLiteral(
    "UIMenuItem{  border:none;  background:#F5F5F5;}"
    "#disable{  border:none;  background:#F5F5F5;}"
    "#text{  font-family:Microsoft YaHei;  font-size:14px;  font-weight:400;  color:#343434;}"
    "#text-disable{  font-family:Microsoft YaHei;  font-size:14px;  font-weight:400;  "
    "color:#656565;}"
    "#shortcuts{  font-size:14px;  font-weight:400;  color:#343434;  font-family:Microsoft YaHei;}"
    "#description{    font-family:SimSun;  font-size:12px;  font-weight:400;  color:#999999;}"
    "#description2{    font-family:SimSun;  font-size:12px;  font-weight:400;  color:#297CFF;}"
    "#description3{  background: #397CF6;  border-radius: 3px;    font-family:SimSun;  "
    "font-size:12px;  font-weight:400;  color:#FFFFFF;}");

// Under the pointer, the row gets 4 px rounded corners on its own background, and the text,
// shortcut and both description labels turn white.
const QString menuItemStyleHover = QStringLiteral(
    "UIMenuItem{  border:none;  border-radius:4px;  background:#1290F0;}"
    "#text{  font-family:Microsoft YaHei;  font-size:14px;  font-weight:400;  color:#FFFFFF;}"
    "#shortcuts{  font-size:14px;  font-family:Microsoft YaHei;  font-weight:400;  color:#FFFFFF;}"
    "#description,#description2{  font-family:SimSun;  font-size:12px;  font-weight:400;  "
    "color:#FFFFFF;}"
    "#description3{  background: #397CF6;  border-radius: 3px;  font-family:SimSun;  "
    "font-size:12px;  font-weight:400;  color:#FFFFFF;}");
