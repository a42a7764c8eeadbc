/*
 * Builds the title bar's account row and runs the program's sign-in flow. The constructor wires
 * the nick, VIP and arrow buttons to the settings' User object: userInfoChanged redraws the row
 * through onLoginChanged, and tokenInvalid calls askLoginIfNot. askLoginIfNot either refreshes the
 * stored user from the service or schedules runLoginPrompt, and the file-wide loginPromptPending
 * flag keeps that to one prompt across all instances. signOut saves the open work before logging
 * out and asking again.
 */
#include "app/ui_user_menu.h"

#include <QHBoxLayout>
#include <QJsonObject>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidgetAction>

#include "app/zov_menu_bar.h"
#include "app/zov_work_area.h"
#include "engine/api/work/engine_work.h"
#include "foundation/setting.h"
#include "online/zov_api.h"
#include "ui/dialogs/zov_login_dialog.h"
#include "ui/kit/custom_menu.h"
#include "ui/kit/ui.h"
#include "ui/kit/zov_message_box.h"

namespace {

// One prompt for the whole program, however many menus or requests ask.
bool loginPromptPending = false;

// Anything that is not a JSON number counts as 0. For example, an "id" sent as the string "7"
// gives 0, so such a reply is rejected.
int wholeNumber(const QJsonValue& v) {
    return v.isDouble() ? v.toInt() : 0;
}

}  // namespace

UIUserMenu::UIUserMenu(QWidget* parent) : CustomWidget(parent) {
    setObjectName(QStringLiteral("zov-user-menu"));
    QHBoxLayout* row = UI::createHLayoutUniform(0, 0, this);
    nickBtn = new QPushButton(QStringLiteral("登录"), this);
    nickBtn->setObjectName(QStringLiteral("user-nick"));
    nickBtn->setCursor(Qt::PointingHandCursor);
    nickBtn->setFocusPolicy(Qt::NoFocus);
    row->addWidget(nickBtn);
    vipBtn = new QPushButton(this);
    vipBtn->setObjectName(QStringLiteral("user-vip"));
    vipBtn->setFocusPolicy(Qt::NoFocus);
    row->addWidget(vipBtn);
    row->addSpacing(6);
    arrowBtn = new QPushButton(this);
    arrowBtn->setObjectName(QStringLiteral("user-arrow"));
    arrowBtn->setFixedSize(15, 20);
    arrowBtn->setIcon(QIcon(QStringLiteral(":/rc/svgs/jiantou.svg")));
    arrowBtn->setIconSize(QSize(10, 10));
    arrowBtn->setLayoutDirection(Qt::RightToLeft);
    arrowBtn->setFocusPolicy(Qt::NoFocus);
    row->addWidget(arrowBtn);
    row->addSpacing(10);
    CustomWidget* separator = CustomWidget::create();
    separator->setFixedSize(1, 19);
    separator->setStyleSheet(QStringLiteral("background:#D6D6D6;"));
    row->addWidget(separator);
    row->addSpacing(8);

    menu = new CustomMenu(2, arrowBtn);
    QWidgetAction* signOutRow =
        ZovMenuBar::addItem(menu, QStringLiteral("退出登录"), QString(), 0x20000);
    // With the menu set on the arrow, arrowBtn->click() from the nick and vipBtn's clicks both pop
    // it up.
    arrowBtn->setMenu(menu);
    // Queued, so signOut and its modal boxes run after the menu has finished handling the trigger.
    connect(signOutRow, &QAction::triggered, this, &UIUserMenu::signOut, Qt::QueuedConnection);

    // Signed out, the nick reads "登录": a click there asks for the sign-in
    // (or says that no service is configured) instead of opening a menu whose
    // only row would sign out nobody.
    connect(nickBtn, &QPushButton::clicked, this, [this] {
        // Signed in is judged by a nonzero user id, not by the token.
        if (Setting::instance()->user.id != 0) {
            arrowBtn->click();
        } else if (ZovApi::serviceBase().isEmpty()) {
            ZovMessageBox box(ZovApi::noServiceText(), QStringLiteral("提示"), false);
            box.exec();
        } else {
            askLoginIfNot();
        }
    });
    connect(vipBtn, &QPushButton::clicked, arrowBtn, &QPushButton::click);
    setting::User* user = &Setting::instance()->user;
    connect(user, &setting::User::userInfoChanged, this, &UIUserMenu::onLoginChanged);
    connect(user, &setting::User::tokenInvalid, this, &UIUserMenu::askLoginIfNot);
}

bool UIUserMenu::isLoginPromptPending() {
    return loginPromptPending;
}

