#include "ui/kit/file_chooser.h"

namespace {

FileChooser*& installed() {
    static FileChooser* chooser = nullptr;
    return chooser;
}

}  // namespace

QString FileChooser::openFileName(QWidget* parent, const QString& caption, const QString& dir,
                                  const QString& filter, QString* selectedFilter,
                                  QFileDialog::Options options) {
    return QFileDialog::getOpenFileName(parent, caption, dir, filter, selectedFilter, options);
}

QStringList FileChooser::openFileNames(QWidget* parent, const QString& caption, const QString& dir,
                                       const QString& filter, QString* selectedFilter,
                                       QFileDialog::Options options) {
    return QFileDialog::getOpenFileNames(parent, caption, dir, filter, selectedFilter, options);
}

QString FileChooser::saveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                  const QString& filter, QString* selectedFilter,
                                  QFileDialog::Options options) {
    return QFileDialog::getSaveFileName(parent, caption, dir, filter, selectedFilter, options);
}

QString FileChooser::existingDirectory(QWidget* parent, const QString& caption, const QString& dir,
                                       QFileDialog::Options options) {
    return QFileDialog::getExistingDirectory(parent, caption, dir, options);
}

FileChooser* FileChooser::instance() {
    static FileChooser standard;
    return installed() ? installed() : &standard;
}

FileChooser* FileChooser::install(FileChooser* chooser) {
    FileChooser* previous = installed();
    installed() = chooser;
    return previous;
}
