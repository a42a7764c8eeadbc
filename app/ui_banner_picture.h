#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>

class QNetworkAccessManager;
class QNetworkReply;

// One banner of the carousel: a grey rounded card until its picture has been
// downloaded, then the picture; a click reports the card.
class UIBannerPicture : public QWidget {
    Q_OBJECT
public:
    explicit UIBannerPicture(QWidget* parent = nullptr);
    ~UIBannerPicture() override;

    // Downloads a web address (http or https only) and shows it; anything
    // that cannot be loaded leaves the card grey.
    void load(QNetworkAccessManager* network, const QString& url);
    bool hasPicture() const { return !picture_.isNull(); }

Q_SIGNALS:
    void clickImageWidget(UIBannerPicture* self);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPixmap picture_;
    QPointer<QNetworkReply> reply_;
    bool pressed_ = false;
};
