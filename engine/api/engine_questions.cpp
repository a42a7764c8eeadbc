/*
 * Routes the engine's modal questions to an installed asker, or to a plain QMessageBox when none
 * is set. The asker is kept in a function-local static that setAsker replaces; installing an empty
 * one brings the fallback back.
 */
#include "engine/api/engine_questions.h"

#include <QMessageBox>

namespace enginequestions {
namespace {

Asker& installed() {
    static Asker asker;
    return asker;
}

}  // namespace

void setAsker(Asker asker) {
    installed() = std::move(asker);
}

bool ask(QWidget* parent, const QString& text, const QString& title, bool withCancel) {
    if (installed()) {
        return installed()(parent, text, title, withCancel);
    }
    QMessageBox box(QMessageBox::NoIcon, title, text,
                    withCancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok, parent);
    // Plain text means the message is never interpreted as rich text.
    box.setTextFormat(Qt::PlainText);
    return box.exec() == QMessageBox::Ok;
}

}  // namespace enginequestions
