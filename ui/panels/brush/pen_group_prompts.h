#pragma once

#include <QList>
#include <QPair>
#include <QString>

class QWidget;

// The questions the brush group list asks the user: notices, yes/no
// questions, the three brush group dialogs and the brush file choosers.
// Tests answer them without a modal loop.
class PenGroupPrompts {
public:
    virtual ~PenGroupPrompts() = default;

    // A notice with "确定" only.
    virtual void notice(const QString& text) = 0;
    // True when confirmed; closing the box cancels. `withCancel` adds "取消".
    virtual bool question(const QString& text, bool withCancel) = 0;
    // The name dialogs fill in their out-parameters and return true when
    // accepted.
    virtual bool askNewGroupName(QString& name) = 0;
    virtual bool askRename(QString& name) = 0;
    // `groups` are (name, id) pairs in list order.
    virtual bool askAddBrush(QString& name, const QList<QPair<QString, QString>>& groups,
                             QString& groupId, bool& useCurrent) = 0;
    // Empty when cancelled.
    virtual QString saveFilePath(const QString& caption, const QString& filter) = 0;
    virtual QString openFilePath(const QString& caption, const QString& filter) = 0;
};

// The program's prompts: modal message boxes titled "提示" (they show their
// text as plain text: group names come from brush files), the brush group
// dialogs and the installed file chooser. The new-group and new-brush
// dialogs stand over the list; the rename dialog has no parent.
class DialogPenGroupPrompts : public PenGroupPrompts {
public:
    explicit DialogPenGroupPrompts(QWidget* parent = nullptr) : parent_(parent) {}

    void notice(const QString& text) override;
    bool question(const QString& text, bool withCancel) override;
    bool askNewGroupName(QString& name) override;
    bool askRename(QString& name) override;
    bool askAddBrush(QString& name, const QList<QPair<QString, QString>>& groups, QString& groupId,
                     bool& useCurrent) override;
    QString saveFilePath(const QString& caption, const QString& filter) override;
    QString openFilePath(const QString& caption, const QString& filter) override;

private:
    QWidget* parent_;
};
