/*
 * Builds the brush list's input dialogs on a frameless dialog. Each exec method calls begin(),
 * which sets the title bar and makes a content widget with the shared style sheet, then adds its
 * rows. finish() then adds the content and two buttons, runs the dialog modally and reports
 * whether it was accepted. The out-parameters are read from the widgets after exec returns, so the
 * widgets are still alive at that point.
 */
#include "ui/panels/brush/ui_pen_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QVBoxLayout>

#include "ui/kit/custom_widget.h"
#include "ui/kit/ui.h"

namespace {

// The line edits and the check box are styled by type, so every edit and check box inside the
// content widget picks these rules up.
const char kContentStyle[] =
    "QLineEdit{  padding-left:10px;  background:#FFFFFF;  border:1px solid #CCCCCC;  "
    "border-radius:4px;  font-family:SimSun;  font-size:12px;  font-weight:300;  "
    "color:#222222;}QCheckBox{  font-family:SimSun;  font-size:12px;  font-weight:400;  "
    "color:#333333;}";

QLineEdit* nameEdit(const QString& name, int width, QWidget* parent) {
    // A line edit never reads its text as markup: names from brush files are
    // safe in it.
    auto* edit = new QLineEdit(name, parent);
    edit->setObjectName(QStringLiteral("name"));
    edit->setFixedSize(width, 26);
    return edit;
}

}  // namespace

UIPenDialog::UIPenDialog(QWidget* parent) : FramelessDialog(parent) {}

QWidget* UIPenDialog::begin(const QString& title) {
    setTitleBar(title, true, false);
    CustomWidget* content = CustomWidget::create();
    content->setStyleSheet(QLatin1String(kContentStyle));
    return content;
}

bool UIPenDialog::finish(QWidget* content) {
    addContentWidget(content);
    setButtons(QStringLiteral("确定"), QStringLiteral("取消"), false, false);
    // exec blocks in a local event loop until the dialog closes; result() then tells whether it
    // was accepted.
    exec();
    return result() == QDialog::Accepted;
}

// name both seeds the edit and receives its final text.
bool UIPenDialog::execName(const QString& title, QString& name) {
    QWidget* content = begin(title);
    QHBoxLayout* row = UI::createHLayout(21, 0, 21, 0, 12, content);
    auto* label = new QLabel(QStringLiteral("名称"), content);
    // The edit is 315 px wide here; the add-brush dialog uses 238 px because its preview square
    // takes the left side.
    QLineEdit* edit = nameEdit(name, 315, content);
    row->addWidget(label, 0, Qt::AlignCenter);
    row->addWidget(edit, 0, Qt::AlignCenter);
    const bool accepted = finish(content);
    name = edit->text();
    return accepted;
}

bool UIPenDialog::execNewGroup(QString& name) {
    return execName(QStringLiteral("新建画笔组"), name);
}

bool UIPenDialog::execRename(QString& name) {
    return execName(QStringLiteral("重命名画笔"), name);
}

bool UIPenDialog::execAddBrush(QString& name, const QList<QPair<QString, QString>>& groups,
                               QString& groupId, bool& useCurrent) {
    QWidget* content = begin(QStringLiteral("添加自定义画笔"));
    QHBoxLayout* row = UI::createHLayout(21, 0, 21, 0, 16, content);

    // The preview square stays empty.
    CustomWidget* preview = CustomWidget::createNamed(QStringLiteral("preview"));
    preview->setFixedSize(60, 60);
    preview->setStyleSheet(
        QStringLiteral("background:black;border-radius:4px;border:1px solid rgba(0,0,0,0.26);"));
    row->addWidget(preview, 0, Qt::AlignTop);

    // The column is made without a parent; row takes ownership of it through addLayout.
    QVBoxLayout* column = UI::createVLayoutUniform(0, 8, nullptr);
    row->addLayout(column);

    QHBoxLayout* nameRow = UI::createHLayoutUniform(0, 12, nullptr);
    auto* label = new QLabel(QStringLiteral("名称"), content);
    QLineEdit* edit = nameEdit(name, 238, content);
    nameRow->addWidget(label);
    nameRow->addWidget(edit);
    column->addLayout(nameRow);
    column->setAlignment(nameRow, Qt::AlignRight);

    auto* combo = new QComboBox(content);
    combo->setObjectName(QStringLiteral("group"));
    // An explicit QListView as the popup lets style-sheet rules for items apply, which the default
    // view's delegate ignores.
    combo->setView(new QListView(combo));
    combo->setFixedSize(238, 26);
    // Item texts of a combo box are plain text.
    for (const QPair<QString, QString>& group : groups) {
        // The name is shown and the id is stored as item data, so currentData() below reads back
        // the id of the chosen group.
        combo->addItem(group.first, group.second);
    }
    column->addWidget(combo, 0, Qt::AlignRight);

    auto* current = new QCheckBox(QStringLiteral("使用当前画笔参数新建画笔"), content);
    current->setObjectName(QStringLiteral("use-current"));
    current->setFixedSize(238, 26);
    // Checked by default, so unless the user unchecks it the caller receives true in useCurrent.
    current->setChecked(true);
    column->addWidget(current, 0, Qt::AlignRight);

    const bool accepted = finish(content);
    name = edit->text();
    // With an empty groups list there is no current item, so the data is invalid and groupId
    // becomes an empty string.
    groupId = combo->currentData().toString();
    useCurrent = current->isChecked();
    return accepted;
}
