#pragma once

#include <QWidget>

// A 30 px high container for one parameter row. Its corners are chosen so
// that consecutive boxes read as one rounded card.
class UISettingItemBox : public QWidget {
    Q_OBJECT
public:
    explicit UISettingItemBox(QWidget* parent = nullptr);

    // 0: compact (24 px, no style sheet); 1: alone in its card; 2: first;
    // 3: middle; 4: last. Any other type changes nothing.
    QWidget* setCorners(int type);
    // The box's one content widget; called once.
    UISettingItemBox* setContent(QWidget* widget);
};
