#pragma once

#include <QImage>
#include <QPixmap>
#include <QPushButton>
#include <functional>

// The program's picture button: a borderless button whose icon is a picture
// given by a path: an image file or resource, an enciphered image file
// (decoded on the global thread pool), or a web address whose downloaded copy
// is shown. Any mouse button released on it emits clickImageWidget; it never
// shows a pressed state, toggles or emits clicked.
class ImageWidget : public QPushButton {
    Q_OBJECT
public:
    ImageWidget(const QString& path, QWidget* parent = nullptr, bool encrypted = false);

    // The last call wins: a picture still being decoded for an earlier call
    // is dropped when it arrives.
    void setIcon(const QString& path, bool encrypted);
    void setImage(const QImage& image);
    void setPixmap(const QPixmap& pixmap);
    // Applied at the next resize.
    void setPadding(int padding) { padding_ = padding; }
    int padding() const { return padding_; }

    // Fetches a web picture and calls back with the local copy (on the GUI
    // thread); the online service installs it. Without one, web pictures are
    // not shown: the program runs offline.
    using Downloader = std::function<void(const QString& url, QObject* owner,
                                          std::function<void(const QString& local)> done)>;
    static void setDownloader(Downloader downloader);

    // The sheet of a bare picture (no frame, no fill) for an image widget
    // inside a container whose own sheet styles push buttons.
    static QString bareSheet() {
        return QStringLiteral("border:none;border-radius:0px;background:transparent;padding:0px;");
    }

Q_SIGNALS:
    void clickImageWidget(ImageWidget* widget);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int padding_ = 0;
    // Which request a decoded picture answers; only the latest is shown.
    quint64 request_ = 0;
};
