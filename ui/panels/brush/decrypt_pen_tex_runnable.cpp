/*
 * Sets brush shape and texture pictures as button icons: enciphered built-in files are read on the
 * global thread pool, plain ones at once. A ticket stored in a dynamic property on each button
 * orders the requests. Every new request, plain or enciphered, takes the next number from a
 * process-wide counter. A result from the pool is applied only if the button still exists and
 * still holds that ticket. showBrushImage resolves a brush name through the package manager and
 * keeps only files whose canonical path lies inside the folder of their kind.
 */
#include "ui/panels/brush/decrypt_pen_tex_runnable.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QThreadPool>
#include <QVariant>

#include "engine/api/brush_pkg_manager.h"
#include "foundation/encrypted_file.h"
#include "foundation/setting_runtime.h"

namespace {

const char* const kTicket = "penIconTicket";
// Pre-incremented, so the first ticket is 1. A button never asked reads as 0 and matches no
// ticket.
quint64 lastTicket = 0;

void applyPicture(QAbstractButton* button, const QImage& image) {
    button->setIcon(image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image)));
}

// The canonical form of `file` when it lies inside `folder`; empty otherwise
// (a link that leads out of the brush folders shows nothing).
QString containedFile(const QString& file, const QString& folder) {
    // canonicalFilePath is empty for a missing file, so a missing picture also shows nothing.
    const QString canonical = QFileInfo(file).canonicalFilePath();
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty() || root.isEmpty() ||
        !setting::RunTime::isPathWithin(canonical, root, Qt::CaseSensitive)) {
        return QString();
    }
    return canonical;
}

}  // namespace

DecryptPenTexRunnable::DecryptPenTexRunnable(QAbstractButton* button, const QString& path)
    : button_(button), path_(path), ticket_(requestIcon(button)) {}

DecryptPenTexRunnable::~DecryptPenTexRunnable() = default;

quint64 DecryptPenTexRunnable::requestIcon(QAbstractButton* button) {
    const quint64 ticket = ++lastTicket;
    button->setProperty(kTicket, QVariant::fromValue(ticket));
    return ticket;
}

bool DecryptPenTexRunnable::isLatest(QAbstractButton* button, quint64 ticket) {
    return button->property(kTicket).value<quint64>() == ticket;
}

void DecryptPenTexRunnable::run() {
    const QByteArray bytes = readEncryptedFile(path_, false, true);
    // A failed read or decode yields a null image, which becomes an empty icon.
    const QImage image = QImage::fromData(bytes);
    // QPointer is copied here and only dereferenced on the GUI thread.
    QPointer<QAbstractButton> target = button_;
    const quint64 ticket = ticket_;
    // Queued to the application object, so the lambda runs on that object's thread and not on the
    // pool thread.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [target, ticket, image]() {
            if (target && DecryptPenTexRunnable::isLatest(target, ticket)) {
                applyPicture(target, image);
            }
        },
        Qt::QueuedConnection);
}

void showPenPicture(QAbstractButton* button, const QString& path, bool enciphered) {
    if (!button) {
        return;
    }
    // An enciphered request with an empty path falls through and clears the icon.
    if (enciphered && !path.isEmpty()) {
        QThreadPool::globalInstance()->start(new DecryptPenTexRunnable(button, path));
        return;
    }
    // A plain picture outdates any built-in one still being read.
    DecryptPenTexRunnable::requestIcon(button);
    applyPicture(button, path.isEmpty() ? QImage() : QImage(path));
}

void showBrushImage(QAbstractButton* button, const QString& name, bool shape) {
    BrushPkgManager* store = BrushPkgManager::instance();
    bool builtin = false;
    const QString file =
        shape ? store->shapePath(name, &builtin) : store->texturePath(name, &builtin);
    QString folder;
    if (builtin) {
        folder = shape ? store->builtinShapeDir() : store->builtinTextureDir();
    } else {
        folder = shape ? store->shapeDir() : store->texDir();
    }
    // Names that resolve to nothing, or to a file outside the folder, end as an empty path and so
    // an empty icon.
    const QString checked = file.isEmpty() ? QString() : containedFile(file, folder);
    // Built-in pictures are the enciphered ones and go to the pool.
    showPenPicture(button, checked, builtin);
}
