/*
 * Answers PenGroupPrompts with modal widgets. Each call builds a dialog on the stack, runs it with
 * exec and returns its answer, so no dialog outlives the call. Message boxes report confirmation
 * as QDialog::Accepted, the name dialogs write through their reference parameters, and file paths
 * come from the shared FileChooser with no start directory.
 */
#include "ui/panels/brush/pen_group_prompts.h"

#include "ui/kit/file_chooser.h"
#include "ui/kit/zov_message_box.h"
#include "ui/panels/brush/ui_pen_dialog.h"

void DialogPenGroupPrompts::notice(const QString& text) {
    ZovMessageBox box(text, QStringLiteral("提示"), false);
    box.exec();
}

bool DialogPenGroupPrompts::question(const QString& text, bool withCancel) {
    ZovMessageBox box(text, QStringLiteral("提示"), withCancel);
    return box.exec() == QDialog::Accepted;
}

bool DialogPenGroupPrompts::askNewGroupName(QString& name) {
    UIPenDialog dialog(parent_);
    return dialog.execNewGroup(name);
}

bool DialogPenGroupPrompts::askRename(QString& name) {
    UIPenDialog dialog(nullptr);
    return dialog.execRename(name);
}

bool DialogPenGroupPrompts::askAddBrush(QString& name, const QList<QPair<QString, QString>>& groups,
                                        QString& groupId, bool& useCurrent) {
    UIPenDialog dialog(parent_);
    return dialog.execAddBrush(name, groups, groupId, useCurrent);
}

QString DialogPenGroupPrompts::saveFilePath(const QString& caption, const QString& filter) {
    return FileChooser::instance()->saveFileName(nullptr, caption, QString(), filter);
}

QString DialogPenGroupPrompts::openFilePath(const QString& caption, const QString& filter) {
    return FileChooser::instance()->openFileName(nullptr, caption, QString(), filter);
}
