#pragma once

#include <QWidget>

// Base of the program's top-level windows that draw their own frame.
class FramelessWidget : public QWidget {
    Q_OBJECT
public:
    explicit FramelessWidget(QWidget* parent = nullptr);
};
