/*
 * Backs one frameless dialog class that builds any of several modal pages on demand. Each execAs
 * method sets the title, adds its content and buttons, then runs exec and returns its result. The
 * create form checks its input through team_rules, stores the notice in the team settings, sends
 * createRoom and hands the reply to room_entry. The report page collects a reason, a description
 * and optional pictures, then drives a three-step busy box: credentials, picture upload, report.
 * The credentials travel from the first step to the second attached to the busy box, and the
 * object keys go from the second to the third in reportKeys_.
 */
#include "ui/dialogs/team/team_dialog.h"

#include <QComboBox>
#include <QDate>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTextEdit>
#include <QVBoxLayout>

#include "engine/api/engine_runtime.h"
#include "foundation/setting.h"
#include "foundation/text_utils.h"
#include "online/object_uploader.h"
#include "online/zov_api.h"
#include "ui/dialogs/team/room_entry.h"
#include "ui/dialogs/team/team_rules.h"
#include "ui/kit/flow_layout.h"
#include "ui/kit/image_selector.h"
#include "ui/kit/image_widget.h"
#include "ui/kit/ui.h"
#include "ui/kit/waiting_dialog.h"
#include "ui/kit/zov_message_box.h"

namespace {

// Set on the whole dialog; its selectors key on the object names given to the widgets below, such
// as tip-text.
const char* const kStyle =
    "QLabel#tip-text, QRadioButton { background: transparent; font: 400 14px \"Microsoft YaHei\";"
    " color: #222222; }"
    "QRadioButton::indicator { width: 12px; height: 12px; border: 1px solid #C5C6C7;"
    " border-radius: 7px; background: white; }"
    "QRadioButton::indicator:checked { width: 6px; height: 6px; border: 4px solid #377BF6; }"
    "QLineEdit { background: white; border: 1px solid #C5C6C7; border-radius: 4px;"
    " padding: 0px 10px; font: 400 14px \"Microsoft YaHei\"; color: #222222; }"
    "QTextEdit { background: white; border: 1px solid #C5C6C7; border-radius: 4px;"
    " padding: 4px 10px; font: 400 14px \"Microsoft YaHei\"; color: #222222; }";

// Modal: it blocks until the painter dismisses it, so the code after a call runs only once the box
// is gone.
void notice(const QString& text, const QString& title) {
    ZovMessageBox box(text, title, false);
    box.exec();
}

// Keeps a field to digits: any other text is replaced at once by the last
// text it accepted.
void keepDigits(QLineEdit* edit) {
    // Each guarded edit keeps its own last accepted text in a dynamic property, starting empty.
    edit->setProperty("lastAccepted", QString());
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit](const QString& text) {
        const QString last = edit->property("lastAccepted").toString();
        const QString kept = team_rules::filterDigits(text, last);
        // setText emits textChanged again with the kept text, and that second pass goes through
        // this same check.
        if (kept != text) {
            edit->setText(kept);
        } else {
            edit->setProperty("lastAccepted", text);
        }
    });
}

// The row starts with a stretch, and callers add their widgets and then a closing stretch, which
// centres the widgets between them.
QHBoxLayout* centredRow(int spacing) {
    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    row->addStretch();
    return row;
}

}  // namespace

// Opened over the lobby too: raising the main window on activation would
// bury the lobby under it while the dialog is open.
TeamDialog::TeamDialog(QWidget* parent) : FramelessDialog(false, parent) {
    setStyleSheet(QString::fromLatin1(kStyle));
}

// Returned as QWidget; the pages that need QLabel calls cast it back.
QWidget* TeamDialog::tipText(const QString& text, bool rich) {
    auto* label = new QLabel(text);
    label->setObjectName(QStringLiteral("tip-text"));
    // Rich only where this dialog wrote the markup and escaped what it holds
    // of a peer's text.
    label->setTextFormat(rich ? Qt::RichText : Qt::PlainText);
    return label;
}

