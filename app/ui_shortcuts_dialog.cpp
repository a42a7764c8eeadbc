/*
 * Builds the keyboard shortcut editor as a scroll area of foldable groups taken from
 * shortcut_table. Each shortcut id gets one row with a read-only key field, and restore, cancel
 * and OK buttons sit below. All edits go to workingCopy_, which is built from the live Shortcuts
 * table in the constructor. eventFilter records each key press into that copy for the focused
 * field and redraws the field. onOk rejects a conflicting set, then hands the copy to the live
 * table and saves it, while onSetDefault resets both tables at once and deletes the shortcuts
 * file. groups_, headers_ and arrows_ are all indexed by the same group number that toggleGroup
 * receives.
 */
#include "app/ui_shortcuts_dialog.h"

#include <QFile>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "foundation/setting.h"
#include "ui/kit/custom_widget.h"
#include "ui/kit/image_widget.h"
#include "ui/kit/waiting_dialog.h"
#include "ui/kit/zov_message_box.h"

namespace {

const char kArrowOpen[] = ":/rc/svgs/jiantou.svg";
const char kArrowFolded[] = ":/rc/svgs/jiantou-r.svg";

// The header's icon and its "open" property are always set from the same flag, here and in
// toggleGroup, so the arrow matches the fold state.
QString arrow(bool open) {
    return QLatin1String(open ? kArrowOpen : kArrowFolded);
}

QPushButton* makeButton(const QString& text, const char* name, int width) {
    auto* button = new QPushButton(text);
    button->setObjectName(QLatin1String(name));
    button->setFixedSize(width, 25);
    // The keys belong to the key fields: no button takes the focus, so Return
    // and Space never press one while a combination is being recorded.
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoDefault(false);
    return button;
}

// The path is read from the runtime settings at each call, so onOk saves to, and onSetDefault
// removes, whatever path is set at that moment.
QString shortcutsFile() {
    return Setting::instance()->runTime.shortcutsFilePath();
}

}  // namespace

// workingCopy_ starts from the live table, and nothing reaches the live table until onOk. Cancel
// just rejects, so the copy and its edits are dropped with the dialog.
UIShortcutsDialog::UIShortcutsDialog(QWidget* parent)
    : FramelessDialog(parent), workingCopy_(*Shortcuts::instance()) {
    setTitleBar(QStringLiteral("键盘快捷键"), false, true);
    setFixedSize(720, 440);

    auto* content = new QVBoxLayout();
    content->setContentsMargins(15, 0, 0, 0);
    content->setSpacing(0);
    auto* scroll = new QScrollArea;
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidgetResizable(true);
    scroll->setFocusPolicy(Qt::NoFocus);
    CustomWidget* body = CustomWidget::createNamed(QStringLiteral("body"));
    body->setFixedWidth(670);
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    bodyLayout->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    const QList<shortcut_table::Group>& table = shortcut_table::groups();
    for (int index = 0; index < table.size(); ++index) {
        const shortcut_table::Group& group = table.at(index);
        bodyLayout->addWidget(createGroupHeader(index, group.title, index == 0));
        QList<QWidget*> rows;
        for (const ShortcutIds::ShortcutsId id : group.ids) {
            QLineEdit* field = nullptr;
            // Each field first shows the live table's keys. From then on, showRecord redraws it
            // from workingCopy_.
            CustomWidget* row =
                createRow(shortcut_table::label(id),
                          Shortcuts::keyText(Shortcuts::instance()->keysOf(id)), &field);
            bodyLayout->addWidget(row);
            rows << row;
            // If an id were listed in two groups, insert keeps only the later field in rowEdits_,
            // while both rows stay in the layout.
            rowEdits_.insert(id, field);
            // Only the first group starts open.
            row->setVisible(index == 0);
        }
        // headers_ and arrows_ grew by one in createGroupHeader and groups_ grows by one here, so
        // group n's header, arrow and rows all sit at index n.
        groups_ << rows;
    }
    // The stretch keeps the rows packed at the top when groups are folded and the body is taller
    // than its content.
    bodyLayout->addStretch();
    scroll->setWidget(body);
    scroll->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    content->addWidget(scroll, 1);

    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(0, 10, 15, 10);
    buttons->setSpacing(0);
    QPushButton* restore = makeButton(QStringLiteral("恢复默认值"), "restore", 100);
    QPushButton* cancel = makeButton(QStringLiteral("取消"), "cancel", 65);
    QPushButton* ok = makeButton(QStringLiteral("确定"), "ok", 65);
    connect(restore, &QPushButton::clicked, this, &UIShortcutsDialog::onSetDefault);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, &UIShortcutsDialog::onOk);
    buttons->addWidget(restore);
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addSpacing(15);
    buttons->addWidget(ok);
    content->addLayout(buttons);
    addContentLayout(content);

    // The dialog filters its own key presses, and createRow makes it the filter of each key field
    // too, so presses on either land in eventFilter.
    installEventFilter(this);
}

CustomWidget* UIShortcutsDialog::createGroupHeader(int index, const QString& title, bool open) {
    CustomWidget* header = CustomWidget::createNamed(QStringLiteral("row"));
    header->setFixedHeight(28);
    auto* layout = new QHBoxLayout(header);
    layout->setContentsMargins(8, 0, 0, 0);
    layout->setSpacing(6);
    auto* icon = new ImageWidget(arrow(open), nullptr, false);
    icon->setStyleSheet(ImageWidget::bareSheet());
    icon->setFixedSize(18, 18);
    icon->setProperty("open", open);
    auto* label = new QLabel(title);
    label->setObjectName(QStringLiteral("cell1"));
    layout->addWidget(icon);
    layout->addWidget(label);
    layout->addStretch();
    headers_ << header;
    arrows_ << icon;
    // The captured index is the group's position in arrows_ and groups_, and any press on the
    // header row toggles that group.
    connect(header, &CustomWidget::mousePressed, this, [this, index] { toggleGroup(index); });
    return header;
}

