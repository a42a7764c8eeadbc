#pragma once

#include <QRect>
#include <QVector>
#include <QWidget>

class QJsonObject;
class QPushButton;
class UIBannerPicture;

// The strip of linked banners at the bottom of the start page. It asks the
// online service for its dictionary once; offline (the default), on a failed
// or bad reply, or without a usable banner, it hides. Two banners show side
// by side; with three or more they slide one place left every 5 s while the
// strip is shown, with a row of dots below.
class UIBanners : public QWidget {
    Q_OBJECT
public:
    explicit UIBanners(QWidget* parent = nullptr);

    const QVector<UIBannerPicture*>& banners() const { return banners_; }
    const QVector<QPushButton*>& indicators() const { return indicators_; }
    int currentIndex() const { return currentIndex_; }
    int timerId() const { return timerId_; }

public Q_SLOTS:
    // Opens the banner's link in the web browser (http and https only).
    void onOpenUrl(UIBannerPicture* wg);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void build(const QJsonObject& reply);
    void startTimerIfNeeded();

    QVector<UIBannerPicture*> banners_;
    QVector<QPushButton*> indicators_;
    int currentIndex_ = 0;
    QRect slots_[4];
    int timerId_ = 0;
    int bannerWidth_ = 680;
    int bannerHeight_ = 255;
};
