#pragma once

#include <QWidget>

// Base of the program's top-level windows that draw their own frame: a
// frameless window with hover and mouse tracking, one content widget that
// follows the window's size, and an event filter on itself that subclasses
// call after their own filtering.
class FramelessWidget : public QWidget {
    Q_OBJECT
public:
    explicit FramelessWidget(QWidget* parent = nullptr);

    // Reparents the widget to the window; it follows the window's size.
    void setContentWidget(QWidget* widget);
    QWidget* contentWidget() const { return content_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* content_ = nullptr;
};
