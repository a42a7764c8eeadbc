/*
 * Builds the settings window as a column of checkable menu entries beside a stacked widget. Each
 * page builder adds one entry and one page, so entry i always shows page i. The controls only
 * write the pending fields, which the constructor seeds from the stored runtime settings. OK runs
 * onSave, which asks about moving drafts when the cache folder changes. It then runs apply inside
 * a modal waiting dialog. apply moves the cache folder first, and only after that stores the
 * tablet, renderer, scale and run-log values and saves them. The window accepts only when apply
 * succeeded.
 */
#include "ui/dialogs/ui_setting_dialog.h"

#include <QComboBox>
#include <QDateTime>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QUrl>

#include "engine/api/engine_runtime.h"
#include "foundation/setting.h"
#include "online/system_info.h"
#include "ui/dialogs/cache_folder_move.h"
#include "ui/kit/custom_widget.h"
#include "ui/kit/file_chooser.h"
#include "ui/kit/switch_button.h"
#include "ui/kit/ui.h"
#include "ui/kit/waiting_dialog.h"
#include "ui/kit/zov_message_box.h"

namespace {

// Blocks until the painter closes the box; it is used for every refusal and failure message on
// these pages.
void notice(const QString& text) {
    ZovMessageBox box(text, QStringLiteral("提示"), false);
    box.exec();
}

QLabel* bodyLabel(const QString& text) {
    auto* label = new QLabel(text);
    label->setObjectName(QStringLiteral("lb-14-4-2"));
    return label;
}

}  // namespace

UISettingDialog::UISettingDialog(QWidget* parent) : FramelessDialog(parent) {
    const setting::RunTime& rt = Setting::instance()->runTime;
    // Pending values start as the stored ones, so pressing OK without touching a control writes
    // the same tablet and renderer values back.
    pendingTabletType_ = rt.tabletInterfaceTypeV2;
    pendingRenderMode_ = rt.renderModeV2;
    pendingScaleAlgorithm_ = 0;
    // The switch on the developer page starts from this value and writes back into it.
    runLogOn = rt.runLogEnabled();

    setTitleBar(QStringLiteral("设置"), false, true);
    QHBoxLayout* content = UI::createHLayout(15, 0, 15, 0, 6, nullptr);
    addContentLayout(content);

    CustomWidget* menuColumn = CustomWidget::createNamed(QStringLiteral("setting-menu"));
    menuColumn->setFixedWidth(108);
    QVBoxLayout* menu = UI::createVLayoutUniform(4, 2, menuColumn);
    content->addWidget(menuColumn);
    pages = new QStackedWidget();
    content->addWidget(pages, 1);

    buildTabletPage(menu);
    buildDisplayPage(menu);
    buildCachePage(menu);
    buildDeveloperPage(menu);
    menu->addStretch();

    setButtons(QStringLiteral("确定"), QStringLiteral("取消"), true, false);
    connect(okButton(), &QPushButton::clicked, this, &UISettingDialog::onSave);

    // This must run after every builder has connected its entry. Checking the first entry fires
    // its toggled handler, which shows page 0.
    menuButtons.front()->setChecked(true);
    setFixedSize(720, 440);
}

void UISettingDialog::execDialog(QWidget* parent) {
    UISettingDialog dialog(parent);
    dialog.exec();
}

// The entry's position in menuButtons is the index of the page that the next addPage call adds, so
// builders must call addMenuButton and addPage as a pair.
void UISettingDialog::addMenuButton(const QString& text, QBoxLayout* menu) {
    auto* button = new QPushButton(text);
    button->setObjectName(QStringLiteral("setting-menu-btn"));
    button->setCheckable(true);
    button->setFixedHeight(22);
    menuButtons.push_back(button);
    menu->addWidget(button);
    // Only the check, not the uncheck, selects a page; selectPage then sorts out the other
    // entries.
    connect(button, &QPushButton::toggled, this, [this, button](bool checked) {
        if (checked)
            selectPage(button);
    });
    // A click on the checked entry keeps it checked.
    connect(button, &QPushButton::clicked, this, [this, button] { selectPage(button); });
}

// Signals are blocked while the check states are rewritten, so unchecking the other entries or
// rechecking this one cannot re-enter selectPage through toggled. For example, picking the third
// entry unchecks entries 0, 1 and 3, checks entry 2 and shows page 2.
void UISettingDialog::selectPage(QPushButton* entry) {
    for (size_t i = 0; i < menuButtons.size(); ++i) {
        QPushButton* b = menuButtons[i];
        const QSignalBlocker block(b);
        b->setChecked(b == entry);
        if (b == entry)
            pages->setCurrentIndex(int(i));
    }
}

