#pragma once

#include <QWidget>

class Params;
class QPainter;

// The plain widget most of the program's widgets derive from or are made of:
// the application style sheet paints its background, left-button clicks come
// out as signals, subclasses paint over the background in paint(), and an
// optional named-parameter bag carries adjustable values.
class CustomWidget : public QWidget {
    Q_OBJECT
public:
    explicit CustomWidget(QWidget* parent = nullptr);

    // A widget without parent whose object name selects style-sheet rules
    // ("central-widget", "central").
    static CustomWidget* createNamed(const QString& objectName);
    static CustomWidget* create();

    // Created on first use, a Qt child of the widget.
    Params* params();

    // Called after the styled background has been drawn.
    virtual void paint(QPainter* painter);

Q_SIGNALS:
    void mousePressed();
    void mouseReleased();
    void mouseDoubleClick();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Params* params_ = nullptr;
};
