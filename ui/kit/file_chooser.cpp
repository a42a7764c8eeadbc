/*
 * Routes every open, save and folder question through one chooser for the whole process. The
 * public methods forward to the protected virtual ask* methods. The default class answers them
 * with a modal QFileDialog, and a replacement set through install() can override them. Filters
 * stay in the program's own writing: qtFilter rewrites them for Qt, and run maps the chosen name
 * filter back by its position. saveFileName appends the chosen filter's suffix after the ask*
 * call, so a replacement chooser's answer gets the same suffix rule.
 */
#include "ui/kit/file_chooser.h"

#include <QRegularExpression>
#include <memory>

namespace {

// A function-local static, so the slot exists before its first use whatever the order of static
// initialisation; null means the default chooser.
FileChooser*& installed() {
    static FileChooser* chooser = nullptr;
    return chooser;
}

const QString kFilterSeparator = QStringLiteral(";;");

// `filter` with the patterns of each name filter separated by spaces.
QString qtFilter(const QString& filter) {
    // Example: "Images(*.jpg;*.png);;All(*)" becomes "Images(*.jpg *.png);;All(*)". Skipping empty
    // parts keeps each name filter at the same position as the split in run(), and run's index
    // mapping relies on that.
    QStringList parts = filter.split(kFilterSeparator, Qt::SkipEmptyParts);
    for (QString& part : parts) {
        part.replace(QLatin1Char(';'), QLatin1Char(' '));
        // Collapses the double space a "; " separator leaves and trims the ends, so "*.jpg; *.png"
        // ends as "*.jpg *.png".
        part = part.simplified();
    }
    return parts.join(kFilterSeparator);
}

// The suffix (without the dot) of the first pattern of `filter`'s first name
// filter, when that pattern is "*.suffix"; empty otherwise.
QString suffixOf(const QString& filter) {
    QString first = filter.split(kFilterSeparator, Qt::SkipEmptyParts).value(0);
    // The last parenthesised group is taken, so parentheses inside the name do not hide the
    // patterns; without a pair the whole name filter is scanned.
    const int open = first.lastIndexOf(QLatin1Char('('));
    const int close = first.lastIndexOf(QLatin1Char(')'));
    if (open >= 0 && close > open) {
        first = first.mid(open + 1, close - open - 1);
    }
    static const QRegularExpression separators(QStringLiteral("[;\\s]+"));
    // Example: "Work(*.zov;*.bak)" gives the inner text "*.zov;*.bak" and the first pattern
    // "*.zov", hence the suffix "zov".
    const QString pattern = first.split(separators, Qt::SkipEmptyParts).value(0);
    if (!pattern.startsWith(QLatin1String("*."))) {
        return QString();
    }
    const QString suffix = pattern.mid(2);
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_]+$"));
    // Only letters, digits and underscores count, so "*.*" or "*.tar.gz" give no suffix and
    // nothing is appended later.
    return plain.match(suffix).hasMatch() ? suffix : QString();
}

// `path` with "." + `suffix` appended unless it already ends so (letter case
// counts, as it does where the work is written).
QString withSuffix(const QString& path, const QString& suffix) {
    if (path.isEmpty() || suffix.isEmpty()) {
        return path;
    }
    const QString ending = QLatin1Char('.') + suffix;
    // Example: "painting" with "zov" becomes "painting.zov", while "painting.ZOV" becomes
    // "painting.ZOV.zov" because the comparison is case-sensitive.
    return path.endsWith(ending, Qt::CaseSensitive) ? path : path + ending;
}

// The dialog the default chooser runs; a saving one carries the filter's
// suffix as default suffix.
QFileDialog* makeDialog(QWidget* parent, const QString& caption, const QString& dir,
                        const QString& filter, QFileDialog::AcceptMode mode,
                        QFileDialog::FileMode fileMode, QFileDialog::Options options) {
    // The caller owns the returned dialog; each ask* method holds it in a unique_ptr, which
    // deletes it on return.
    auto* dialog = new QFileDialog(parent, caption, dir);
    dialog->setOptions(options);
    dialog->setAcceptMode(mode);
    dialog->setFileMode(fileMode);
    if (!filter.isEmpty()) {
        dialog->setNameFilter(qtFilter(filter));
    }
    // The default suffix comes from the first name filter of the whole list, not from the one the
    // user ends up picking.
    if (mode == QFileDialog::AcceptSave) {
        // The dialog then asks about overwriting the file that will really
        // be written.
        dialog->setDefaultSuffix(suffixOf(filter));
    }
    return dialog;
}

