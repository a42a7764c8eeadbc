/*
 * Builds one row box of a settings card: the constructor fixes its height, setCorners shapes it
 * and setContent fills it, and each setter returns the box so calls can be chained.
 */
#include "ui/panels/ui_setting_item_box.h"

#include <QVBoxLayout>

UISettingItemBox::UISettingItemBox(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_StyledBackground, true);
    setFixedHeight(30);
}

QWidget* UISettingItemBox::setCorners(int type) {
    struct Radii {
        int topLeft, topRight, bottomRight, bottomLeft;
    };
    static const Radii kRadii[] = {{4, 4, 4, 4}, {4, 4, 0, 0}, {0, 0, 0, 0}, {0, 0, 4, 4}};
    if (type == 0) {
        setFixedHeight(24);
    } else if (type >= 1 && type <= 4) {
        // Types 1 to 4 index kRadii from zero, in the order the style sheet takes them; type 2,
        // for example, takes {4, 4, 0, 0} and rounds only the top corners.
        const Radii& r = kRadii[type - 1];
        setStyleSheet(QStringLiteral(".UISettingItemBox{ background:#FCFCFC; "
                                     "border-top-left-radius:%1px; border-top-right-radius:%2px; "
                                     "border-bottom-right-radius:%3px; "
                                     "border-bottom-left-radius:%4px;}")
                          .arg(r.topLeft)
                          .arg(r.topRight)
                          .arg(r.bottomRight)
                          .arg(r.bottomLeft));
    }
    return this;
}

UISettingItemBox* UISettingItemBox::setContent(QWidget* widget) {
    auto* layout = new QVBoxLayout(this);
    // Zero margins and spacing let the content fill the whole box.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(widget);
    return this;
}
