/*
 * Builds and runs one dialog in two modes: an about page with logo, name, version and three web
 * links, and a system information page that lists a runtime report. Each exec call builds its page
 * first and then blocks in the modal loop, so a dialog object serves a single mode. The report
 * comes from settings, the upgrade service and the system_info helpers. The copy button puts the
 * report's plain text on the clipboard.
 */
#include "ui/dialogs/ui_about_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSysInfo>
#include <QUrl>
#include <QVBoxLayout>

#include "foundation/setting.h"
#include "online/system_info.h"
#include "online/upgrade.h"
#include "ui/kit/image_widget.h"
#include "ui/kit/ui.h"

UIAboutDialog::UIAboutDialog(QWidget* parent) : FramelessDialog(parent) {}

QString UIAboutDialog::siteBase() {
    return QStringLiteral("https://www.inkorbita.example");
}

void UIAboutDialog::execAbout(QWidget* parent) {
    UIAboutDialog dialog(parent);
    dialog.execAsAbout();
}

void UIAboutDialog::execSystemInfo(QWidget* parent) {
    UIAboutDialog dialog(parent);
    dialog.execAsSystemInfo();
}

int UIAboutDialog::execAsAbout() {
    // The page must be built before exec, which runs the modal loop and returns the result code
    // only when the dialog closes.
    buildAbout();
    return exec();
}

int UIAboutDialog::execAsSystemInfo() {
    buildSystemInfo();
    return exec();
}

void UIAboutDialog::buildAbout() {
    setTitleBar(QStringLiteral("关于"), false, true);
    // The leading dot makes the rule match QPushButton objects but not subclasses, so only the
    // plain link buttons get the flat blue look.
    setStyleSheet(
        QStringLiteral(".QPushButton{   border:none;   background:transparent;   font-size:14px;   "
                       "font-family:Microsoft YaHei;   font-weight:400;   color:#397CF6;}"));
    QVBoxLayout* column = UI::createVLayout(0, 2, 0, 20, 0, nullptr);

    auto* logo = new ImageWidget(QStringLiteral(":/rc/svgs/logo.svg"), nullptr, false);
    logo->setStyleSheet(ImageWidget::bareSheet());
    logo->setFocusPolicy(Qt::NoFocus);
    logo->setObjectName(QStringLiteral("logo"));
    logo->setFixedSize(72, 72);
    column->addWidget(logo, 0, Qt::AlignHCenter);
    column->addSpacing(10);
    auto* name = new QLabel(QStringLiteral("墨图岛Inkorbita"));
    name->setObjectName(QStringLiteral("lb-16-b-3"));
    name->setAlignment(Qt::AlignCenter);
    column->addWidget(name);
    column->addSpacing(10);
    auto* version = new QLabel(QStringLiteral("Ver") + Upgrade::instance()->versionName());
    version->setObjectName(QStringLiteral("lb-12-4-3"));
    version->setAlignment(Qt::AlignCenter);
    // Plain text, so the version string is never parsed as rich text.
    version->setTextFormat(Qt::PlainText);
    column->addWidget(version);
    column->addSpacing(40);

    QHBoxLayout* links = UI::createHLayoutUniform(0, 40, nullptr);
    links->addStretch();
    const QList<QPair<QString, QString>> pages = {
        {QStringLiteral("功能介绍"), QStringLiteral("/zov/update/#/")},
        {QStringLiteral("服务协议"), QStringLiteral("/zov/agreement/#/service")},
        {QStringLiteral("隐私政策"), QStringLiteral("/zov/agreement/#/privacy")}};
    for (const auto& page : pages) {
        auto* button = new QPushButton(page.first);
        button->setCursor(Qt::PointingHandCursor);
        // The full address is built once per page and captured by value, so each button opens its
        // own link.
        const QString url = siteBase() + page.second;
        connect(button, &QPushButton::clicked, this,
                [url] { QDesktopServices::openUrl(QUrl(url)); });
        links->addWidget(button);
    }
    links->addStretch();
    column->addLayout(links);
    column->addSpacing(40);
    auto* footer = new QLabel(QStringLiteral("Copyright © 墨图岛 Inkorbita. 保留所有权利。"));
    footer->setObjectName(QStringLiteral("lb-12-4-9"));
    footer->setAlignment(Qt::AlignCenter);
    column->addWidget(footer);
    addContentLayout(column);
}