// The page's index in the stack is its order of addition. The returned body layout is where the
// builder puts its rows, below a 28-pixel title.
QBoxLayout* UISettingDialog::addPage(const QString& title, int spacing) {
    CustomWidget* page = CustomWidget::createNamed(QStringLiteral("setting-page"));
    pages->addWidget(page);
    QVBoxLayout* column = UI::createVLayoutUniform(0, 0, page);
    auto* titleLabel = new QLabel(title);
    titleLabel->setFixedHeight(28);
    titleLabel->setObjectName(QStringLiteral("setting-page-title"));
    titleLabel->setIndent(12);
    column->addWidget(titleLabel);
    QVBoxLayout* body = UI::createVLayout(12, 10, 12, 10, spacing, nullptr);
    column->addLayout(body, 1);
    return body;
}

void UISettingDialog::buildTabletPage(QBoxLayout* menu) {
    addMenuButton(QStringLiteral("数位板"), menu);
    QBoxLayout* body = addPage(QStringLiteral("数位板控制"), 8);
    auto* heading = new QHBoxLayout();
    heading->setSpacing(6);
    heading->addWidget(bodyLabel(QStringLiteral("数位板软件接口（重启墨图岛生效）")));
    // The choice is kept for Windows; here tablets always come through the
    // window system's input, so the painter is told it changes nothing.
    if (!system_info::kPlatformChoicesApply) {
        heading->addWidget(bodyLabel(system_info::platformChoiceNote()));
    }
    heading->addStretch();
    body->addLayout(heading);
    auto* ink = new QRadioButton(QStringLiteral("使用 Windows Ink：适合 Surface 类笔式变形本"));
    auto* wintab = new QRadioButton(
        QStringLiteral("使用 WinTab ：适合大多数设备/请在数位板控制面板关闭 Windows Ink"));
    ink->setObjectName(QStringLiteral("tablet-ink"));
    wintab->setObjectName(QStringLiteral("tablet-wintab"));
    body->addWidget(ink);
    body->addWidget(wintab);
    // 0 stands for Ink and 1 for WinTab. A stored value other than these leaves both buttons
    // unchecked, and the pending value stays as stored until one is picked.
    ink->setChecked(pendingTabletType_ == 0);
    wintab->setChecked(pendingTabletType_ == 1);
    // Only the button turning on writes a value, so the other button's turning-off signal is
    // ignored.
    connect(ink, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            pendingTabletType_ = 0;
    });
    connect(wintab, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            pendingTabletType_ = 1;
    });
    body->addStretch();
}

void UISettingDialog::buildDisplayPage(QBoxLayout* menu) {
    addMenuButton(QStringLiteral("显示"), menu);
    QBoxLayout* body = addPage(QStringLiteral("渲染"), 8);
    // The current-renderer label and the combo both read the stored value, not the pending one.
    // Any nonzero value is shown as OpenGL.
    const int stored = Setting::instance()->runTime.renderModeV2;

    auto* current = new QHBoxLayout();
    current->setSpacing(10);
    QLabel* currentLabel = bodyLabel(QStringLiteral("当前渲染器："));
    currentLabel->setFixedWidth(170);
    current->addWidget(currentLabel);
    QString currentText = stored != 0 ? QStringLiteral("OpenGL") : QStringLiteral("Direct3D 11");
    if (!system_info::kPlatformChoicesApply) {
        // Whatever is preferred, the canvas draws with desktop OpenGL here;
        // the driver's name says which one.
        currentText = QStringLiteral("OpenGL");
        const QString driver = system_info::openGLRendererName();
        if (!driver.isEmpty())
            currentText += QStringLiteral("（%1）").arg(driver);
    }
    QLabel* currentValue = bodyLabel(currentText);
    currentValue->setWordWrap(true);
    currentValue->setObjectName(QStringLiteral("current-renderer"));
    current->addWidget(currentValue);
    body->addLayout(current);

    auto* preferred = new QHBoxLayout();
    preferred->setSpacing(10);
    QLabel* preferredLabel = bodyLabel(QStringLiteral("首选渲染器（重启墨图岛后生效）："));
    preferredLabel->setFixedWidth(270);
    preferredLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    preferred->addWidget(preferredLabel);
    auto* combo = new QComboBox();
    combo->setObjectName(QStringLiteral("render-mode"));
    combo->setFixedHeight(25);
    combo->setView(new QListView());
    combo->addItems({QStringLiteral("Direct3D 11"), QStringLiteral("OpenGL")});
    // The index is set before the handler is connected, so this initial selection does not write
    // the pending value.
    combo->setCurrentIndex(stored);
    // The two items have different texts, so every index change fires currentTextChanged. The
    // pending value takes the index: 0 for Direct3D 11, 1 for OpenGL.
    connect(combo, &QComboBox::currentTextChanged, this,
            [this, combo] { pendingRenderMode_ = combo->currentIndex(); });
    preferred->addWidget(combo, 1);
    body->addLayout(preferred);
    if (!system_info::kPlatformChoicesApply) {
        preferred->addWidget(bodyLabel(system_info::platformChoiceNote()));
    }
    body->addStretch();
}

