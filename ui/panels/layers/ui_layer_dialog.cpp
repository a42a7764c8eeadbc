/*
 * Builds the rename content (a label and a line edit preset with the current name) on each
 * execRename call, runs the dialog modally and copies the edit's text back whatever the result.
 */
#include "ui/panels/layers/ui_layer_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include "ui/kit/custom_widget.h"
#include "ui/kit/ui.h"

UILayerDialog::UILayerDialog(QWidget* parent) : FramelessDialog(parent) {}

bool UILayerDialog::execRename(QString& name) {
    setTitleBar(QStringLiteral("重命名图层"), true, false);
    CustomWidget* content = CustomWidget::create();
    content->setStyleSheet(QStringLiteral(
        "QLineEdit{  padding-left:10px;  background:rgba(255,255,255,1);  border:1px solid "
        "#CCCCCC;  border-radius:4px;  font-family:SimSun;  font-size:12px;  font-weight:300;  "
        "color:#222222;}QCheckBox{  font-family:SimSun;  font-size:12px;  font-weight:400;  "
        "color:#333333;}"));
    QHBoxLayout* row = UI::createHLayout(21, 0, 21, 0, 12, content);
    auto* label = new QLabel(QStringLiteral("名称"), content);
    row->addWidget(label, 0, Qt::AlignCenter);
    auto* edit = new QLineEdit(name, content);
    edit->setObjectName(QStringLiteral("layer-name"));
    edit->setFixedSize(315, 26);
    row->addWidget(edit, 0, Qt::AlignCenter);
    addContentWidget(content);
    setButtons(QStringLiteral("确定"), QStringLiteral("取消"), false, false);
    // The edit is a child of the content widget, which still exists after exec returns, so its
    // text can be read even when the user cancelled.
    const int result = exec();
    name = edit->text();
    return result == QDialog::Accepted;
}