QStringList UIAboutDialog::systemReportLines() {
    const setting::RunTime& rt = Setting::instance()->runTime;
    // These start at zero, so the scale line has defined numbers if monitorInfo leaves any of them
    // unset.
    int logical = 0;
    int physical = 0;
    int percent = 0;
    UI::instance()->monitorInfo(&logical, &physical, &percent);
    QString renderer;
    // Render mode 0 maps to d3d and 1 to opengl; any other value leaves the name empty and gives a
    // bare label on the render line.
    if (rt.renderModeV2 == 0)
        renderer = QStringLiteral("d3d");
    else if (rt.renderModeV2 == 1)
        renderer = QStringLiteral("opengl");
    // Tablet interface 0 reads ink; every other value reads wintab.
    QString tablet =
        rt.tabletInterfaceTypeV2 == 0 ? QStringLiteral("ink") : QStringLiteral("wintab");
    if (!system_info::kPlatformChoicesApply) {
        // What draws, not what was preferred: always desktop OpenGL here.
        renderer = QStringLiteral("opengl");
        const QString driver = system_info::openGLRendererName();
        // The driver name is appended in full-width parentheses only when it is known.
        if (!driver.isEmpty())
            renderer += QStringLiteral("（%1）").arg(driver);
        tablet += system_info::platformChoiceNote();
    }
    // Nine lines, in the order the system information page shows them.
    return {
        QStringLiteral("软件版本：%1 (Build:%2)")
            .arg(Upgrade::instance()->versionName())
            .arg(Upgrade::instance()->versionCode()),
        QStringLiteral("操作系统：") + QSysInfo::prettyProductName(),
        QStringLiteral("处理器：") + QSysInfo::currentCpuArchitecture() + QLatin1Char(' ') +
            system_info::processorName(),
        QStringLiteral("内存：") + system_info::memoryInfoText(),
        QStringLiteral("显示器：") + system_info::screensInfoText(system_info::screenSizes()),
        QStringLiteral("缩放：") + system_info::screenScaleInfoText(logical, physical, percent),
        QStringLiteral("磁盘：") + system_info::disksInfoText(),
        QStringLiteral("数位板：") + tablet,
        QStringLiteral("渲染：") + renderer,
    };
}

void UIAboutDialog::buildSystemInfo() {
    setTitleBar(QStringLiteral("系统信息"), false, true);
    QVBoxLayout* column = UI::createVLayout(20, 0, 20, 0, 0, nullptr);
    report_ = new QPlainTextEdit();
    report_->setObjectName(QStringLiteral("report"));
    report_->setReadOnly(true);
    report_->setFixedHeight(330);
    column->addWidget(report_);
    for (const QString& line : systemReportLines()) {
        // Each line is HTML-escaped before it goes into its paragraph, so characters such as < or
        // & in device names show literally.
        report_->appendHtml(QStringLiteral("<p style=\"font-family:Microsoft YaHei;font-size:14px;"
                                           "font-weight:400;color:#333333;\">%1</p>")
                                .arg(line.toHtmlEscaped()));
    }
    addContentLayout(column);
    setButtons(QStringLiteral("确定"), QStringLiteral("复制"), false, true);
    // The second button is the copy action; toPlainText returns the report without the paragraph
    // markup, one line per paragraph.
    connect(cancelButton(), &QPushButton::clicked, this,
            [this] { QApplication::clipboard()->setText(report_->toPlainText()); });
}
