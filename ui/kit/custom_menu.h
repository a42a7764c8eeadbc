#pragma once

#include <QMenu>

// The program's pop-up menu: frameless and translucent, its frame is the
// style sheet's border image; where the display has no compositor it is opaque
// with the style sheet's plain line. Style 4 marks a pop-up that holds widgets rather
// than actions: clicks inside it stay with those widgets and keep it open.
class CustomMenu : public QMenu {
public:
    static constexpr int kWidgetHolder = 4;

    explicit CustomMenu(int style, QWidget* parent = nullptr);
    CustomMenu(const QString& title, int style, QWidget* parent = nullptr);

    int menuStyle() const { return style_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setUp();
    bool keepsClick(QMouseEvent* event) const;

    const int style_;
};
