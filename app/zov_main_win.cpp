#include "app/zov_main_win.h"

#include <QVBoxLayout>

#include "app/zov_work_area.h"

ZovMainWin::ZovMainWin(QWidget* parent) : FramelessWidget(parent) {
    instance(this);
    setWindowTitle(QStringLiteral("zov"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ZovWorkArea::instance());
    resize(1280, 800);
}

FramelessWidget* ZovMainWin::instance(FramelessWidget* window) {
    static FramelessWidget* s_window = nullptr;
    if (!s_window && window) {
        s_window = window;
    }
    return s_window;
}
