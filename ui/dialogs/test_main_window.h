#pragma once

#include <QDialog>

#include <QPointer>
#include <QWidget>
#include "engine/canvas/widget/core_function_widget.h"

class QLabel;
class QPushButton;
class QSlider;

// The developer's bench for the canvas: buttons and two sliders wired
// straight to the canvas widget's operations (work modes, filter previews,
// history, zoom, rotation, colour picking). It acts on the canvas attached
// with setCanvas; without one the canvas controls do nothing.
class TestMainWindow : public QDialog {
    Q_OBJECT
public:
    explicit TestMainWindow(QWidget* parent = nullptr);

    void setCanvas(CoreFunctionWidget* canvas) { canvas_ = canvas; }
    CoreFunctionWidget* canvas() const { return canvas_; }
    QSlider* filterSlider() const { return filterSlider_; }
    QSlider* rotationSlider() const { return rotationSlider_; }
    QPushButton* button(const QString& text) const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QPushButton* addButton(const QString& text, int x, int y);

    QPointer<CoreFunctionWidget> canvas_;
    QLabel* thumbnail_ = nullptr;
    QSlider* filterSlider_ = nullptr;
    QSlider* rotationSlider_ = nullptr;
};

// An empty widget kept beside the developer window.
class OptUi : public QWidget {
    Q_OBJECT
public:
    explicit OptUi(QWidget* parent = nullptr);
};
