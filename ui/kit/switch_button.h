#pragma once

#include "ui/kit/custom_widget.h"

class QSvgRenderer;

// An on/off picture switch (36 x 24): a press of any button flips it.
class SwitchButton : public CustomWidget {
    Q_OBJECT
public:
    explicit SwitchButton(bool open, QWidget* parent = nullptr);

    bool isOpen() const { return open_; }
    // Emits statusChanged only when the state changes.
    void setOpen(bool open);
    QSize sizeHint() const override { return QSize(36, 24); }
    // The picture shown for the current state (exposed for tests).
    QString iconPath() const;

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void statusChanged(bool open);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool open_;
    QSvgRenderer* renderer_;
};
