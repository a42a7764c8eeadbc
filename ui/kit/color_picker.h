#pragma once

#include <QColor>
#include <QVector>

#include "ui/kit/custom_widget.h"

// The HSV wheel of the colour panel and colour dialog: drag on the ring for
// the hue, in the square for saturation and value. Set from outside without
// a signal.
class ColorPicker : public CustomWidget {
    Q_OBJECT
public:
    explicit ColorPicker(QWidget* parent = nullptr);

    QColor color() const { return color_; }
    // Opaque white keeps the current hue (the marker stays where it was).
    void setColor(const QColor& color);

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void colorChanged(QColor color);

protected:
    bool event(QEvent* event) override;

private:
    void pickAt(QPoint p);

    int ringWidth_ = 20;
    int pickMode_ = 0;  // 0 none, 1 ring, 2 square
    QColor color_{0xFF, 0x00, 0x00};
    QVector<QColor> ringStops_{QColor(0xFF, 0, 0),    QColor(0xFF, 0xFF, 0), QColor(0, 0xFF, 0),
                               QColor(0, 0xFF, 0xFF), QColor(0, 0, 0xFF),    QColor(0xFF, 0, 0xFF)};
    bool pressed_ = false;
};
