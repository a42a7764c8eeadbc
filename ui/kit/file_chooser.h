#pragma once

#include <QFileDialog>
#include <QString>
#include <QStringList>

// Every file and folder choice of the program goes through the installed
// chooser. The default one calls the QFileDialog statics; tests install one
// that answers with a path, so no test waits on a real file dialog.
class FileChooser {
public:
    virtual ~FileChooser() = default;

    virtual QString openFileName(QWidget* parent, const QString& caption, const QString& dir,
                                 const QString& filter, QString* selectedFilter = nullptr,
                                 QFileDialog::Options options = {});
    virtual QStringList openFileNames(QWidget* parent, const QString& caption, const QString& dir,
                                      const QString& filter, QString* selectedFilter = nullptr,
                                      QFileDialog::Options options = {});
    virtual QString saveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                 const QString& filter, QString* selectedFilter = nullptr,
                                 QFileDialog::Options options = {});
    virtual QString existingDirectory(QWidget* parent, const QString& caption, const QString& dir,
                                      QFileDialog::Options options = QFileDialog::ShowDirsOnly);

    // The installed chooser; the QFileDialog one when none is installed.
    static FileChooser* instance();
    // Installs `chooser` (not owned; null restores the default) and returns
    // the one it replaces.
    static FileChooser* install(FileChooser* chooser);
};
