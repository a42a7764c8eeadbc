/*
 * Shows the start page's banner strip and rotates it. The constructor sizes the widget from the
 * primary screen through banner_rules and asks ZovApi for the dictionary. A good reply reaches
 * build(), which places one UIBannerPicture per banner in the slot rectangles and adds indicator
 * dots when there are more than two. A 5-second coarse timer drives timerEvent(); it is started
 * from build() or showEvent() and killed in hideEvent(). Each tick slides three banners one slot
 * left in a 500 ms animation, then moves currentIndex_ and the checked dot to the next banner.
 */
#include "app/ui_banners.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QJsonObject>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QTimerEvent>
#include <QUrl>

#include "app/banner_rules.h"
#include "app/ui_banner_picture.h"
#include "online/zov_api.h"

UIBanners::UIBanners(QWidget* parent) : QWidget(parent) {
    setStyleSheet(
        QStringLiteral(".UIBanners{   background:transparent;}"
                       ".QPushButton{   border:none;   border-radius:6px;   background:#AAAAAA;}"
                       ".QPushButton:checked{   background:#FFFFFF;}"));
    // Starts from the default 680 x 255, which is kept when there is no primary screen.
    QSize size(bannerWidth_, bannerHeight_);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        size = banner_rules::bannerSize(screen->availableGeometry().width());
    }
    bannerWidth_ = size.width();
    bannerHeight_ = size.height();
    setFixedSize(banner_rules::stripSize(size));
    ZovNetCallBack callback;
    // Network errors are reported by the online service itself.
    callback.handleNetError = false;
    callback.callback = [this](bool ok, const QJsonObject& reply) {
        // Only a successful reply whose "status" is 1 builds banners; anything else hides the
        // strip.
        if (ok && reply.value(QStringLiteral("status")).toInt() == 1) {
            build(reply);
        } else {
            hide();
        }
    };
    ZovApi::instanceFor(this)->getDictionary(callback);
}

void UIBanners::build(const QJsonObject& reply) {
    const QList<banner_rules::Banner> list = banner_rules::bannersOf(reply);
    if (list.isEmpty()) {
        hide();
        return;
    }
    const QSize size(bannerWidth_, bannerHeight_);
    for (int i = 0; i < 4; ++i) {
        // The slots are filled before the banners, whose first geometry and later animations read
        // them.
        slots_[i] = banner_rules::slot(size, i);
    }
    const int n = list.size();
    for (int i = 0; i < n; ++i) {
        auto* banner = new UIBannerPicture(this);
        banner->setObjectName(QStringLiteral("banner-%1").arg(i));
        banner->load(ZovApi::instanceFor(this)->network(), list[i].picture);
        banner->setProperty("url", list[i].link);
        // The first banner goes to slot 1, the second to slot 2, and every later one to slot 3,
        // where they wait stacked until they slide in.
        banner->setGeometry(slots_[i == 0 ? 1 : i == 1 ? 2 : 3]);
        banner->show();
        banners_.append(banner);
        connect(banner, &UIBannerPicture::clickImageWidget, this, &UIBanners::onOpenUrl);
    }
    if (n > 2) {
        for (int i = 0; i < n; ++i) {
            auto* dot = new QPushButton(this);
            dot->setCheckable(true);
            dot->setChecked(i == 0);
            // Disabled, because the dots only show which banner is current and take no clicks.
            dot->setEnabled(false);
            dot->setCursor(Qt::PointingHandCursor);
            dot->setProperty("idx", i);
            // Dots are 12 x 12, placed 15 pixels under the banners, with x taken from indicatorX
            // for n dots.
            dot->setGeometry(banner_rules::indicatorX(size, n, i), bannerHeight_ + 15, 12, 12);
            dot->show();
            indicators_.append(dot);
        }
    }
    // Also when the strip is not on screen now: the timer runs from here.
    startTimerIfNeeded();
}

void UIBanners::onOpenUrl(UIBannerPicture* wg) {
    if (!wg) {
        return;
    }
    const QString link = wg->property("url").toString();
    if (banner_rules::isWebLink(link)) {
        QDesktopServices::openUrl(QUrl(link, QUrl::TolerantMode));
    }
}

void UIBanners::startTimerIfNeeded() {
    // The timerId_ check keeps build() and showEvent() from starting a second timer. With two
    // banners or fewer, nothing rotates.
    if (timerId_ == 0 && banners_.size() > 2) {
        timerId_ = startTimer(5000, Qt::CoarseTimer);
    }
}

void UIBanners::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    startTimerIfNeeded();
}

void UIBanners::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (timerId_ != 0) {
        killTimer(timerId_);
        timerId_ = 0;
    }
}

void UIBanners::timerEvent(QTimerEvent* event) {
    // Other timers go to the base class, and nothing slides with fewer than three banners.
    if (event->timerId() != timerId_ || banners_.size() < 3) {
        QWidget::timerEvent(event);
        return;
    }
    // step() names the banners that follow the current one: s.next moves into slot 1 and s.after
    // into slot 2.
    const banner_rules::Step s = banner_rules::step(currentIndex_, banners_.size());
    // Owned by this widget, and deleted by itself once stopped because of DeleteWhenStopped in the
    // start call.
    auto* group = new QParallelAnimationGroup(this);
    auto slide = [this, group](int banner, int from, int to) {
        auto* a = new QPropertyAnimation(banners_[banner], "geometry", group);
        a->setDuration(500);
        a->setStartValue(slots_[from]);
        a->setEndValue(slots_[to]);
        group->addAnimation(a);
    };
    slide(currentIndex_, 1, 0);
    slide(s.next, 2, 1);
    slide(s.after, 3, 2);
    const int next = s.next;
    // currentIndex_ changes only when the animation ends, so the dots switch as the slide
    // finishes.
    connect(group, &QParallelAnimationGroup::finished, this, [this, next] {
        currentIndex_ = next;
        for (QPushButton* dot : indicators_) {
            dot->setChecked(dot->property("idx").toInt() == next);
        }
    });
    group->start(QAbstractAnimation::DeleteWhenStopped);
}
