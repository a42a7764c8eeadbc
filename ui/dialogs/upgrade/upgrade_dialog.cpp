/*
 * Offers a new version from an Upgrade object, which is the shared instance when none is passed.
 * For a forced update, only a header page is shown and the upgrade starts at once. Otherwise a
 * main page with the details, later and upgrade buttons sits at stack index 0, and the
 * release-notes page sits at index 1. Upgrade's progress signal drives the one progress bar, and
 * the dialog accepts once progress passes 99. install registers a callback that Upgrade uses to
 * show this dialog modally over the main window.
 */
#include "ui/dialogs/upgrade/upgrade_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "online/upgrade.h"
#include "ui/kit/custom_widget.h"
#include "ui/kit/dragable_widget.h"
#include "ui/kit/image_widget.h"
#include "ui/kit/ui.h"

namespace {

// These are content sizes; the constructor adds twice frameBand() to each side of the dialog.
constexpr int kWidth = 620;
constexpr int kForcedHeight = 380;
constexpr int kHeight = 420;
constexpr int kPageWidth = 600;

QLabel* label(const QString& text, const char* name) {
    auto* l = new QLabel(text);
    l->setObjectName(QString::fromLatin1(name));
    l->setAlignment(Qt::AlignCenter);
    return l;
}

}  // namespace

UpgradeDialog::UpgradeDialog(QWidget* parent, Upgrade* upgrade)
    : FramelessDialog(parent), upgrade_(upgrade ? upgrade : Upgrade::instance()) {
    // The parameter is overwritten with the resolved object, so the rest of the constructor never
    // uses a null pointer.
    upgrade = upgrade_;
    setWindowTitle(QStringLiteral("升级"));
    auto* drag = new DragableWidget();
    auto* column = new QVBoxLayout(drag);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    pages_ = new QStackedWidget();
    column->addWidget(pages_, 1);
    addContentWidget(drag);

    // There is only one bar, and versionHeader places it. Each stack holds exactly one header
    // page, forced or main, so the bar gets a single parent.
    progress_ = new QProgressBar();
    progress_->setObjectName(QStringLiteral("upgrade-progress"));
    progress_->setTextVisible(false);
    progress_->setRange(0, 100);
    progress_->setValue(0);
    progress_->setFixedSize(460, 6);
    // Connected before the forced path calls doUpgrade, so progress reported from the start
    // reaches the bar.
    connect(upgrade, &Upgrade::upgradeProgressChanged, this, &UpgradeDialog::onProgress);

    // For example, with a frameBand() of 10 a normal dialog is 640 by 440 and a forced one is 640
    // by 400.
    const int band = 2 * frameBand();
    if (upgrade->forceUpdate()) {
        setFixedSize(kWidth + band, kForcedHeight + band);
        pages_->addWidget(buildForcedPage());
        upgrade->doUpgrade();
    } else {
        setFixedSize(kWidth + band, kHeight + band);
        pages_->addWidget(buildMainPage());
        pages_->addWidget(buildDetailsPage());
    }
}

void UpgradeDialog::install() {
    // The callback builds the dialog on its own stack for the Upgrade it is given, runs it modally
    // and destroys it on return.
    Upgrade::setOfferDialog([](Upgrade* upgrade) {
        UpgradeDialog dialog(UI::mainWindow(), upgrade);
        dialog.raise();
        dialog.exec();
    });
}

// Lays out the picture, the heading, the version name and the shared progress bar, top to bottom.
// The two spacing arguments are the only differences between the forced and main layouts.
QWidget* UpgradeDialog::versionHeader(QVBoxLayout* column, int topSpacing, int nameSpacing) {
    column->addSpacing(topSpacing);
    auto* image = new ImageWidget(QStringLiteral(":/rc/imgs/upgrade.png"));
    image->setStyleSheet(ImageWidget::bareSheet());
    image->setFixedSize(86, 78);
    column->addWidget(image, 0, Qt::AlignHCenter);
    column->addSpacing(30);
    column->addWidget(label(QStringLiteral("发现新版本"), "lb-15-4-2"), 0, Qt::AlignHCenter);
    column->addSpacing(nameSpacing);
    // The version name comes from the service: plain text only.
    QLabel* name =
        label(QStringLiteral("Ver %1").arg(upgrade_->newVersionName()), "lb-20-4-636365");
    name->setTextFormat(Qt::PlainText);
    column->addWidget(name, 0, Qt::AlignHCenter);
    column->addSpacing(40);
    column->addWidget(progress_, 0, Qt::AlignHCenter);
    return image;
}

