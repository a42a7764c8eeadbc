/*
 * Draws one banner card and fills it with a downloaded picture. load() sends a GET through the
 * given network manager and keeps the reply in a QPointer. The progress handler aborts downloads
 * over 16 MiB, and the finished handler decodes the bytes into picture_ and repaints. paintEvent
 * draws the grey rounded card and, once a picture exists, the picture clipped to that card. A left
 * press followed by a left release inside the card emits clickImageWidget.
 */
#include "app/ui_banner_picture.h"

#include <QImage>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPainterPath>

#include "app/banner_rules.h"

namespace {
// A banner picture larger than this is not a banner: the download stops.
constexpr qint64 kMaxPictureBytes = 16 * 1024 * 1024;
}  // namespace

UIBannerPicture::UIBannerPicture(QWidget* parent) : QWidget(parent) {
    setCursor(Qt::PointingHandCursor);
}

UIBannerPicture::~UIBannerPicture() {
    // A pending download is aborted together with the widget. The QPointer is null once the reply
    // has been deleted, so a finished reply is not touched.
    if (reply_) {
        reply_->abort();
    }
}

void UIBannerPicture::load(QNetworkAccessManager* network, const QString& url) {
    // A null manager or a link that is not a web link sends nothing, and the card stays grey.
    if (!network || !banner_rules::isWebLink(url)) {
        return;
    }
    QNetworkRequest request{QUrl(url)};
    request.setMaximumRedirectsAllowed(3);
    QNetworkReply* reply = network->get(request);
    reply_ = reply;
    connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64) {
        if (received > kMaxPictureBytes) {
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        // Scheduled first so the reply is freed on every path, including errors and the abort from
        // the size limit.
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError) {
            return;
        }
        QImage image;
        // Data that does not decode as an image leaves picture_ null and the card grey.
        if (image.loadFromData(reply->readAll())) {
            picture_ = QPixmap::fromImage(image);
            update();
        }
    });
}

void UIBannerPicture::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(card, QColor(0xAA, 0xAA, 0xAA));
    if (!picture_.isNull()) {
        painter.setClipPath(card);
        // The picture is stretched to the whole widget; the clip keeps the 8-pixel rounded
        // corners.
        painter.drawPixmap(rect(), picture_);
    }
}

void UIBannerPicture::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
}

void UIBannerPicture::mouseReleaseEvent(QMouseEvent* event) {
    // Dragging out of the card before release, or using another button, resets pressed_ without a
    // click.
    if (pressed_ && event->button() == Qt::LeftButton && rect().contains(event->pos())) {
        pressed_ = false;
        Q_EMIT clickImageWidget(this);
        return;
    }
    pressed_ = false;
}
