#pragma once

#include <QString>
#include <QWidget>

class QVBoxLayout;

// A vertical stack of setting boxes, 1 px apart, under an optional title.
class UISettingItemBoxGroup : public QWidget {
    Q_OBJECT
public:
    explicit UISettingItemBoxGroup(QWidget* parent = nullptr);

    // Before any box; an empty title adds nothing.
    UISettingItemBoxGroup* setTitle(const QString& title);
    UISettingItemBoxGroup* addItemBox(QWidget* box);
    UISettingItemBoxGroup* addWidget(QWidget* widget);

private:
    QVBoxLayout* layout_;
};
