#pragma once

#include <QWidget>
#include <array>

#include "ui/kit/frame_rules.h"

class CustomWidget;
class QLayout;

// Base of the program's top-level windows that draw their own frame: a
// frameless translucent window with the dialogs' soft shadow (opaque with a
// one-pixel line where the display has no compositor), resized by
// eight zones along its edges (ui/kit/frame_rules.h), one content widget
// inside the shadow band, and a mask over the content that blocks input and
// can show a centred waiting text. Moving and the window buttons belong to the
// subclass's title bar.
class FramelessWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kShadowBand = 10;
    static constexpr int kPlainBorder = 1;

    explicit FramelessWidget(QWidget* parent = nullptr);

    // Reparents the widget to the window; it follows the window's size.
    void setContentWidget(QWidget* widget);
    QWidget* contentWidget() const { return content_; }
    void showWaiting(const QString& text);
    void hideMask();
    void setMaskVisible(bool visible);
    bool isMaskVisible() const;
    // With `clear`, every widget in the mask is deleted first.
    QLayout* maskLayout(bool clear);
    int hoverZone() const { return hoverZone_; }
    // The margin around the content: the shadow band, or the plain border.
    int frameBand() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRect contentRect() const;

    bool shadow_ = true;
    int hoverZone_ = 0;
    framerules::Drag drag_;
    std::array<QRect, 8> zones_{};
    QWidget* content_ = nullptr;
    CustomWidget* mask_ = nullptr;
};
