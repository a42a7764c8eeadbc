#pragma once

// What the account tests share: answering the notices of the dialogs and
// reading their texts, and the fields of the dialogs by object name.

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <functional>

#include "ui/kit/modal_answerer.h"

namespace account_fixture {

inline QString labelTexts(QWidget* box) {
    QStringList texts;
    for (QLabel* label : box->findChildren<QLabel*>(QStringLiteral("lb-14-4-2"))) {
        texts << label->text();
    }
    return texts.join(QLatin1Char('|'));
}

// Runs `act` and answers the notice it opens (now or once a reply came) with
// "确定"; returns the notice's text, empty when none came within the time.
inline QString noticeOf(const std::function<void()>& act, int timeoutMs = 10000) {
    ModalAnswerer answerer;
    QString text;
    answerer.arm(QStringLiteral("ok"), timeoutMs,
                 [&text](QWidget* box) { text = labelTexts(box); });
    act();
    for (int i = 0; i < timeoutMs / 10 && !answerer.answered(); ++i) {
        QTest::qWait(10);
    }
    return answerer.answered() ? text : QString();
}

template <class T = QLineEdit>
T* child(QWidget* dialog, const char* name, int index = 0) {
    const QList<T*> all = dialog->findChildren<T*>(QString::fromLatin1(name));
    return index < all.size() ? all.at(index) : nullptr;
}

}  // namespace account_fixture
