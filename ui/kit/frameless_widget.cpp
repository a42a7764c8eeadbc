#include "ui/kit/frameless_widget.h"

FramelessWidget::FramelessWidget(QWidget* parent) : QWidget(parent) {}
