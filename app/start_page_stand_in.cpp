/*
 * Builds a plain start page with a heading, "新建" and "打开" buttons that call the ZovWorkArea
 * singleton, and a recent list that refresh() rebuilds from the settings' recentOpens. refresh()
 * runs once at construction and again each time the settings menu emits refreshRecentOpens, so the
 * list follows every change of the recent entries. Each entry becomes a button that opens its file
 * or recovers its draft.
 */
#include "app/start_page_stand_in.h"

#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/zov_work_area.h"
#include "engine/api/engine_runtime.h"
#include "foundation/setting.h"
#include "ui/kit/ui.h"

StartPageStandIn::StartPageStandIn(QWidget* parent) : CustomWidget(parent) {
    setObjectName(QStringLiteral("start-page"));
    setStyleSheet(QStringLiteral(
        "#start-page{background:#E6E6E6;}"
        "QPushButton#start-new,QPushButton#start-open{background:#2E6BE6;color:#ffffff;"
        "border:none;border-radius:4px;font-size:14px;}"
        "QPushButton#recent-item{background:#FFFFFF;border:none;color:#222222;"
        "text-align:left;font-size:13px;padding:2px 4px;}"
        "QPushButton#recent-item:hover{background:#F5F5F5;}"));
    QVBoxLayout* outer = UI::createVLayout(60, 60, 60, 60, 12, this);
    auto* heading = new QLabel(QStringLiteral("开始"));
    heading->setObjectName(QStringLiteral("lb-18-7-2"));
    outer->addWidget(heading);
    QHBoxLayout* buttons = UI::createHLayoutUniform(0, 12, nullptr);
    auto* newButton = new QPushButton(QStringLiteral("新建"));
    newButton->setObjectName(QStringLiteral("start-new"));
    auto* openButton = new QPushButton(QStringLiteral("打开"));
    openButton->setObjectName(QStringLiteral("start-open"));
    for (QPushButton* b : {newButton, openButton}) {
        b->setFixedSize(100, 32);
        b->setFocusPolicy(Qt::NoFocus);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    outer->addLayout(buttons);
    auto* recentHeading = new QLabel(QStringLiteral("最近打开"));
    recentHeading->setObjectName(QStringLiteral("lb-14-7-2"));
    outer->addSpacing(12);
    outer->addWidget(recentHeading);
    // recentList_ must exist before the refresh() call at the end of the constructor, which fills
    // it.
    recentList_ = UI::createVLayoutUniform(0, 2, nullptr);
    outer->addLayout(recentList_);
    outer->addStretch(1);

    connect(newButton, &QPushButton::clicked, this,
            [] { ZovWorkArea::instance()->requestNewWork(); });
    connect(openButton, &QPushButton::clicked, this, [] { ZovWorkArea::instance()->open(); });
    // Keeps the list in step with the settings: any change of the recent entries rebuilds it.
    connect(&Setting::instance()->menu, &setting::Menu::refreshRecentOpens, this,
            &StartPageStandIn::refresh);
    refresh();
}

void StartPageStandIn::refresh() {
    // takeAt(0) returns null once the layout is empty, which ends the loop. Each taken item's
    // widget is deleted, then the item itself, so the old buttons and their connections go away.
    while (QLayoutItem* item = recentList_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    int shown = 0;
    for (const setting::RecentOpen& entry : Setting::instance()->menu.recentOpens) {
        // At most ten entries: the eleventh raises shown to 11 and stops the loop.
        if (++shown > 10) {
            break;
        }
        // A draft shows its label plus the first 8 characters of its path, and a file shows only
        // its file name. The full path goes into the tooltip.
        const QString text = entry.isDraft
                                 ? QStringLiteral("未保存的草稿 %1").arg(entry.path.left(8))
                                 : QFileInfo(entry.path).fileName();
        auto* item = new QPushButton(text);
        item->setObjectName(QStringLiteral("recent-item"));
        item->setToolTip(entry.path);
        item->setFocusPolicy(Qt::NoFocus);
        item->setFixedSize(400, 24);
        recentList_->addWidget(item);
        // Copied out of the entry, which refers into the settings list, so the closure keeps valid
        // values after that list changes.
        const QString path = entry.path;
        const bool isDraft = entry.isDraft;
        // Queued: opening rebuilds this list, button included.
        connect(
            item, &QPushButton::clicked, this,
            [path, isDraft] {
                ZovWorkArea* area = ZovWorkArea::instance();
                if (isDraft) {
                    // A draft is looked up by its path in the engine runtime and recovered; any
                    // other entry is opened as a file.
                    area->recoverDraft(EngineRuntime::instance()->findDraft(path));
                } else {
                    area->openFile(path);
                }
            },
            Qt::QueuedConnection);
    }
}