QWidget* UpgradeDialog::buildForcedPage() {
    auto* page = new QWidget();
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    versionHeader(column, 75, 8);
    column->addStretch();
    return page;
}

QWidget* UpgradeDialog::buildMainPage() {
    auto* page = new QWidget();
    page->setFixedWidth(kPageWidth);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    versionHeader(column, 77, 10);
    column->addSpacing(30);

    auto* row = new QWidget();
    row->setFixedWidth(460);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(25);
    auto* details = new QPushButton(QIcon(QStringLiteral(":/rc/svgs/upgradecontent.svg")),
                                    QStringLiteral("更新详细"));
    details->setObjectName(QStringLiteral("upgrade-details"));
    details->setIconSize(QSize(18, 18));
    h->addWidget(details);
    h->addStretch();
    // Stays null when the service does not offer to ignore the update; the upgrade handler checks
    // for that before hiding it.
    QPushButton* later = nullptr;
    if (upgrade_->showIgnore()) {
        later = new QPushButton(QStringLiteral("以后再说"));
        later->setObjectName(QStringLiteral("upgrade-later"));
        h->addWidget(later);
        connect(later, &QPushButton::clicked, this, &QDialog::reject);
    }
    auto* now = new QPushButton(QStringLiteral("升级"));
    now->setObjectName(QStringLiteral("upgrade-now"));
    now->setFixedSize(80, 32);
    h->addWidget(now);
    QLabel* busy = label(QStringLiteral("升级中！请勿退出墨图岛"), "lb-14-4-3");
    busy->hide();
    h->addWidget(busy);
    column->addWidget(row, 0, Qt::AlignHCenter);
    column->addStretch();

    // The details page is added second, so it sits at index 1.
    connect(details, &QPushButton::clicked, this, [this] { pages_->setCurrentIndex(1); });
    // The upgrade and later buttons are replaced by the busy label before the upgrade starts, so
    // they cannot be pressed twice. The details button stays usable.
    connect(now, &QPushButton::clicked, this, [this, later, now, busy] {
        if (later)
            later->hide();
        now->hide();
        busy->show();
        upgrade_->doUpgrade();
    });
    return page;
}

QWidget* UpgradeDialog::buildDetailsPage() {
    auto* page = new QWidget();
    page->setFixedWidth(kPageWidth);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QWidget();
    header->setFixedHeight(60);
    auto* h = new QHBoxLayout(header);
    auto* back = new QPushButton(QIcon(QStringLiteral(":/rc/svgs/jiantou-l.svg")),
                                 QStringLiteral("更新详细"));
    back->setObjectName(QStringLiteral("upgrade-back"));
    back->setIconSize(QSize(24, 24));
    back->setFixedHeight(30);
    h->addWidget(back);
    h->addStretch();
    column->addWidget(header);
    connect(back, &QPushButton::clicked, this, [this] { pages_->setCurrentIndex(0); });

    auto* scroll = new QScrollArea();
    scroll->setFixedSize(600, 340);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    auto* notes = new QLabel();
    notes->setObjectName(QStringLiteral("lb-14-4-3"));
    notes->setWordWrap(true);
    notes->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    notes->setContentsMargins(45, 0, 0, 0);
    // The notes are the service's text: escaped, so only the line breaks the
    // record carries become markup.
    const QString escaped = upgrade_->updateContent().toHtmlEscaped();
    notes->setTextFormat(Qt::RichText);
    notes->setText(
        QStringLiteral("<p style=\"line-height:26px;\">%1</p>")
            .arg(QString(escaped).replace(QStringLiteral("\r\n"), QStringLiteral("<br>"))));
    scroll->setWidget(notes);
    column->addWidget(scroll);
    return page;
}

void UpgradeDialog::onProgress(int percent) {
    // The bar never shows more than 100. A report of 100 fills it and accepts the dialog, which
    // ends exec(); 99 leaves the dialog open.
    progress_->setValue(qMin(percent, 100));
    if (percent > 99)
        accept();
}