int TeamDialog::execAsVipOnly() {
    setTitleBar(QStringLiteral("合画"), false, true);
    auto* column = new QVBoxLayout();
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* picture = new ImageWidget(QStringLiteral(":/rc/imgs/teamvip.png"));
    picture->setObjectName(QStringLiteral("vip-picture"));
    picture->setFixedSize(84, 85);
    column->addWidget(picture, 0, Qt::AlignHCenter);
    column->addWidget(
        tipText(QStringLiteral("合画暂时仅对会员开放，请下载墨图岛手机App开通会员！")), 0,
        Qt::AlignHCenter);
    addContentLayout(column);
    setButtons(QStringLiteral("知道了"), QString(), false, false);
    okButton()->setFixedSize(80, 26);
    return exec();
}

int TeamDialog::execAsRoomNotice(const QString& text) {
    setTitleBar(QStringLiteral("房主公告"), false, true);
    // The markup comes from noticeHtml, built from the owner's text, which is why this label alone
    // is made rich.
    auto* label = static_cast<QLabel*>(tipText(team_rules::noticeHtml(text), true));
    label->setObjectName(QStringLiteral("tip-text"));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The 500 width plus the 40 left margin fits inside the 528 wide scroll area, so no horizontal
    // bar is needed.
    label->setFixedWidth(500);
    label->setContentsMargins(40, 0, 0, 0);
    // Links in a notice are shown, never followed.
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setOpenExternalLinks(false);
    auto* scroll = new QScrollArea();
    scroll->setObjectName(QStringLiteral("notice-scroll"));
    scroll->setFixedSize(528, 350);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(label);
    auto* row = centredRow(0);
    row->addWidget(scroll);
    row->addStretch();
    addContentLayout(row);
    setButtons(QStringLiteral("确定"), QString(), false, false);
    return exec();
}

int TeamDialog::execAsRoomPassword(QString* password) {
    setTitleBar(QStringLiteral("合画"), false, true);
    auto* row = centredRow(10);
    row->addWidget(tipText(QStringLiteral("房间密码")));
    auto* edit = new QLineEdit();
    edit->setObjectName(QStringLiteral("room-pwd"));
    edit->setFixedSize(360, 26);
    edit->setPlaceholderText(QStringLiteral("仅能输入数字"));
    keepDigits(edit);
    row->addWidget(edit);
    row->addStretch();
    addContentLayout(row);
    setButtons(QStringLiteral("确定"), QStringLiteral("取消"), true, false);
    // An empty field keeps the dialog open; the password is written only through a non-null
    // pointer, and only then is the dialog accepted.
    connect(okButton(), &QPushButton::clicked, this, [this, edit, password] {
        if (edit->text().isEmpty()) {
            return;
        }
        if (password) {
            *password = edit->text();
        }
        accept();
    });
    setIgnoreKeys(false, true);
    edit->setFocus();
    return exec();
}

