#pragma once

#include <QColor>

#include "ui/kit/custom_widget.h"

// One swatch of the colour panel: a square of a colour, or empty, that can be
// checked (chosen). A press toggles the check; only checking is announced.
class ColorCard : public CustomWidget {
    Q_OBJECT
public:
    static const QColor kEmptyColor;  // #E8E8EB

    explicit ColorCard(QWidget* parent = nullptr);

    QColor color() const { return color_; }
    bool isEmpty() const { return empty_; }
    bool isChecked() const { return checked_; }

    void setColor(const QColor& color);
    // The check state and the colour are kept.
    void setEmpty();
    // Emits checked(this) when `checked` is true.
    void setChecked(bool checked);
    // Nothing for an empty swatch or one already in that state.
    void trySetChecked(bool checked);
    // Only the mark: a group putting its remembered check back after its
    // colours changed must not make that colour current again.
    void showChecked(bool checked);

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void checked(ColorCard* card);
    // The user pressed a checked swatch and so unchecked it.
    void uncheckedByPress(ColorCard* card);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool empty_ = true;
    bool checked_ = false;
    QColor color_;
};
