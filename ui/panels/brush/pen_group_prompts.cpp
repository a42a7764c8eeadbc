#include "ui/panels/brush/pen_group_prompts.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {

int ask(QWidget* parent, const QString& text, bool withCancel) {
    QMessageBox box(parent);
    box.setWindowTitle(QStringLiteral("提示"));
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    QPushButton* ok = box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    ok->setObjectName(QStringLiteral("ok"));
    if (withCancel) {
        QPushButton* cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
        cancel->setObjectName(QStringLiteral("cancel"));
    }
    box.setDefaultButton(ok);
    box.exec();
    return box.clickedButton() == ok ? 1 : 0;
}

}  // namespace

void DialogPenGroupPrompts::notice(const QString& text) {
    ask(parent_, text, false);
}

bool DialogPenGroupPrompts::question(const QString& text, bool withCancel) {
    return ask(parent_, text, withCancel) == 1;
}

bool DialogPenGroupPrompts::askNewGroupName(QString&) {
    return false;
}

bool DialogPenGroupPrompts::askRename(QString&) {
    return false;
}

bool DialogPenGroupPrompts::askAddBrush(QString&, const QList<QPair<QString, QString>>&, QString&,
                                        bool&) {
    return false;
}

QString DialogPenGroupPrompts::saveFilePath(const QString& caption, const QString& filter) {
    return QFileDialog::getSaveFileName(nullptr, caption, QString(), filter);
}

QString DialogPenGroupPrompts::openFilePath(const QString& caption, const QString& filter) {
    return QFileDialog::getOpenFileName(nullptr, caption, QString(), filter);
}