int TeamDialog::execAsCreateRoom() {
    setTitleBar(QStringLiteral("创建房间"), false, true);
    auto* column = new QVBoxLayout();
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(9);

    auto* nameRow = centredRow(9);
    nameRow->addWidget(tipText(QStringLiteral("房间名称：")));
    auto* name = new QLineEdit();
    name->setObjectName(QStringLiteral("room-name"));
    name->setFixedSize(330, 32);
    name->setPlaceholderText(QStringLiteral("最多20个字"));
    nameRow->addWidget(name);
    nameRow->addStretch();
    column->addLayout(nameRow);

    auto* limitRow = centredRow(9);
    limitRow->addWidget(tipText(QStringLiteral("房间人数：")));
    userLimitBox = new QComboBox();
    userLimitBox->setObjectName(QStringLiteral("user-limit"));
    userLimitBox->setFixedSize(330, 32);
    userLimitBox->setView(new QListView());
    // Each item carries its count as data, from 2 to 8; for example "5人" carries 5, which is what
    // createRoom sends.
    for (int n = 2; n <= 8; ++n) {
        userLimitBox->addItem(QStringLiteral("%1人").arg(n), n);
    }
    // Seven items give index 6, so the form starts at 8 people.
    userLimitBox->setCurrentIndex(userLimitBox->count() - 1);
    limitRow->addWidget(userLimitBox);
    limitRow->addStretch();
    column->addLayout(limitRow);

    auto* noticeRow = centredRow(9);
    noticeRow->addWidget(tipText(QStringLiteral("房主公告：")), 0, Qt::AlignTop);
    auto* noticeEdit = new QTextEdit();
    noticeEdit->setObjectName(QStringLiteral("room-notice"));
    noticeEdit->setFixedSize(330, 300);
    noticeEdit->setPlaceholderText(QStringLiteral("最多300个字"));
    noticeEdit->setAcceptRichText(false);
    noticeRow->addWidget(noticeEdit);
    noticeRow->addStretch();
    column->addLayout(noticeRow);

    auto* typeRow = centredRow(9);
    typeRow->addWidget(tipText(QStringLiteral("房间类型：")));
    auto* strip = new QWidget();
    strip->setObjectName(QStringLiteral("room-type"));
    strip->setFixedSize(330, 32);
    auto* stripRow = new QHBoxLayout(strip);
    stripRow->setContentsMargins(0, 0, 0, 0);
    stripRow->setSpacing(0);
    auto* open = new QRadioButton(QStringLiteral("公开"));
    open->setObjectName(QStringLiteral("type-open"));
    open->setChecked(true);
    auto* locked = new QRadioButton(QStringLiteral("加密"));
    locked->setObjectName(QStringLiteral("type-locked"));
    stripRow->addWidget(open);
    stripRow->addSpacing(20);
    stripRow->addWidget(locked);
    stripRow->addStretch();
    QWidget* pwdLabel = tipText(QStringLiteral("设置密码："));
    pwdLabel->setObjectName(QStringLiteral("tip-text"));
    auto* pwd = new QLineEdit();
    pwd->setObjectName(QStringLiteral("create-pwd"));
    pwd->setFixedSize(120, 32);
    pwd->setPlaceholderText(QStringLiteral("仅能输入数字"));
    keepDigits(pwd);
    stripRow->addWidget(pwdLabel);
    stripRow->addWidget(pwd);
    pwdLabel->hide();
    pwd->hide();
    // Turning the lock off also clears the password, so going back to locked starts from an empty
    // field.
    connect(locked, &QRadioButton::toggled, this, [pwdLabel, pwd](bool on) {
        pwdLabel->setVisible(on);
        pwd->setVisible(on);
        if (!on) {
            pwd->clear();
        }
    });
    typeRow->addWidget(strip);
    typeRow->addStretch();
    column->addLayout(typeRow);

    addContentLayout(column);
    setButtons(QStringLiteral("创建"), QStringLiteral("取消"), true, false);
    // Whether the room is locked is read at the time of the click, not when the form is built.
    connect(okButton(), &QPushButton::clicked, this, [this, name, noticeEdit, pwd, locked] {
        submitCreate(name, noticeEdit, pwd, locked->isChecked());
    });
    setIgnoreKeys(false, true);
    name->setFocus();
    return exec();
}

void TeamDialog::submitCreate(QLineEdit* name, QTextEdit* noticeEdit, QLineEdit* password,
                              bool encrypted) {
    const QString noticeText = noticeEdit->toPlainText();
    // An open room always sends an empty password, whatever the hidden field still holds.
    const QString pwd = encrypted ? password->text() : QString();
    const QString fault = team_rules::createRoomFault(name->text(), noticeText, encrypted, pwd);
    if (!fault.isEmpty()) {
        notice(fault, QStringLiteral("提示"));
        return;
    }
    // The notice is written before the request is sent; enterCreated does not write it.
    Setting::instance()->team.desc = noticeText;
    QPointer<QPushButton> create(okButton());
    // Disabled while the request is in flight so a second click cannot send a second create;
    // QPointer because the dialog may be gone when the reply comes.
    create->setEnabled(false);
    ZovNetCallBack cb;
    // A network failure must give the button back: the form stays usable and
    // the painter still gets the network notice.
    cb.handleNetError = true;
    cb.callback = [this, create](bool ok, const QJsonObject& reply) {
        if (create) {
            create->setEnabled(true);
        }
        // A network failure is marked by a netError key: the global network signal fires and the
        // form stays open.
        if (!ok && reply.contains(QStringLiteral("netError"))) {
            Q_EMIT Setting::instance()->runTime.netError();
            return;
        }
        QString refusal;
        // Success closes the form; a refusal with text is shown, and one with no text is dropped.
        if (room_entry::enterCreated(ok, reply, &refusal)) {
            close();
        } else if (!refusal.isEmpty()) {
            notice(refusal, QStringLiteral("提示"));
        }
    };
    ZovApi::instanceFor(this)->createRoom(name->text(), userLimitBox->currentData().toInt(), pwd,
                                          EngineRuntime::instance()->paintVersion(), noticeText,
                                          cb);
}

