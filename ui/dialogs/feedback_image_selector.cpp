/*
 * A 60x60 button that holds either no picture or one picture path. A click when empty asks
 * FileChooser for a file; a click when filled clears the path. onClicked goes through
 * setImagePath, which updates icon, text and tooltip together and emits imageChanged.
 */
#include "ui/dialogs/feedback_image_selector.h"

#include <QImageReader>
#include <QPixmap>

#include "ui/kit/file_chooser.h"

FeedbackImageSelector::FeedbackImageSelector(QWidget* parent) : QPushButton(parent) {
    setObjectName(QStringLiteral("image-selector"));
    setFixedSize(60, 60);
    setIconSize(QSize(56, 56));
    setText(QStringLiteral("+"));
    setToolTip(QStringLiteral("选择图片"));
    connect(this, &QPushButton::clicked, this, &FeedbackImageSelector::onClicked);
}

void FeedbackImageSelector::setImagePath(const QString& path) {
    // Equal paths return early, so imageChanged fires only on a real change.
    if (path == path_)
        return;
    path_ = path;
    if (path_.isEmpty()) {
        setIcon(QIcon());
        setText(QStringLiteral("+"));
        setToolTip(QStringLiteral("选择图片"));
    } else {
        QImageReader reader(path_);
        // Decoding at 56x56 matches the icon size set in the constructor.
        reader.setScaledSize(QSize(56, 56));
        setIcon(QPixmap::fromImage(reader.read()));
        setText(QString());
        setToolTip(QStringLiteral("点击移除图片"));
    }
    Q_EMIT imageChanged();
}

void FeedbackImageSelector::onClicked() {
    if (!path_.isEmpty()) {
        setImagePath(QString());
        return;
    }
    const QString chosen =
        FileChooser::instance()->openFileName(window(), QStringLiteral("选择图片"), QString(),
                                              QStringLiteral("图片(*.png *.jpg *.jpeg *.bmp)"));
    // A cancelled dialog returns an empty name and an unrecognised file has an empty format;
    // either leaves the button empty.
    if (!chosen.isEmpty() && !QImageReader(chosen).format().isEmpty())
        setImagePath(chosen);
}
