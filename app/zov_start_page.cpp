/*
 * Builds the page shown when no work is open, as a scroll area holding a title, a row of command
 * buttons, a flow of recent-file tiles and a banner strip. The command buttons are connected to
 * slots. onBuild runs the new-draft dialog in place, and the other slots only emit signals for the
 * page's owner. Tiles are rebuilt from Setting's recentOpens whenever the settings emit
 * refreshRecentOpens. A tile's open request comes back through onTileOpen, which picks between
 * recovering a draft and opening a file.
 */
#include "app/zov_start_page.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/start_page_rules.h"
#include "app/ui_banners.h"
#include "app/ui_recent_open_button.h"
#include "engine/api/engine_runtime.h"
#include "foundation/setting.h"
#include "ui/dialogs/ui_image_dialog.h"
#include "ui/kit/custom_widget.h"
#include "ui/kit/flow_layout.h"
#include "ui/kit/ui.h"

ZovStartPage::ZovStartPage(QWidget* parent) : QScrollArea(parent) {
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // With a resizable widget, the inner widget follows the viewport. The scroll bars then appear
    // only when the content is larger than the page.
    setWidgetResizable(true);
    CustomWidget* inner = CustomWidget::createNamed(QStringLiteral("zsp"));
    setWidget(inner);
    QVBoxLayout* layout = UI::createVLayoutUniform(43, 0, inner);

    auto* title = new QLabel(QStringLiteral("开始画画吧"));
    title->setObjectName(QStringLiteral("lb-15-4-3"));
    layout->addWidget(title);

    QHBoxLayout* buttons = UI::createHLayout(0, 12, 0, 30, 13, nullptr);
    layout->addLayout(buttons);
    struct Command {
        const char* icon;
        QString text;
        const char* name;
        void (ZovStartPage::*slot)();
    };
    // Each row gives an icon resource, a label, an object name and the slot to run. The loop turns
    // every row into a 160 by 50 button, and a stretch after the buttons keeps them packed to the
    // left.
    const Command commands[] = {
        {":/rc/svgs/xinjian.svg", QStringLiteral("新建"), "build", &ZovStartPage::onBuild},
        {":/rc/svgs/dakai.svg", QStringLiteral("打开"), "open", &ZovStartPage::onOpen},
        {":/rc/svgs/hehua.svg", QStringLiteral("合画"), "team", &ZovStartPage::onTeam},
        {":/rc/svgs/yuncaogao.svg", QStringLiteral("云草稿"), "cloud", &ZovStartPage::onCloud},
    };
    for (const Command& c : commands) {
        auto* button = new QPushButton(QIcon(QString::fromLatin1(c.icon)), c.text);
        button->setObjectName(QString::fromLatin1(c.name));
        button->setFixedSize(160, 50);
        button->setIconSize(QSize(32, 32));
        connect(button, &QPushButton::clicked, this, c.slot);
        buttons->addWidget(button);
    }
    buttons->addStretch();

    auto* recent = new QLabel(QStringLiteral("最近使用的文件"));
    recent->setObjectName(QStringLiteral("lb-15-4-3"));
    layout->addWidget(recent);
    layout->addSpacing(13);
    recentLayout_ = new FlowLayout(-1, 13, 13);
    layout->addLayout(recentLayout_);
    layout->addSpacing(60);
    banners_ = new UIBanners;
    layout->addWidget(banners_);
    layout->addStretch(1);

    connect(&Setting::instance()->menu, &setting::Menu::refreshRecentOpens, this,
            &ZovStartPage::refreshRecentOpens);
    // The page is filled once here so that tiles show before any change signal arrives.
    refreshRecentOpens();
}

void ZovStartPage::onBuild() {
    UIImageDialog dialog;
    dialog.buildNewDraft();
}

void ZovStartPage::onOpen() {
    Q_EMIT openRequested();
}

void ZovStartPage::onTeam() {
    Q_EMIT teamRequested();
}

void ZovStartPage::onCloud() {
    Q_EMIT cloudRequested();
}

void ZovStartPage::refreshRecentOpens() {
    for (UIRecentOpenButton* tile : recentButtons_) {
        recentLayout_->removeWidget(tile);
        // The list changes when a tile's own click opens its work: the tile
        // is still in its release handler then.
        tile->hide();
        tile->deleteLater();
    }
    recentButtons_.clear();
    const QList<setting::RecentOpen>& entries = Setting::instance()->menu.recentOpens;
    // With more entries than kMaxTiles, only the first kMaxTiles get tiles. With an empty list,
    // the flow is left empty.
    const int count = std::min<int>(entries.size(), start_page_rules::kMaxTiles);
    for (int i = 0; i < count; ++i) {
        const setting::RecentOpen& e = entries.at(i);
        auto* tile = new UIRecentOpenButton(e.path, e.time, e.isDraft);
        connect(tile, &UIRecentOpenButton::openRequested, this, &ZovStartPage::onTileOpen);
        recentButtons_.append(tile);
        recentLayout_->addWidget(tile);
    }
}

void ZovStartPage::onTileOpen(const QString& path, bool isDraft) {
    if (isDraft) {
        // findDraft is looked up at click time, not when the tile is made.
        Q_EMIT recoverDraftRequested(EngineRuntime::instance()->findDraft(path));
    } else {
        Q_EMIT openFileRequested(path);
    }
}
