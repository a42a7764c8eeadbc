#pragma once

#include <QFileDialog>
#include <QString>
#include <QStringList>

// Every file and folder choice of the program goes through the installed
// chooser. The default one runs a QFileDialog; tests install one that
// answers with a path, so no test waits on a real file dialog.
//
// Filters are written as "名称(*.jpg;*.jpeg;*.png)", several joined by ";;".
// The default chooser hands Qt the patterns separated by spaces, the only
// separator Qt knows on every platform. A name chosen to save a file gets the
// filter's suffix appended when it lacks it, whichever chooser answered, so a
// work saved as "painting" is found again as "painting.zov".
class FileChooser {
public:
    virtual ~FileChooser() = default;

    QString openFileName(QWidget* parent, const QString& caption, const QString& dir,
                         const QString& filter, QString* selectedFilter = nullptr,
                         QFileDialog::Options options = {});
    QStringList openFileNames(QWidget* parent, const QString& caption, const QString& dir,
                              const QString& filter, QString* selectedFilter = nullptr,
                              QFileDialog::Options options = {});
    QString saveFileName(QWidget* parent, const QString& caption, const QString& dir,
                         const QString& filter, QString* selectedFilter = nullptr,
                         QFileDialog::Options options = {});
    QString existingDirectory(QWidget* parent, const QString& caption, const QString& dir,
                              QFileDialog::Options options = QFileDialog::ShowDirsOnly);

    // The installed chooser; the QFileDialog one when none is installed.
    static FileChooser* instance();
    // Installs `chooser` (not owned; null restores the default) and returns
    // the one it replaces.
    static FileChooser* install(FileChooser* chooser);

protected:
    // The questions themselves, with the filter as the program wrote it.
    virtual QString askOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                                    const QString& filter, QString* selectedFilter,
                                    QFileDialog::Options options);
    virtual QStringList askOpenFileNames(QWidget* parent, const QString& caption,
                                         const QString& dir, const QString& filter,
                                         QString* selectedFilter, QFileDialog::Options options);
    virtual QString askSaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                    const QString& filter, QString* selectedFilter,
                                    QFileDialog::Options options);
    virtual QString askDirectory(QWidget* parent, const QString& caption, const QString& dir,
                                 QFileDialog::Options options);
};