int TeamDialog::execQuestion(const QString& title, const QString& html, const QString& okText,
                             const QString& cancelText) {
    setTitleBar(title, false, true);
    // Rich text, because callers pass markup built by nickQuestionHtml.
    auto* label = static_cast<QLabel*>(tipText(html, true));
    label->setContentsMargins(26, 0, 20, 0);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    addContentWidget(label);
    setButtons(okText, cancelText, false, false);
    return exec();
}

int TeamDialog::execAsApplyControl(const QString& nick) {
    return execQuestion(QStringLiteral("控制"),
                        team_rules::nickQuestionHtml(QStringLiteral("申请控制 %1 的画板？"), nick),
                        QStringLiteral("确定"), QStringLiteral("取消"));
}

int TeamDialog::execAsReleaseControl(const QString& nick) {
    return execQuestion(QStringLiteral("控制"),
                        team_rules::nickQuestionHtml(QStringLiteral("停止控制 %1 的画板？"), nick),
                        QStringLiteral("确定"), QStringLiteral("取消"));
}

int TeamDialog::execAsControlRequest(const QString& nick) {
    return execQuestion(QStringLiteral("控制"),
                        team_rules::nickQuestionHtml(QStringLiteral("%1 申请控制你的画板"), nick),
                        QStringLiteral("同意"), QStringLiteral("拒绝"));
}

// Returns 1 for reconnect through accept, 0 for give up through reject, and 2 for keeping the work
// as a private draft.
int TeamDialog::buildDisconnectedPage() {
    setTitleBar(QStringLiteral("控制"), false, true);
    auto* label = static_cast<QLabel*>(tipText(QStringLiteral("网络出问题了，您已断开了链接...")));
    label->setContentsMargins(26, 0, 20, 0);
    addContentWidget(label);
    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 18, 24, 20);
    row->setSpacing(14);
    row->addStretch();
    const auto button = [this, row](const QString& text, const char* name, int width) {
        auto* b = new QPushButton(text, centralWidget());
        b->setObjectName(QLatin1String(name));
        b->setFixedSize(width, 26);
        b->setAutoDefault(false);
        row->addWidget(b);
        return b;
    };
    QPushButton* giveUp = button(QStringLiteral("放弃"), "cancel", 66);
    // Both buttons share the object name "cancel", so the role property is the only thing that
    // tells them apart.
    QPushButton* keep = button(QStringLiteral("保存为私人草稿"), "cancel", 150);
    // A second name for the tests and the modal answerer; the style keys on "cancel".
    keep->setProperty("role", QStringLiteral("save-draft"));
    QPushButton* reconnect = button(QStringLiteral("重连"), "ok", 66);
    connect(giveUp, &QPushButton::clicked, this, &QDialog::reject);
    connect(keep, &QPushButton::clicked, this, [this] { done(2); });
    connect(reconnect, &QPushButton::clicked, this, &QDialog::accept);
    contentLayout()->addLayout(row);
    reconnect->setFocus();
    return exec();
}