bool UIUserMenu::askLoginIfNot() {
    setting::User& user = Setting::instance()->user;
    // With a token stored, no prompt is shown. The token is checked by fetching the person, and
    // the record is only overwritten when the reply carries a positive numeric id.
    if (!user.token.isEmpty()) {
        ZovNetCallBack cb;
        cb.callback = [](bool ok, const QJsonObject& reply) {
            if (!ok || !reply.contains(QStringLiteral("id")) ||
                wholeNumber(reply.value(QStringLiteral("id"))) <= 0) {
                return;
            }
            setting::User& u = Setting::instance()->user;
            u.nick = reply.value(QStringLiteral("nick")).toString();
            u.avatar = reply.value(QStringLiteral("avatar")).toString();
            u.id = wholeNumber(reply.value(QStringLiteral("id")));
            u.vipId = wholeNumber(reply.value(QStringLiteral("vipId")));
            u.vipLevel = wholeNumber(reply.value(QStringLiteral("vipLevel")));
            u.level = wholeNumber(reply.value(QStringLiteral("level")));
            // Emitted before the save, so onLoginChanged redraws the row from the fields just set.
            Q_EMIT u.userInfoChanged();
            u.save();
        };
        ZovApi::instanceFor(this)->getPerson(cb);
        // False even though the reply is still pending; a rejected reply changes nothing.
        return false;
    }
    if (loginPromptPending) {
        return true;
    }
    loginPromptPending = true;
    // Deferred by 50 ms, so the caller returns before the modal sign-in dialog runs. The flag
    // stays set until that dialog closes.
    QTimer::singleShot(50, this, &UIUserMenu::runLoginPrompt);
    return true;
}

void UIUserMenu::runLoginPrompt() {
    // A network failure while the prompt is up means the service could not be
    // reached: that must not end the program, which works offline.
    bool unreachable = false;
    // The lambda holds a reference to the local unreachable flag, so the connection must be cut at
    // the disconnect below, before this function returns.
    const QMetaObject::Connection watch =
        connect(&Setting::instance()->runTime, &setting::RunTime::netError,
                [&unreachable] { unreachable = true; });
    // Tracked because this widget may be deleted while the modal dialog runs.
    QPointer<UIUserMenu> self(this);
    {
        ZovLoginDialog dialog(nullptr);
        dialog.exec();
    }
    disconnect(watch);
    // Cleared before any early return, so a later askLoginIfNot can schedule a new prompt.
    loginPromptPending = false;
    if (!self) {
        return;
    }
    if (!Setting::instance()->user.token.isEmpty()) {
        return;
    }
    if (unreachable) {
        ZovMessageBox box(QStringLiteral("无法连接在线服务，当前为离线模式。"),
                          QStringLiteral("提示"), false);
        box.exec();
        return;
    }
    // The dialog closed with no token and no network error, so the program is asked to exit.
    Q_EMIT Setting::instance()->runTime.exitApp();
}

void UIUserMenu::onLoginChanged() {
    const setting::User& user = Setting::instance()->user;
    // User id 0 means signed out: only the nick button remains, reading "登录".
    if (user.id == 0) {
        nickBtn->setText(QStringLiteral("登录"));
        vipBtn->hide();
        arrowBtn->hide();
        return;
    }
    nickBtn->setText(user.nick);
    if (user.vipId <= 0) {
        vipBtn->hide();
    } else {
        // A vipId of 3 gets the wider 35-pixel badge, and any other positive vipId gets the
        // 25-pixel one.
        const bool yearly = user.vipId == 3;
        const int width = yearly ? 35 : 25;
        vipBtn->setIcon(QIcon(yearly ? QStringLiteral(":/rc/svgs/vipyear.svg")
                                     : QStringLiteral(":/rc/svgs/vip.svg")));
        vipBtn->setFixedSize(width, 25);
        vipBtn->setIconSize(QSize(width, 25));
        vipBtn->show();
    }
    arrowBtn->show();
    ZovNetCallBack cb;
    // Only a reply with "wallet" updates the record; a wallet without "isPhoneSeted" stores false.
    cb.callback = [](bool ok, const QJsonObject& reply) {
        if (!ok || !reply.contains(QStringLiteral("wallet"))) {
            return;
        }
        setting::User& u = Setting::instance()->user;
        u.isPhoneSeted = reply.value(QStringLiteral("wallet"))
                             .toObject()
                             .value(QStringLiteral("isPhoneSeted"))
                             .toBool(false);
        u.save();
    };
    ZovApi::instanceFor(this)->getUserBalance(cb);
}

void UIUserMenu::signOut() {
    if (Setting::instance()->team.inTeamMode) {
        ZovMessageBox box(QStringLiteral("请先退出合画房间！"), QStringLiteral("合画"), false);
        box.exec();
        return;
    }
    ZovWorkArea* area = ZovWorkArea::instance();
    // Only a never-saved work asks first; saveCurrent below runs for any open work.
    if (area->isCurrentWorkNew()) {
        ZovMessageBox box(QStringLiteral("请先保存当前草稿再退出登录!"), QStringLiteral("提示"),
                          true);
        if (box.exec() != QDialog::Accepted) {
            return;
        }
    }
    area->saveCurrent();
    if (area->currentTab()) {
        EngineWork* work = area->currentWork();
        // If the work is still modified after the save, the save did not finish, so the user stays
        // signed in.
        if (work && work->isModified()) {
            return;
        }
    }
    Setting::instance()->user.logout();
    // askLoginIfNot prompts for sign-in again unless a token is still stored, in which case it
    // refreshes the record instead.
    askLoginIfNot();
}