// Runs the dialog; `selectedFilter` comes back in the program's own writing.
bool run(QFileDialog* dialog, const QString& filter, QString* selectedFilter) {
    // The two lists are matched by position: name filter i of the program's text is name filter i
    // of what the dialog shows after qtFilter.
    const QStringList own = filter.split(kFilterSeparator, Qt::SkipEmptyParts);
    const QStringList shown = dialog->nameFilters();
    if (selectedFilter && !selectedFilter->isEmpty()) {
        // A preset that is not one of the program's name filters is ignored, and the dialog keeps
        // its own initial selection.
        const int at = own.indexOf(*selectedFilter);
        if (at >= 0 && at < shown.size()) {
            dialog->selectNameFilter(shown.at(at));
        }
    }
    if (dialog->exec() != QDialog::Accepted) {
        return false;
    }
    if (selectedFilter) {
        // The chosen filter is mapped back so callers can compare it with their own strings; when
        // no position matches, Qt's text comes back unchanged.
        const int at = shown.indexOf(dialog->selectedNameFilter());
        *selectedFilter = at >= 0 && at < own.size() ? own.at(at) : dialog->selectedNameFilter();
    }
    return true;
}

}  // namespace

QString FileChooser::openFileName(QWidget* parent, const QString& caption, const QString& dir,
                                  const QString& filter, QString* selectedFilter,
                                  QFileDialog::Options options) {
    return askOpenFileName(parent, caption, dir, filter, selectedFilter, options);
}

QStringList FileChooser::openFileNames(QWidget* parent, const QString& caption, const QString& dir,
                                       const QString& filter, QString* selectedFilter,
                                       QFileDialog::Options options) {
    return askOpenFileNames(parent, caption, dir, filter, selectedFilter, options);
}

QString FileChooser::saveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                  const QString& filter, QString* selectedFilter,
                                  QFileDialog::Options options) {
    const QString path = askSaveFileName(parent, caption, dir, filter, selectedFilter, options);
    // An empty path means the question was cancelled, and it stays empty.
    if (path.isEmpty()) {
        return path;
    }
    // The suffix comes from the filter the user picked, else from the first name filter of the
    // whole list.
    const QString used = selectedFilter && !selectedFilter->isEmpty() ? *selectedFilter : filter;
    return withSuffix(path, suffixOf(used));
}

QString FileChooser::existingDirectory(QWidget* parent, const QString& caption, const QString& dir,
                                       QFileDialog::Options options) {
    return askDirectory(parent, caption, dir, options);
}

QString FileChooser::askOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                                     const QString& filter, QString* selectedFilter,
                                     QFileDialog::Options options) {
    std::unique_ptr<QFileDialog> dialog(makeDialog(
        parent, caption, dir, filter, QFileDialog::AcceptOpen, QFileDialog::ExistingFile, options));
    // An accepted dialog with no selection still yields an empty string, because value(0) returns
    // a default QString.
    return run(dialog.get(), filter, selectedFilter) ? dialog->selectedFiles().value(0) : QString();
}

QStringList FileChooser::askOpenFileNames(QWidget* parent, const QString& caption,
                                          const QString& dir, const QString& filter,
                                          QString* selectedFilter, QFileDialog::Options options) {
    std::unique_ptr<QFileDialog> dialog(makeDialog(parent, caption, dir, filter,
                                                   QFileDialog::AcceptOpen,
                                                   QFileDialog::ExistingFiles, options));
    return run(dialog.get(), filter, selectedFilter) ? dialog->selectedFiles() : QStringList();
}

QString FileChooser::askSaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                     const QString& filter, QString* selectedFilter,
                                     QFileDialog::Options options) {
    std::unique_ptr<QFileDialog> dialog(makeDialog(
        parent, caption, dir, filter, QFileDialog::AcceptSave, QFileDialog::AnyFile, options));
    return run(dialog.get(), filter, selectedFilter) ? dialog->selectedFiles().value(0) : QString();
}

QString FileChooser::askDirectory(QWidget* parent, const QString& caption, const QString& dir,
                                  QFileDialog::Options options) {
    // Directory questions use Qt's static helper rather than makeDialog, so they get no filter
    // handling.
    return QFileDialog::getExistingDirectory(parent, caption, dir, options);
}

FileChooser* FileChooser::instance() {
    static FileChooser standard;
    // The default chooser is built on the first call and lives until exit; an installed chooser
    // takes precedence while it is set.
    return installed() ? installed() : &standard;
}

FileChooser* FileChooser::install(FileChooser* chooser) {
    FileChooser* previous = installed();
    // No ownership passes: the installed object must outlive its time in the slot, and passing the
    // returned pointer back restores the earlier chooser.
    installed() = chooser;
    return previous;
}
