#pragma once

#include <QColor>
#include <QVector>
#include <QWidget>

// The painted slider of tool bars, panels and dialogs: a rounded groove, two
// colours split at the handle (or one gradient), and a white round handle.
// A press off the handle centres the handle on the pointer.
class ZovSlider : public QWidget {
    Q_OBJECT
public:
    explicit ZovSlider(QWidget* parent = nullptr);

    int value() const { return value_; }
    int minimum() const { return minimum_; }
    int maximum() const { return maximum_; }
    // The given value clamped to the range; emits valueChanged with notify
    // when it changes.
    void setValue(int value, bool notify);
    // A value outside the new range becomes the smaller bound; no signal.
    void setRange(int minimum, int maximum);
    void setGrooveHeight(int height);
    void setGradient(const QVector<QColor>& colors);
    void setColors(const QColor& left, const QColor& rest);
    // The handle's left edge as painted (exposed for tests).
    int handlePosition() const { return handlePos_; }

Q_SIGNALS:
    void valueChanged(int value);
    void sliderReleased();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void applyPointer(int x);

    int grooveHeight_ = 4;
    int handleSize_ = 12;
    int handlePos_ = 0;
    bool pressed_ = false;
    int grabOffset_ = 0;
    int minimum_ = 0;
    int maximum_ = 100;
    int value_ = 0;
    QVector<QColor> colors_{QColor(0xC5, 0xC5, 0xC7), QColor(0xE3, 0xE3, 0xE6)};
    bool gradient_ = false;
};