// Reporting oneself shows nothing; in every case the return is 0, since exec's result is dropped.
int TeamDialog::execAsTipoff(int roomId, int userId, const QString& nick) {
    Q_UNUSED(roomId);
    if (userId == Setting::instance()->user.id) {
        return 0;
    }
    setTitleBar(QStringLiteral("举报"), false, true);
    auto* column = new QVBoxLayout();
    column->setContentsMargins(22, 0, 22, 0);
    column->setSpacing(10);
    column->addWidget(tipText(QStringLiteral("您将要举报用户 %1").arg(nick)));

    auto* reasons = new QWidget();
    reasons->setObjectName(QStringLiteral("report-reasons"));
    auto* flow = new FlowLayout(reasons, 0, 14, -1);
    // The value sent is each pair's second member, not its position, so the list can be reordered
    // on screen without changing what is sent.
    const QList<QPair<QString, int>> kinds = {
        {QStringLiteral("有害信息（色情、暴力等）"), 1},
        {QStringLiteral("垃圾广告"), 2},
        {QStringLiteral("涉嫌侵权"), 3},
        {QStringLiteral("人身攻击"), 4},
        {QStringLiteral("诈骗信息"), 6},
        {QStringLiteral("违法信息"), 7},
        {QStringLiteral("其他"), 5},
    };
    for (const auto& kind : kinds) {
        auto* radio = new QRadioButton(kind.first, reasons);
        radio->setObjectName(QStringLiteral("report-reason"));
        radio->setProperty("value", kind.second);
        // Radios in the same parent are auto-exclusive, so reportType follows the one that is
        // checked; until any is picked it stays as it was, and submitReport treats 0 as none
        // picked.
        connect(radio, &QRadioButton::toggled, this, [this, radio](bool on) {
            if (on) {
                reportType = radio->property("value").toInt();
            }
        });
        flow->addWidget(radio);
    }
    column->addWidget(reasons);

    auto* descRow = new QHBoxLayout();
    descRow->setContentsMargins(0, 0, 0, 0);
    descRow->setSpacing(10);
    descRow->addWidget(tipText(QStringLiteral("详细描述")), 0, Qt::AlignTop);
    auto* descColumn = new QVBoxLayout();
    descColumn->setContentsMargins(0, 0, 0, 0);
    descColumn->setSpacing(10);
    auto* description = new QTextEdit();
    description->setObjectName(QStringLiteral("report-desc"));
    description->setFixedHeight(100);
    description->setPlaceholderText(QStringLiteral("最多500字"));
    description->setAcceptRichText(false);
    descColumn->addWidget(description);
    imageRow = new QHBoxLayout();
    imageRow->setContentsMargins(0, 0, 0, 0);
    imageRow->setSpacing(13);
    auto* hint = new QLabel(QStringLiteral("上传图片（可选）"));
    hint->setObjectName(QStringLiteral("lb-12-4-9"));
    imageRow->addWidget(hint, 1);
    descColumn->addLayout(imageRow);
    descRow->addLayout(descColumn, 1);
    column->addLayout(descRow);
    // This first call adds the first empty picture slot.
    refreshImgs();

    addContentLayout(column);
    setButtons(QStringLiteral("提交"), QString(), true, false);
    okButton()->setFixedSize(100, 26);
    connect(okButton(), &QPushButton::clicked, this,
            [this, userId, description] { submitReport(userId, description); });
    setIgnoreKeys(false, true);
    exec();
    return 0;
}

void TeamDialog::refreshImgs() {
    // Starts at the second-to-last slot, so the trailing slot is never removed, and walks
    // backwards so removeAt does not shift slots not yet visited; for example [a, empty, b, empty]
    // becomes [a, b, empty].
    for (int i = imageSelectors.size() - 2; i >= 0; --i) {
        ImageSelector* s = imageSelectors[i];
        if (s->imagePath().isEmpty()) {
            imageRow->removeWidget(s);
            imageSelectors.removeAt(i);
            s->hide();
            s->deleteLater();
        }
    }
    // A new empty slot is added only when there are none, or when the last slot holds a picture
    // and fewer than kMaxPictures exist; so once every allowed slot holds a picture, no empty slot
    // remains.
    if (imageSelectors.isEmpty() ||
        (!imageSelectors.last()->imagePath().isEmpty() && imageSelectors.size() < kMaxPictures)) {
        auto* s = new ImageSelector();
        imageRow->insertWidget(imageSelectors.size(), s);
        imageSelectors.append(s);
        // Every change of picture runs this again, which keeps exactly one trailing empty slot
        // while there is room.
        connect(s, &ImageSelector::imageChanged, this, &TeamDialog::refreshImgs);
    }
}

