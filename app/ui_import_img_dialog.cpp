/*
 * Shows a warning about picture limits in one of two forms. execAsImportWarning() builds a text
 * chosen by the limit, the membership rules, a "不再提示" box and its own buttons; it then runs the
 * dialog and stores the tick in the menu settings. execAsPublishWarning() builds the count text
 * and the rules with the dialog's standard buttons. Both add their content on each call and return
 * 1 only when the dialog was accepted.
 */
#include "app/ui_import_img_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/setting.h"
#include "ui/kit/ui.h"

namespace {
// A word-wrapped label in the shared "lb-14-4-2" style.
QLabel* ruleLabel(const QString& text) {
    auto* label = new QLabel(text);
    label->setObjectName(QStringLiteral("lb-14-4-2"));
    label->setWordWrap(true);
    return label;
}
}  // namespace

UIImportImgDialog::UIImportImgDialog(QWidget* parent) : FramelessDialog(parent) {
    setStyleSheet(
        QStringLiteral("QCheckBox{   font-size: 14px;   font-family: Microsoft YaHei;   "
                       "font-weight: 400;   color: #222222;}"));
}

QString UIImportImgDialog::importWarningText(int limit) {
    // Limits 0 and 1 have their own texts. Any other limit is put into the general text, so 5
    // gives "您已经添加5张图片...".
    if (limit == 0) {
        return QStringLiteral(
            "您的账号未转正，添加图片后将不能发布作品到社区。作品可以正常导出。"
            "转正请前往手机应用商店搜索下载”墨图岛”APP");
    }
    if (limit == 1) {
        return QStringLiteral(
            "您已经添加1张图片，继续添加将不能发布作品到社区。作品可以正常导出。"
            "开通会员请前往手机应用”墨图岛”APP进行开通");
    }
    return QStringLiteral("您已经添加%1张图片，继续添加将不能发布作品到社区。作品可以正常导出。")
        .arg(limit);
}

void UIImportImgDialog::addRules(QVBoxLayout* layout) {
    layout->addSpacing(8);
    layout->addWidget(ruleLabel(QStringLiteral("发布作品到社区导入图片规则：")));
    // Three rule lines, each preceded by 6 pixels of space.
    for (const char* rule :
         {"正式用户：可导入1张图片", "普通会员：可导入5张图片", "年费会员：可导入10张图片"}) {
        layout->addSpacing(6);
        layout->addWidget(ruleLabel(QString::fromUtf8(rule)));
    }
}

int UIImportImgDialog::execAsImportWarning(int limit) {
    setting::Menu& menu = Setting::instance()->menu;
    // Once the warning has been turned off, the import goes on without any window.
    if (!menu.showImportImageCountWarning) {
        return 1;
    }
    setTitleBar(QStringLiteral("导入图片"), false, true);
    QVBoxLayout* content = UI::createVLayout(25, 2, 25, 18, 10, nullptr);
    content->addWidget(ruleLabel(importWarningText(limit)));
    addRules(content);
    QHBoxLayout* row = UI::createHLayoutUniform(0, 0, nullptr);
    row->addStretch();
    auto* check = new QCheckBox(QStringLiteral("不再提示"));
    check->setObjectName(QStringLiteral("no-more"));
    row->addWidget(check);
    row->addSpacing(25);
    cancelButton_ = new QPushButton(QStringLiteral("取消"));
    cancelButton_->setObjectName(QStringLiteral("cancel"));
    cancelButton_->setFixedSize(65, 25);
    row->addWidget(cancelButton_);
    row->addSpacing(10);
    okButton_ = new QPushButton(QStringLiteral("继续导图"));
    okButton_->setObjectName(QStringLiteral("ok"));
    okButton_->setFixedSize(80, 25);
    row->addWidget(okButton_);
    content->addLayout(row);
    addContentLayout(content);
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
    connect(okButton_, &QPushButton::clicked, this, &QDialog::accept);
    // Blocks until the dialog closes. "继续导图" gives 1, while "取消" or any other way of closing gives
    // 0.
    const int result = exec() == QDialog::Accepted ? 1 : 0;
    // The tick is saved whichever button closed the dialog, so cancelling also ends the warnings.
    if (check->isChecked()) {
        menu.showImportImageCountWarning = false;
        menu.save();
    }
    return result;
}

int UIImportImgDialog::execAsPublishWarning(int count) {
    setTitleBar(QStringLiteral("导入图片"), false, true);
    QVBoxLayout* content = UI::createVLayout(25, 2, 25, 18, 10, nullptr);
    content->addWidget(ruleLabel(
        QStringLiteral("您导入了%1张图片，超出了范围，不能发布作品到社区，仍可以导出作品。")
            .arg(count)));
    addRules(content);
    addContentLayout(content);
    setButtons(QStringLiteral("确定"), QStringLiteral("取消"), false, false);
    // Accepted gives 1, and every other ending gives 0.
    return exec() == QDialog::Accepted ? 1 : 0;
}