void UISettingDialog::buildCachePage(QBoxLayout* menu) {
    addMenuButton(QStringLiteral("缓存文件夹"), menu);
    QBoxLayout* body = addPage(QStringLiteral("缓存文件路径"), 10);
    body->addWidget(
        bodyLabel(QStringLiteral("请设置缓存文件夹的位置。建议为其他软件不使用的文件夹。")));
    auto* row = new QHBoxLayout();
    row->setSpacing(0);
    row->addWidget(bodyLabel(QStringLiteral("缓存文件路径")));
    row->addSpacing(12);
    // The field is read-only and starts at the stored folder. Only a folder accepted by
    // chooseCacheDir replaces its text.
    cacheEdit_ = new QLineEdit(Setting::instance()->runTime.cacheDir);
    cacheEdit_->setObjectName(QStringLiteral("cache-dir"));
    cacheEdit_->setReadOnly(true);
    cacheEdit_->setFixedHeight(25);
    cacheEdit_->setStyleSheet(QStringLiteral(
        "border:1px solid #C5C6C7;background:#FFFFFF;border-radius:0px;border-top-left-radius:4px;"
        "border-bottom-left-radius:4px;padding:0px 10px;font-size:12px;font-family:SimSun;"
        "font-weight:400;color:#222222;"));
    row->addWidget(cacheEdit_, 1);
    auto* browse = new QPushButton(QStringLiteral("浏览"));
    browse->setObjectName(QStringLiteral("browse"));
    browse->setFixedSize(60, 25);
    browse->setStyleSheet(QStringLiteral(
        "background:#FFFFFF;border:1px solid #C5C6C7;border-left:none;border-radius:0px;"
        "border-top-right-radius:4px;border-bottom-right-radius:4px;font-size:12px;"
        "font-family:SimSun;font-weight:400;color:#222222;"));
    connect(browse, &QPushButton::clicked, this, &UISettingDialog::chooseCacheDir);
    row->addWidget(browse);
    body->addLayout(row);
    body->addStretch();
}

void UISettingDialog::buildDeveloperPage(QBoxLayout* menu) {
    addMenuButton(QStringLiteral("开发者"), menu);
    QBoxLayout* body = addPage(QStringLiteral("开发者"), 10);
    auto* row = new QHBoxLayout();
    row->setSpacing(0);
    // The switch is built in the state read in the constructor; apply turns runLogOn into the
    // stored timestamp.
    auto* sw = new SwitchButton(runLogOn);
    sw->setObjectName(QStringLiteral("run-log"));
    connect(sw, &SwitchButton::statusChanged, this, [this](bool on) { runLogOn = on; });
    row->addWidget(sw);
    row->addSpacing(12);
    row->addWidget(bodyLabel(QStringLiteral("记录软件运行日志（重启墨图岛生效）")), 1);
    auto* open = new QPushButton(QStringLiteral("打开日志文件"));
    open->setObjectName(QStringLiteral("open-log"));
    open->setFixedSize(120, 25);
    open->setStyleSheet(QStringLiteral(
        "background:#FFFFFF;border:1px solid #C5C6C7;border-radius:4px;font-size:12px;"
        "font-weight:400;color:#222222;"));
    connect(open, &QPushButton::clicked, this, &UISettingDialog::openLogFolder);
    row->addWidget(open);
    body->addLayout(row);
    body->addStretch();
}

