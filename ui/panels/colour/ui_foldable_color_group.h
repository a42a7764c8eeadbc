#pragma once

#include <QColor>
#include <QList>

#include "ui/kit/custom_widget.h"
#include "ui/panels/colour/color_panel_rules.h"

class ImageWidget;

class ColorCard;
class QCheckBox;
class QGridLayout;
class QLabel;

namespace setting {
class ColorGroup;
}

// One colour group as a header over a grid of swatches. Every live group
// widget of the program is in one registry, because at most one swatch, or
// one group, is chosen at a time across all of them. The grid follows the
// group's changed().
class UIFoldableColorGroup : public CustomWidget {
    Q_OBJECT
public:
    using Kind = color_panel::Kind;

    UIFoldableColorGroup(setting::ColorGroup* group, int kind, QWidget* parent = nullptr);
    ~UIFoldableColorGroup() override;

    // Every live group widget, in creation order.
    static const QList<UIFoldableColorGroup*>& registry();

    setting::ColorGroup* group() const { return group_; }
    int kind() const { return kind_; }
    const QList<ColorCard*>& cards() const { return cards_; }
    int checkedIndex() const { return checkedIndex_; }
    QWidget* cardContainer() const { return container_; }
    QLabel* nameLabel() const { return name_; }
    QCheckBox* checkBox() const { return checkBox_; }
    QWidget* header() const { return header_; }

    void setSelected(bool selected);
    bool isSelected() const { return selectable_ && selected_; }

public Q_SLOTS:
    void resizeCards();
    void onCardChecked(ColorCard* card);

Q_SIGNALS:
    void cardChecked(QColor color);

private:
    void refresh();
    void toggleFold();
    void onCardUncheckedByPress(ColorCard* card);

    int kind_;
    setting::ColorGroup* group_;
    QList<ColorCard*> cards_;
    int checkedIndex_ = -1;
    color_panel::GridShape shape_;
    CustomWidget* container_ = nullptr;
    QGridLayout* grid_ = nullptr;
    bool selectable_ = false;
    bool selected_ = false;
    CustomWidget* header_ = nullptr;
    ImageWidget* arrow_ = nullptr;
    QLabel* name_ = nullptr;
    QCheckBox* checkBox_ = nullptr;
};
