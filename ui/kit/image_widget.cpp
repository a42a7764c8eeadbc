/*
 * Sets a button's icon from a path in one of three ways: web addresses go to an installable
 * process-wide downloader, enciphered files are decoded on the global thread pool, and any other
 * path is loaded through the resource icon cache. Each setIcon call takes a new request number. An
 * asynchronous result carries its number and is applied only if it is still the latest and the
 * widget still exists. Press, move and double-click go straight to QWidget's handlers, release
 * emits clickImageWidget, and the icon size follows the widget size less the padding on each side.
 */
#include "ui/kit/image_widget.h"
#include "ui/kit/icon_cache.h"

#include <QCoreApplication>
#include <QFile>
#include <QIcon>
#include <QPointer>
#include <QResizeEvent>
#include <QThreadPool>

#include "foundation/encrypted_file.h"

namespace {
// As a function-local static, the downloader exists on first use, whether setDownloader has run or
// not.
ImageWidget::Downloader& downloader() {
    static ImageWidget::Downloader s_downloader;
    return s_downloader;
}
}  // namespace

ImageWidget::ImageWidget(const QString& path, QWidget* parent, bool encrypted)
    : QPushButton(parent) {
    setCheckable(true);
    setIcon(path, encrypted);
}

void ImageWidget::setDownloader(Downloader d) {
    downloader() = std::move(d);
}

void ImageWidget::setIcon(const QString& path, bool encrypted) {
    // The number goes up for plain paths too, so any call also voids a download or decode still
    // pending.
    const quint64 request = ++request_;
    if (path.startsWith(QLatin1String("http"))) {
        // With no downloader installed, the web path is dropped and the icon keeps what it showed.
        if (downloader()) {
            QPointer<ImageWidget> self(this);
            downloader()(path, this, [self, request](const QString& local) {
                if (self && self->request_ == request) {
                    // The local copy comes back through setIcon as a plain path and takes a new
                    // request number.
                    self->setIcon(local, false);
                }
            });
        }
        return;
    }
    if (encrypted) {
        // The task holds its own copy of the path and only a guarded pointer
        // to the widget; the picture comes back to the GUI thread, where a
        // destroyed widget or a newer request drops it.
        QPointer<ImageWidget> self(this);
        QThreadPool::globalInstance()->start([path, self, request] {
            QFile probe(path);
            if (!probe.open(QIODevice::ReadOnly)) {
                return;
            }
            probe.close();
            const QImage image = QImage::fromData(readEncryptedFile(path, false, true));
            if (image.isNull()) {
                return;
            }
            // The result is queued onto the application object so that setImage runs on the GUI
            // thread, where the widget lives.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, request, image] {
                    if (self && self->request_ == request) {
                        self->setImage(image);
                    }
                },
                Qt::QueuedConnection);
        });
        return;
    }
    QPushButton::setIcon(resourceIcon(path));
}

void ImageWidget::setImage(const QImage& image) {
    setPixmap(QPixmap::fromImage(image));
}

void ImageWidget::setPixmap(const QPixmap& pixmap) {
    QPushButton::setIcon(QIcon(pixmap));
}

void ImageWidget::mousePressEvent(QMouseEvent* event) {
    QWidget::mousePressEvent(event);
}

void ImageWidget::mouseReleaseEvent(QMouseEvent* event) {
    // The emit follows any mouse button, and QPushButton's click handling is bypassed.
    QWidget::mouseReleaseEvent(event);
    Q_EMIT clickImageWidget(this);
}

void ImageWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    QWidget::mouseDoubleClickEvent(event);
}

void ImageWidget::mouseMoveEvent(QMouseEvent* event) {
    QWidget::mouseMoveEvent(event);
}

void ImageWidget::resizeEvent(QResizeEvent* event) {
    // For example, a 50x50 widget with padding 4 gets a 42x42 icon.
    setIconSize(QSize(event->size().width() - 2 * padding_, event->size().height() - 2 * padding_));
    QPushButton::resizeEvent(event);
}