void TeamDialog::submitReport(int userId, QTextEdit* description) {
    const QString reason = description->toPlainText();
    if (reportType == 0) {
        notice(QStringLiteral("请选择举报类型！"), QStringLiteral("提示"));
        return;
    }
    if (reason.isEmpty()) {
        notice(QStringLiteral("请填写详细描述！"), QStringLiteral("提示"));
        return;
    }
    if (reason.size() > team_rules::kMaxReportText) {
        notice(QStringLiteral("详细描述最多500字！"), QStringLiteral("提示"));
        return;
    }
    // Cleared so that a second submit from the same dialog does not send the keys of an earlier
    // attempt.
    reportKeys_.clear();
    WaitingDialog busy(QStringLiteral("上传中..."), this, false, false);
    busy.setSteps(3);
    connect(&busy, &WaitingDialog::step1, this, [this, &busy] { requestCredentials(&busy); });
    connect(&busy, &WaitingDialog::step2, this, [this, &busy] { uploadPictures(&busy); });
    connect(&busy, &WaitingDialog::step3, this,
            [this, &busy, userId, reason] { sendReport(&busy, userId, reason); });
    // Blocks until one of the steps closes the busy box; the report dialog then closes whatever
    // the outcome.
    busy.exec();
    close();
}

void TeamDialog::requestCredentials(WaitingDialog* busy) {
    QPointer<WaitingDialog> guard(busy);
    ZovNetCallBack cb;
    // The busy box cannot be dismissed while its steps run: a network failure
    // ends the report here instead of leaving it waiting.
    cb.handleNetError = true;
    cb.callback = [guard](bool ok, const QJsonObject& reply) {
        if (!guard) {
            return;
        }
        // Completeness alone decides whether to go on; the network signal fires only when the
        // reply also carries a netError key.
        const StoreCredentials credentials = StoreCredentials::fromReply(reply);
        if (!credentials.isComplete()) {
            guard->close();
            if (!ok && reply.contains(QStringLiteral("netError"))) {
                Q_EMIT Setting::instance()->runTime.netError();
            }
            return;
        }
        // Stored on the busy box so that uploadPictures can read them back through
        // StoreCredentials::of.
        credentials.attachTo(guard);
        guard->finishStep(1);
    };
    ZovApi::instanceFor(this)->getStsAccess(cb);
}

void TeamDialog::uploadPictures(WaitingDialog* busy) {
    ObjectStoreUploader* uploader = StoreCredentials::of(busy).newUploader();
    for (ImageSelector* s : qAsConst(imageSelectors)) {
        if (s->imagePath().isEmpty()) {
            continue;
        }
        // Keys take the form pc/yyyy/MM/dd/ followed by a new uuid and .jpg, so each picture gets
        // its own key.
        const QString key = QStringLiteral("pc/") +
                            QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd/")) +
                            newUuid() + QStringLiteral(".jpg");
        uploader->addFile(s->imagePath(), key);
        reportKeys_.append(key);
    }
    QPointer<WaitingDialog> guard(busy);
    connect(
        uploader, &ObjectUploader::uploadOver, busy,
        [guard](int, int) {
            if (guard) {
                guard->finishStep(2);
            }
        },
        Qt::QueuedConnection);
    // Queued, so the uploader is deleted only after the emission that delivered uploadOver has
    // returned.
    connect(uploader, &ObjectUploader::uploadOver, uploader, &QObject::deleteLater,
            Qt::QueuedConnection);
    uploader->startUpload();
}

void TeamDialog::sendReport(WaitingDialog* busy, int userId, const QString& reason) {
    QPointer<WaitingDialog> guard(busy);
    ZovNetCallBack cb;
    cb.handleNetError = true;
    cb.callback = [guard](bool ok, const QJsonObject& reply) {
        if (!guard) {
            return;
        }
        guard->close();
        // Thanks only for a report the service took.
        if (ok && reply.value(QStringLiteral("status")).toInt() == 1) {
            notice(QStringLiteral("举报内容已提交，我们会尽快处理！"), QStringLiteral("提示"));
        } else {
            notice(QStringLiteral("提交失败！"), QStringLiteral("提示"));
        }
    };
    // reportKeys_ holds the keys filled in by the upload step, one for each picture added.
    ZovApi::instanceFor(this)->report(2, userId, reportType, reason, reportKeys_, cb);
}