// Flips the stored state and applies it to every row of the group. For example, group 0 starts
// open, so its first header click hides its rows and shows the folded arrow.
void UIShortcutsDialog::toggleGroup(int index) {
    ImageWidget* icon = arrows_.at(index);
    const bool open = !icon->property("open").toBool();
    icon->setProperty("open", open);
    icon->setIcon(arrow(open), false);
    for (QWidget* row : groups_.at(index)) {
        row->setVisible(open);
    }
}

CustomWidget* UIShortcutsDialog::createRow(const QString& name, const QString& keyText,
                                           QLineEdit** field) {
    CustomWidget* row = CustomWidget::createNamed(QStringLiteral("row"));
    row->setFixedHeight(28);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(57, 0, 0, 0);
    layout->setSpacing(0);
    auto* label = new QLabel(name);
    label->setObjectName(QStringLiteral("cell1"));
    label->setFixedWidth(300);
    auto* edit = new QLineEdit(keyText);
    // Read-only keeps typed keys from editing the text; the text only changes through showRecord.
    edit->setReadOnly(true);
    edit->setObjectName(QStringLiteral("cell2"));
    edit->setFixedSize(140, 20);
    // Click focus only: Tab does not move into a field, so a field records only after the user has
    // clicked it.
    edit->setFocusPolicy(Qt::ClickFocus);
    edit->setProperty("name", name);
    edit->installEventFilter(this);
    layout->addWidget(label);
    layout->addWidget(edit);
    layout->addStretch();
    *field = edit;
    return row;
}

void UIShortcutsDialog::showRecord(int id) {
    // value() gives null for an id without a row, such as the default currentId_ of 0, and then
    // nothing is redrawn.
    if (QLineEdit* edit = rowEdits_.value(id)) {
        edit->setText(
            Shortcuts::keyText(workingCopy_.keysOf(static_cast<ShortcutIds::ShortcutsId>(id))));
    }
}

bool UIShortcutsDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) {
        return FramelessDialog::eventFilter(watched, event);
    }
    auto* key = static_cast<QKeyEvent*>(event);
    // A held key's repeats go to the base filter, so one combination is recorded once per press.
    if (key->isAutoRepeat()) {
        return FramelessDialog::eventFilter(watched, event);
    }
    // The current field is looked up again whenever focus has moved. The field being left is first
    // redrawn from workingCopy_.
    if (!currentEdit_ || !currentEdit_->hasFocus()) {
        if (currentEdit_) {
            showRecord(currentId_);
        }
        currentEdit_ = nullptr;
        // Linear scan for the focused field. If none has focus, currentEdit_ stays null and the
        // press is still swallowed below.
        for (auto it = rowEdits_.constBegin(); it != rowEdits_.constEnd(); ++it) {
            if (it.value()->hasFocus()) {
                currentEdit_ = it.value();
                currentId_ = it.key();
                break;
            }
        }
    }
    if (currentEdit_) {
        // Size, hand and tool keys are watched for press and release on
        // their own: Ctrl and Shift would make them unreachable.
        const bool single = shortcut_table::isSingleKey(currentId_);
        const ShortcutKeys keys = ShortcutKeys::fromKeyEvent(key, single, single, false);
        // The new combination replaces the id's keys in the copy only. changed_ makes onOk check
        // and save it.
        workingCopy_.setKeys(static_cast<ShortcutIds::ShortcutsId>(currentId_), keys.k1, keys.k2,
                             keys.k3, keys.k4);
        showRecord(currentId_);
        changed_ = true;
    }
    // Every press is taken, with or without a key field: Escape and Return
    // must not close the dialog.
    return true;
}

void UIShortcutsDialog::onOk() {
    // With no recorded press since opening or since a restore, OK closes without checking or
    // saving.
    if (changed_) {
        shortcut_table::Conflict conflict;
        if (shortcut_table::findConflict(workingCopy_.keyMap(), &conflict)) {
            // Names come from the rows; an id a shortcuts file added has none
            // and is named by its number.
            ZovMessageBox box(shortcut_table::conflictText(conflict), QStringLiteral("提示"),
                              false);
            box.exec();
            return;
        }
        // The save runs from the waiting dialog's go signal while it is shown, and accept follows
        // once it closes.
        WaitingDialog busy(QStringLiteral("保存中..."), this, true, true);
        connect(&busy, &WaitingDialog::go, this, [this] {
            Shortcuts::instance()->assign(workingCopy_);
            Shortcuts::instance()->save(shortcutsFile());
        });
        busy.exec();
    }
    accept();
}

void UIShortcutsDialog::onSetDefault() {
    ZovMessageBox box(QStringLiteral("是否要将键盘快捷键恢复到默认设置？"),
                      QStringLiteral("快捷键设置"), true);
    // Declining leaves both tables, the fields and changed_ as they were.
    if (box.exec() != QDialog::Accepted) {
        return;
    }
    // Pending edits in the copy are lost here, since the copy is reset to the defaults.
    workingCopy_.setDefaults();
    // The live table follows at once, and tells menus and buttons so, so that
    // they bind the keys the key handler now uses.
    Shortcuts::instance()->restoreDefaults();
    for (auto it = rowEdits_.constBegin(); it != rowEdits_.constEnd(); ++it) {
        showRecord(it.key());
    }
    // With the file gone, the defaults are what a later load finds, and nothing needs saving.
    QFile::remove(shortcutsFile());
    // A later OK with no new key press closes without saving, because the live table already holds
    // the defaults.
    changed_ = false;
}
