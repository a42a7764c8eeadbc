#pragma once

#include "ui/kit/frameless_dialog.h"

class QPushButton;

// Tells the user that a work holding more pictures than the membership
// allows cannot be published: before an import beyond the limit, and when
// such a work is about to be published.
class UIImportImgDialog : public FramelessDialog {
public:
    explicit UIImportImgDialog(QWidget* parent = nullptr);

    // 1 to go on with the import, 0 to stop. Without a window (1) once the
    // user ticked "不再提示".
    int execAsImportWarning(int limit);
    // 1 for "确定", 0 for "取消" or closing.
    int execAsPublishWarning(int count);

    static QString importWarningText(int limit);

private:
    void addRules(class QVBoxLayout* layout);

    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
};