// An empty result means the chooser was cancelled. A root folder or a non-empty folder is refused
// with a notice and changes nothing. An accepted folder is only shown and kept pending; the files
// move in apply.
void UISettingDialog::chooseCacheDir() {
    const QString chosen = FileChooser::instance()->existingDirectory(
        this, QStringLiteral("缓存文件路径"), QString(), QFileDialog::ShowDirsOnly);
    if (chosen.isEmpty())
        return;
    if (cache_folder::isRootFolder(chosen)) {
        notice(QStringLiteral("缓存文件夹不允许设置在磁盘根目录！"));
        return;
    }
    if (!cache_folder::isEmptyFolder(chosen)) {
        notice(QStringLiteral("请选择空文件夹！"));
        return;
    }
    cacheEdit_->setText(chosen);
    pendingCacheDir_ = chosen;
}

void UISettingDialog::openLogFolder() {
    // Opens the folder holding today's log file in the system's file browser. If that file does
    // not exist, it only shows a notice.
    const QString path = Setting::instance()->runTime.todayLogFilePath();
    if (!QFileInfo::exists(path)) {
        notice(QStringLiteral("暂时没有软件运行日志！"));
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

// Returns true without asking when no new folder is pending, when the chosen folder has the same
// folderKey as the current one, or when there are no drafts. Otherwise the answer to the yes/no
// box decides.
bool UISettingDialog::confirmDraftMove() {
    if (pendingCacheDir_.isEmpty() ||
        cache_folder::folderKey(pendingCacheDir_) ==
            cache_folder::folderKey(Setting::instance()->runTime.cacheDir) ||
        EngineRuntime::instance()->drafts().isEmpty())
        return true;
    ZovMessageBox box(QStringLiteral("更换缓存文件夹会把草稿复制到新文件夹，旧文件夹中的草稿随后"
                                     "将被清理。是否继续？"),
                      QStringLiteral("提示"), true);
    return box.exec() == QDialog::Accepted;
}

void UISettingDialog::onSave() {
    // A declined move stores nothing and leaves the settings window open with its pending values.
    if (!confirmDraftMove())
        return;
    // Reset so that the window stays open unless apply runs and succeeds during busy.exec().
    applied_ = false;
    WaitingDialog busy(QStringLiteral("修改设置中..."), this, false, false);
    // busy_ points at this stack object only while it runs, so apply can close it. It is cleared
    // before the object goes out of scope.
    busy_ = &busy;
    connect(&busy, &WaitingDialog::go, this, &UISettingDialog::apply);
    busy.exec();
    busy_ = nullptr;
    if (applied_)
        accept();
}

void UISettingDialog::apply() {
    // Set first; only the failed folder move below clears it.
    applied_ = true;
    setting::RunTime& rt = Setting::instance()->runTime;
    // The cache folder moves first: when it fails, nothing else is stored.
    if (!pendingCacheDir_.isEmpty()) {
        QString failed;
        if (cache_folder::moveTo(pendingCacheDir_, &failed) == cache_folder::MoveResult::Failed) {
            applied_ = false;
            // The waiting dialog is closed before the notice so that busy.exec() returns and
            // onSave sees the failure. The pending folder is kept, so pressing OK again retries
            // the move.
            busy_->close();
            notice(QStringLiteral("画笔文件拷贝失败，请更换缓存目录重试！\n%1").arg(failed));
            return;
        }
        // Cleared after a successful move, so a later save in the same window does not move the
        // folder again.
        pendingCacheDir_.clear();
    }
    if (pendingTabletType_ != rt.tabletInterfaceTypeV2)
        rt.tabletInterfaceTypeV2 = pendingTabletType_;
    // Render mode and scale algorithm are written together whenever either one differs.
    if (pendingRenderMode_ != rt.renderModeV2 || pendingScaleAlgorithm_ != rt.scaleAlgorithm) {
        rt.renderModeV2 = pendingRenderMode_;
        rt.scaleAlgorithm = pendingScaleAlgorithm_;
    }
    // The run-log choice is stored as a time: the current seconds since the epoch when on, 0 when
    // off. It is written on every save.
    rt.lastOpenFileLogTime = runLogOn ? QDateTime::currentSecsSinceEpoch() : 0;
    rt.save();
    // Ends the waiting dialog; busy.exec() then returns in onSave, which accepts because applied_
    // is still true.
    busy_->closeWithDone(500);
}
