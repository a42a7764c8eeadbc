/*
 * Holds the work area's tabs in a horizontal scroll area whose scroll bars stay hidden. Scrolling
 * is by left and right arrow buttons, which are shown only when the tabs are wider than the bar.
 * Activation and closing arrive from each tab's signals. onTabActive deactivates every other tab,
 * and onTabClosed hands activity to a neighbour. The bar watches its own events, the arrows'
 * events and the inner widget's events through one eventFilter, which drives hold-to-scroll, wheel
 * scrolling and the arrows' visibility.
 */
#include "app/zov_tabbar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimerEvent>
#include <QWheelEvent>

#include "app/zov_tab.h"
#include "ui/kit/ui.h"

namespace {
const char* kArrowStyle =
    "QPushButton#scroll-to-left{    border-left:1px solid #CCCCCC;    background:transparent;}"
    "QPushButton#scroll-to-left:hover{    background:#D9DADC;}QPushButton{    border:none;    "
    "background:transparent;}QPushButton:hover{    background:#D9DADC;}";

QPushButton* arrow(const QString& icon, QWidget* parent) {
    auto* button = new QPushButton(QIcon(icon), QString(), parent);
    button->setFixedSize(20, 25);
    button->setIconSize(QSize(18, 18));
    button->setStyleSheet(QLatin1String(kArrowStyle));
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}
}  // namespace

ZovTabbar::ZovTabbar(QWidget* parent) : CustomWidget(parent) {
    // Filtering its own events lets eventFilter see the bar's timer, wheel and resize events.
    installEventFilter(this);
    setFixedHeight(25);
    QHBoxLayout* layout = UI::createHLayoutUniform(0, 0, this);

    scroll_ = new QScrollArea(this);
    scroll_->setFixedHeight(27);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(true);
    scroll_->setStyleSheet(
        QStringLiteral("QScrollArea{   border:none;   background:transparent;}"));
    layout->addWidget(scroll_, 1);

    left_ = arrow(QStringLiteral(":/rc/svgs/jiantou-l.svg"), this);
    left_->setObjectName(QStringLiteral("scroll-to-left"));
    right_ = arrow(QStringLiteral(":/rc/svgs/jiantou-r.svg"), this);
    left_->installEventFilter(this);
    right_->installEventFilter(this);
    layout->addWidget(left_);
    layout->addWidget(right_);

    // inner_ holds the tab row and then a stretch. Its width grows with the tabs and is compared
    // with the bar's width in updateArrows.
    inner_ = CustomWidget::create();
    inner_->setFixedHeight(27);
    scroll_->setWidget(inner_);
    inner_->installEventFilter(this);
    QHBoxLayout* row = UI::createHLayoutUniform(0, 0, inner_);
    tabLayout_ = UI::createHLayoutUniform(0, 0, nullptr);
    row->addLayout(tabLayout_);
    row->addStretch(1);
    left_->hide();
    right_->hide();
}

ZovTab* ZovTabbar::addTab(ZovWorkBook* book) {
    // The tab starts without a parent, and adding it to the layout places it in inner_. Connecting
    // before setActive(true) matters, because the actived signal must reach onTabActive to
    // deactivate the other tabs and emit tabActived.
    auto* tab = new ZovTab(book, nullptr);
    tabLayout_->addWidget(tab);
    tabs_.append(tab);
    connect(tab, &ZovTab::actived, this, &ZovTabbar::onTabActive);
    connect(tab, &ZovTab::closed, this, &ZovTabbar::onTabClosed);
    tab->setActive(true);
    return tab;
}

ZovTab* ZovTabbar::currentTab() const {
    for (ZovTab* tab : tabs_) {
        if (tab->isActive()) {
            return tab;
        }
    }
    return nullptr;
}

ZovTab* ZovTabbar::findTab(const QString& path) const {
    // The comparison ignores case, so "C:/A.png" finds a tab at "c:/a.png". Tabs whose path was
    // never set match an empty query.
    const QString wanted = path.toLower();
    for (ZovTab* tab : tabs_) {
        if (tab->path().toLower() == wanted) {
            return tab;
        }
    }
    return nullptr;
}

void ZovTabbar::onTabActive(ZovTab* tab) {
    for (ZovTab* other : tabs_) {
        other->setActive(other == tab);
    }
    Q_EMIT tabActived(tab);
}

void ZovTabbar::onTabClosed(ZovTab* tab) {
    const int index = tabs_.indexOf(tab);
    if (index < 0) {
        return;
    }
    const bool wasActive = tab->isActive();
    // The successor is chosen before removal, and only when the closed tab was active: the right
    // neighbour first, else the left. With tabs A, B and C, closing an active B activates C, and
    // closing an active C activates B. Closing the last tab leaves none active.
    ZovTab* next = wasActive && index + 1 < tabs_.size() ? tabs_.at(index + 1) : nullptr;
    ZovTab* previous = wasActive && index > 0 ? tabs_.at(index - 1) : nullptr;
    tabLayout_->removeWidget(tab);
    tabs_.removeAt(index);
    // tabClosed is emitted before the delete, so receivers can still read the tab.
    Q_EMIT tabClosed(tab);
    delete tab;
    if (next) {
        next->setActive(true);
    } else if (previous) {
        previous->setActive(true);
    }
}

bool ZovTabbar::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (watched == left_ || watched == right_) {
                // Holding an arrow scrolls 30 pixels every 50 ms, to the left for negative values.
                // Any earlier timer is stopped, so only one runs.
                scrollStep_ = watched == left_ ? -30 : 30;
                if (scrollTimerId_ != 0) {
                    killTimer(scrollTimerId_);
                }
                scrollTimerId_ = startTimer(50, Qt::CoarseTimer);
            }
            break;
        case QEvent::MouseButtonRelease:
            if ((watched == left_ || watched == right_) && scrollTimerId_ != 0) {
                killTimer(scrollTimerId_);
                scrollTimerId_ = 0;
            }
            break;
        case QEvent::Timer:
            if (watched == this && static_cast<QTimerEvent*>(event)->timerId() == scrollTimerId_) {
                QScrollBar* bar = scroll_->horizontalScrollBar();
                bar->setValue(bar->value() + scrollStep_);
            }
            break;
        case QEvent::Wheel:
            if (watched == this) {
                QScrollBar* bar = scroll_->horizontalScrollBar();
                // A standard wheel notch of 120 gives 15 pixels. Turning the wheel toward the
                // user, which gives a negative delta, moves the view right.
                bar->setValue(bar->value() -
                              static_cast<QWheelEvent*>(event)->angleDelta().y() / 8);
            }
            break;
        case QEvent::Resize:
            if (watched == this || watched == inner_) {
                updateArrows();
            }
            break;
        default:
            break;
    }
    // The base result is returned, so every event also reaches its usual handler.
    return CustomWidget::eventFilter(watched, event);
}

void ZovTabbar::updateArrows() {
    // The arrows show only while the tabs are wider than the bar. Both show together.
    const bool wide = inner_->width() > width();
    left_->setVisible(wide);
    right_->setVisible(wide);
}
