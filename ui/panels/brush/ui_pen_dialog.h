#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include "ui/kit/frameless_dialog.h"

// The small questions of the brush group list: the name of a new group, the
// name and group of a new brush, a brush's new name. Each operation builds
// its content on a fresh dialog, runs it, and writes its out-parameters from
// the widgets whether or not the dialog was accepted; callers read them only
// after true. Nothing is checked here: the callers decide what a blank name
// means.
class UIPenDialog : public FramelessDialog {
    Q_OBJECT
public:
    explicit UIPenDialog(QWidget* parent = nullptr);

    bool execNewGroup(QString& name);
    bool execRename(QString& name);
    // `groups` are (name, id) pairs in list order; the first is preselected.
    bool execAddBrush(QString& name, const QList<QPair<QString, QString>>& groups, QString& groupId,
                      bool& useCurrent);

private:
    bool execName(const QString& title, QString& name);
    // Title bar and the content widget with the dialog's style sheet.
    QWidget* begin(const QString& title);
    bool finish(QWidget* content);
};
