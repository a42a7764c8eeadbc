#include "app/zov_work_area.h"

#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include "ui/kit/ui.h"

ZovWorkArea::ZovWorkArea(QWidget* parent)
    : QWidget(parent), tabs_(new QTabBar(this)), books_(new QStackedWidget(this)) {
    UI::instance();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tabs_);
    layout->addWidget(books_, 1);
    tabs_->setTabsClosable(true);
    connect(tabs_, &QTabBar::currentChanged, this, &ZovWorkArea::onTabActivated);
    connect(tabs_, &QTabBar::tabCloseRequested, this, &ZovWorkArea::onTabCloseRequested);
}

ZovWorkArea* ZovWorkArea::instance() {
    static ZovWorkArea* s_instance = nullptr;
    if (!s_instance) {
        s_instance = new ZovWorkArea(nullptr);
    }
    return s_instance;
}

void ZovWorkArea::onTabActivated(int index) {
    if (index >= 0 && index < books_->count()) {
        books_->setCurrentIndex(index);
    }
}

void ZovWorkArea::onTabCloseRequested(int index) {
    if (index < 0 || index >= books_->count()) {
        return;
    }
    QWidget* book = books_->widget(index);
    books_->removeWidget(book);
    tabs_->removeTab(index);
    book->deleteLater();
}
