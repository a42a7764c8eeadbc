/*
 * The cloud drafts window. It fetches the user's drafts and shows each one as a CloudDraft card in
 * a flow layout. It switches between normal mode (upload, manage) and manage mode (select all,
 * cancel, delete) by showing one group of buttons and hiding the other. Downloading writes the
 * fetched bytes to a chosen .zov file. Uploading is a five-step WaitingDialog chain, and the steps
 * pass data as dynamic properties on that dialog. Asynchronous replies reach the dialog through
 * QPointer guards, because it lives on the stack only until exec returns.
 */
#include "ui/dialogs/cloud/cloud_drafts_dialog.h"

#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include "engine/history/document_draft_matcher.h"
#include "engine/history/draft_data.h"
#include "engine/history/draft_package.h"
#include "engine/protobuf/ExportDraftInfoModel.pb.h"
#include "foundation/file_utils.h"
#include "foundation/setting.h"
#include "foundation/text_utils.h"
#include "online/object_uploader.h"
#include "online/zov_api.h"
#include "ui/dialogs/cloud/cloud_draft.h"
#include "ui/kit/custom_widget.h"
#include "ui/kit/file_chooser.h"
#include "ui/kit/flow_layout.h"
#include "ui/kit/waiting_dialog.h"
#include "ui/kit/zov_message_box.h"

namespace {

// A modal notice with one button; it returns once dismissed.
void notice(const QString& text, const QString& title = QStringLiteral("提示")) {
    ZovMessageBox box(text, title, false);
    box.exec();
}

// True only when the two-button box is accepted.
bool ask(const QString& text, const QString& title) {
    ZovMessageBox box(text, title, true);
    return box.exec() == QDialog::Accepted;
}

// A missing status reads 0 and counts as a failure, as does ok being false.
bool succeeded(bool ok, const QJsonObject& reply) {
    return ok && reply.value(QStringLiteral("status")).toInt() == 1;
}

// Nothing is shown when the reply has no msg, as with an empty reply after a network failure.
void showMsg(const QJsonObject& reply) {
    const QString msg = reply.value(QStringLiteral("msg")).toString();
    if (!msg.isEmpty())
        notice(msg);
}

// The object name picks the button's style from the dialog's style sheet, and the height is always
// 40.
QPushButton* bigButton(const QString& text, const char* name, int width) {
    auto* b = new QPushButton(text);
    b->setObjectName(QString::fromLatin1(name));
    b->setFixedSize(width, 40);
    return b;
}

// Sends an imported package into a scratch folder instead of the draft
// store, for as long as it is installed.
class ScratchMatcher : public DocumentDraftMatcher {
public:
    // Installs itself at once and reinstalls the previous matcher when destroyed. Its lifetime
    // must therefore be a tight scope, and nested instances must end in reverse order.
    explicit ScratchMatcher(QString folder)
        : folder_(std::move(folder)), previous_(DocumentDraftMatcher::instance()) {
        DocumentDraftMatcher::install(this);
    }
    ~ScratchMatcher() override { DocumentDraftMatcher::install(previous_); }
    // Both arguments are ignored, so every imported file goes to folder_.
    QString matchDraftForFile(const QString&, const QString&) override { return folder_; }

private:
    QString folder_;
    DocumentDraftMatcher* previous_;
};

}  // namespace

CloudDraftsDialog::CloudDraftsDialog(QWidget* parent) : FramelessDialog(parent) {
    setTitleBar(QString(), false, true);
    setWindowTitle(QStringLiteral("云端草稿"));
    setStyleSheet(QStringLiteral(
        "#central-widget{background:#F9F9F9;}"
        "#drafts-area{background:transparent;}"
        "QCheckBox{font-size:12px;font-family:SimSun;font-weight:400;color:#666666;}"
        "QPushButton#blue-big-btn{border:none;background:#377BF6;border-radius:6px;"
        "font-size:15px;font-family:'Microsoft YaHei';font-weight:400;color:#F5F5F5;}"
        "QPushButton#gray-big-btn{border:none;background:#E5E5E5;border-radius:6px;"
        "font-size:15px;font-family:'Microsoft YaHei';font-weight:400;color:#333333;}"));
    // With no primary screen the smaller size is used. The 1400 threshold applies to the available
    // width, not the full screen width.
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen && screen->availableGeometry().width() >= 1400)
        setFixedSize(1120, 880);
    else
        setFixedSize(820, 620);

    auto* column = new QVBoxLayout();
    column->setContentsMargins(30, 0, 30, 20);
    column->setSpacing(20);
    auto* row = new QHBoxLayout();
    title_ = new QLabel(QStringLiteral("我的草稿"));
    title_->setObjectName(QStringLiteral("lb-20-4-2"));
    row->addWidget(title_);
    row->addStretch();
    checkAll_ = new QCheckBox(QStringLiteral("全选"));
    checkAll_->setObjectName(QStringLiteral("cloud-check-all"));
    row->addWidget(checkAll_);
    row->addSpacing(20);
    QPushButton* upload = bigButton(QStringLiteral("上传云端"), "blue-big-btn", 100);
    QPushButton* cancel = bigButton(QStringLiteral("取消"), "gray-big-btn", 80);
    QPushButton* manage = bigButton(QStringLiteral("管理"), "gray-big-btn", 80);
    QPushButton* remove = bigButton(QStringLiteral("删除"), "gray-big-btn", 80);
    upload->setProperty("role", QStringLiteral("upload"));
    cancel->setProperty("role", QStringLiteral("cancel"));
    manage->setProperty("role", QStringLiteral("manage"));
    remove->setProperty("role", QStringLiteral("delete"));
    row->addWidget(upload);
    row->addWidget(cancel);
    row->addSpacing(15);
    row->addWidget(manage);
    row->addWidget(remove);
    column->addLayout(row);
    // The two groups are never shown together; onDraftClicked reads checkAll_'s visibility as
    // manage mode.
    normalWidgets_ = {upload, manage};
    manageWidgets_ = {checkAll_, cancel, remove};

    connect(upload, &QPushButton::clicked, this, &CloudDraftsDialog::onUpolad);
    connect(manage, &QPushButton::clicked, this, &CloudDraftsDialog::onMgr);
    connect(checkAll_, &QCheckBox::clicked, this, &CloudDraftsDialog::onCheckAll);
    connect(cancel, &QPushButton::clicked, this, &CloudDraftsDialog::onCancelMgr);
    connect(remove, &QPushButton::clicked, this, &CloudDraftsDialog::onRemove);
    // Starts in normal mode. No cards exist yet, so this call only sets the buttons.
    onCancelMgr();

    auto* scroll = new QScrollArea();
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* area = new CustomWidget();
    area->setObjectName(QStringLiteral("drafts-area"));
    grid_ = new FlowLayout(area, 0, 15, 20);
    scroll->setWidget(area);
    column->addWidget(scroll, 1);
    addContentLayout(column);

    // The cards arrive asynchronously, and the title shows no count until fillCards runs.
    requestData();
}

CloudDraftsDialog::~CloudDraftsDialog() {
    // Removes a scratch folder that onUpolad did not already remove.
    if (!scratch_.isEmpty())
        QDir(scratch_).removeRecursively();
}

void CloudDraftsDialog::requestData() {
    ZovNetCallBack cb;
    cb.handleNetError = false;
    cb.callback = [this](bool ok, const QJsonObject& reply) {
        // Any failure, including a network failure, ends with at most a msg notice, and the list
        // stays empty.
        if (succeeded(ok, reply))
            fillCards(reply);
        else
            showMsg(reply);
    };
    ZovApi::instanceFor(this)->getDrafts(cb);
}

void CloudDraftsDialog::fillCards(const QJsonObject& reply) {
    for (const QJsonValue& v : reply.value(QStringLiteral("data")).toArray()) {
        const QJsonObject o = v.toObject();
        const int id = o.value(QStringLiteral("id")).toInt();
        auto* card = new CloudDraft(id, o.value(QStringLiteral("name")).toString(),
                                    o.value(QStringLiteral("coverUrl")).toString(),
                                    o.value(QStringLiteral("updateTime")).toString());
        // The id is stored as a property so onRemove can collect the ids to delete.
        card->setProperty("id", id);
        grid_->addWidget(card);
        // fillCards only appends, so a refresh must call clearCards first, as uploadRefresh does.
        cards_.append(card);
        connect(card, &CloudDraft::clicked, this, &CloudDraftsDialog::onDraftClicked);
        connect(card, &CloudDraft::dload, this, &CloudDraftsDialog::onDload);
    }
    refreshTitle();
}

void CloudDraftsDialog::clearCards() {
    // Each card leaves the layout before it is deleted, so the layout keeps no dangling item.
    for (CloudDraft* card : qAsConst(cards_)) {
        grid_->removeWidget(card);
        delete card;
    }
    cards_.clear();
}

void CloudDraftsDialog::refreshTitle() {
    // For example, three cards give "我的草稿（3）".
    title_->setText(QStringLiteral("我的草稿（%1）").arg(cards_.size()));
}

void CloudDraftsDialog::onMgr() {
    for (QWidget* w : qAsConst(normalWidgets_))
        w->hide();
    for (QWidget* w : qAsConst(manageWidgets_))
        w->show();
}

void CloudDraftsDialog::onCancelMgr() {
    for (QWidget* w : qAsConst(normalWidgets_))
        w->show();
    for (QWidget* w : qAsConst(manageWidgets_))
        w->hide();
    for (CloudDraft* card : qAsConst(cards_))
        card->setSelected(false);
    // setChecked does not emit clicked, so onCheckAll does not run again here.
    checkAll_->setChecked(false);
}

void CloudDraftsDialog::onCheckAll(bool checked) {
    // Bound to clicked, which only a user's click emits.
    for (CloudDraft* card : qAsConst(cards_))
        card->setSelected(checked);
}

void CloudDraftsDialog::onDraftClicked(CloudDraft* card) {
    // Outside manage mode, a click on a card does nothing.
    if (!checkAll_->isVisible())
        return;
    card->setSelected(!card->isSelected());
}

void CloudDraftsDialog::onRemove() {
    QList<int> ids;
    // QPointer lets the reply skip cards deleted while the request is out, for instance by a
    // refresh.
    QList<QPointer<CloudDraft>> selected;
    for (CloudDraft* card : qAsConst(cards_)) {
        if (card->isSelected()) {
            ids.append(card->property("id").toInt());
            selected.append(card);
        }
    }
    if (ids.isEmpty()) {
        notice(QStringLiteral("您未选中草稿！"));
        return;
    }
    // Nothing is sent unless the question is accepted.
    if (!ask(QStringLiteral("确定要删除选中的草稿吗？"), QStringLiteral("提示")))
        return;
    ZovNetCallBack cb;
    cb.handleNetError = false;
    cb.callback = [this, selected](bool ok, const QJsonObject& reply) {
        // On failure every card stays in place, and the reply's msg, if any, is shown.
        if (!succeeded(ok, reply)) {
            showMsg(reply);
            return;
        }
        // The cards chosen when the question was answered, whichever are left.
        for (const QPointer<CloudDraft>& card : selected) {
            if (!card)
                continue;
            // The card leaves cards_ before it is deleted, so the list never holds a dangling
            // pointer.
            cards_.removeAll(card.data());
            grid_->removeWidget(card);
            delete card.data();
        }
        refreshTitle();
    };
    ZovApi::instanceFor(this)->delDrafts(ids, cb);
}

// Only fileUrl is used; the version id and the cover URL are ignored.
void CloudDraftsDialog::onDload(int, QString fileUrl, QString) {
    if (!ask(QStringLiteral("确定要下载此草稿吗？"), QStringLiteral("云端草稿")))
        return;
    const QString local = FileChooser::instance()->saveFileName(
        this, QStringLiteral("保存文件"), QString(), QStringLiteral("作品文件(*.zov)"));
    // Cancelling the save dialog ends the download before any request is sent.
    if (local.isEmpty())
        return;
    // The download starts from the busy dialog's go signal, and busy.exec() blocks until that
    // dialog closes.
    WaitingDialog busy(QStringLiteral("下载中..."), this, false, false);
    // busy is destroyed when exec returns, and the guard turns a late reply into a no-op.
    QPointer<WaitingDialog> guard(&busy);
    connect(&busy, &WaitingDialog::go, this, [this, guard, local, fileUrl] {
        guard->setProperty("local", local);
        ZovApi::instanceFor(this)->download(
            QUrl(fileUrl), [guard, local](bool ok, QNetworkReply* reply) {
                if (!guard)
                    return;
                if (!ok) {
                    guard->close();
                    // The number shown is the QNetworkReply error code, as an integer.
                    notice(QStringLiteral("下载失败！（neterror=%1）").arg(int(reply->error())));
                    return;
                }
                // Written aside and renamed: a failed write says so and leaves
                // any file of that name as it was.
                const QByteArray body = reply->readAll();
                QSaveFile out(local);
                if (!out.open(QIODevice::WriteOnly) || out.write(body) != body.size() ||
                    !out.commit()) {
                    guard->close();
                    notice(QStringLiteral("下载失败！"));
                    return;
                }
                guard->closeWithDone(500);
            });
    });
    busy.exec();
}

void CloudDraftsDialog::onUpolad() {
    // Users with a vipId below 1 are refused before any file is chosen.
    if (Setting::instance()->user.vipId < 1) {
        notice(QStringLiteral("云草稿暂时仅对会员开放，请下载墨图岛手机App开通会员！"));
        return;
    }
    const QString path = FileChooser::instance()->openFileName(
        this, QStringLiteral("选择文件"), QString(), QStringLiteral("作品文件(*.zov)"));
    if (path.isEmpty())
        return;
    WaitingDialog busy(QStringLiteral("上传中..."), this, true, true);
    // Each step's handler either calls finishStep with its own number or closes busy, so a failure
    // ends the chain at that step.
    busy.setSteps(5);
    // busy is captured by reference and stays valid only while exec runs. That is why the
    // asynchronous callbacks inside each step hold a QPointer instead.
    connect(&busy, &WaitingDialog::step1, this, [this, &busy] { uploadCredentials(&busy); });
    connect(&busy, &WaitingDialog::step2, this,
            [this, &busy, path] { uploadReadPackage(&busy, path); });
    connect(&busy, &WaitingDialog::step3, this,
            [this, &busy, path] { uploadTransfer(&busy, path); });
    connect(&busy, &WaitingDialog::step4, this,
            [this, &busy, path] { uploadRegister(&busy, path); });
    connect(&busy, &WaitingDialog::step5, this, [this, &busy] { uploadRefresh(&busy); });
    busy.exec();
    // The imported copy was only read: it goes once the upload is over.
    if (!scratch_.isEmpty()) {
        QDir(scratch_).removeRecursively();
        scratch_.clear();
    }
}

void CloudDraftsDialog::uploadCredentials(WaitingDialog* busy) {
    QPointer<WaitingDialog> guard(busy);
    ZovNetCallBack cb;
    cb.handleNetError = false;
    // The ok flag is ignored; only whether the reply yields complete credentials decides the step.
    cb.callback = [guard](bool, const QJsonObject& reply) {
        if (!guard)
            return;
        const StoreCredentials credentials = StoreCredentials::fromReply(reply);
        if (!credentials.isComplete()) {
            guard->closeWithText(QStringLiteral("上传失败！"), 500);
            return;
        }
        // Stored on the dialog so that uploadTransfer can fetch them with StoreCredentials::of.
        credentials.attachTo(guard);
        guard->setText(QStringLiteral("上传中(2%)..."));
        guard->finishStep(1);
    };
    ZovApi::instanceFor(this)->getStsAccess(cb);
    // Set after the request is sent; the callback later replaces it with 2%.
    busy->setText(QStringLiteral("上传中(1%)..."));
}

void CloudDraftsDialog::uploadReadPackage(WaitingDialog* busy, const QString& packagePath) {
    // Imported into a scratch folder of its own (never into the draft store,
    // where it could meet a draft of the same document) and only read.
    scratch_ = QDir(exportDraftTempDir()).filePath(QStringLiteral("cloud-") + newUuid());
    std::vector<std::unique_ptr<DraftData>> drafts;
    {
        // The inner scope uninstalls the matcher as soon as the import returns, so no later import
        // is redirected.
        ScratchMatcher matcher(scratch_);
        QString error;
        drafts = importPackageSimple(packagePath, scratch_ + QStringLiteral("-zip"), error);
    }
    // An empty result means the package could not be read, and the chain stops here.
    if (drafts.empty()) {
        busy->close();
        notice(QStringLiteral("读取作品文件失败！"));
        return;
    }
    const DraftData& draft = *drafts.front();
    // The first draft's folder name, with its dashes removed, becomes the remote name: "ab-12-cd"
    // gives "ab12cd". An empty result gets a new uuid instead.
    QString guid = draft.folderName().remove(QLatin1Char('-'));
    if (guid.isEmpty())
        guid = newUuid();
    // Remote paths are "draft/", then the yyyy/MM/dd/ folders, then the guid, ending in .jpg for
    // the cover and .zov for the package. Both files therefore share one stem.
    const QString date = QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd/"));
    busy->setProperty("localCoverPath", draft.coverPath(false));
    busy->setProperty("coverPath", QStringLiteral("draft/") + date + guid + QStringLiteral(".jpg"));
    busy->setProperty("path", QStringLiteral("draft/") + date + guid + QStringLiteral(".zov"));
    busy->setProperty("guid", guid);
    // The cover size comes from the package's draft info and is sent to the service in step 4.
    busy->setProperty("coverW", int(draft.info()->coverwidth()));
    busy->setProperty("coverH", int(draft.info()->coverheight()));
    busy->setText(QStringLiteral("上传中(5%)..."));
    busy->finishStep(2);
}

void CloudDraftsDialog::uploadTransfer(WaitingDialog* busy, const QString& packagePath) {
    // The credentials attached in step 1 build the uploader, and the cover is queued before the
    // package.
    ObjectStoreUploader* uploader = StoreCredentials::of(busy).newUploader();
    uploader->addFile(busy->property("localCoverPath").toString(),
                      busy->property("coverPath").toString());
    uploader->addFile(packagePath, busy->property("path").toString());
    QPointer<WaitingDialog> guard(busy);
    connect(
        uploader, &ObjectUploader::uploadOver, busy,
        [guard](int succeeded, int) {
            if (!guard)
                return;
            // Two files were queued, so only a count of 2 passes; if just the cover or just the
            // package succeeded, the step fails.
            if (succeeded > 1) {
                guard->setText(QStringLiteral("上传中(95%)..."));
                guard->finishStep(3);
            } else {
                guard->close();
                notice(QStringLiteral("上传作品文件失败！"));
            }
        },
        Qt::QueuedConnection);
    // Both handlers are queued connections. The uploader is removed through deleteLater once
    // uploadOver has been delivered, whether the upload succeeded or not.
    connect(uploader, &ObjectUploader::uploadOver, uploader, &QObject::deleteLater,
            Qt::QueuedConnection);
    uploader->startUpload();
}

void CloudDraftsDialog::uploadRegister(WaitingDialog* busy, const QString& packagePath) {
    QPointer<WaitingDialog> guard(busy);
    ZovNetCallBack cb;
    cb.handleNetError = false;
    cb.callback = [guard](bool ok, const QJsonObject& reply) {
        if (!guard)
            return;
        if (succeeded(ok, reply)) {
            guard->setText(QStringLiteral("上传中(98%)..."));
            guard->finishStep(4);
            return;
        }
        guard->close();
        showMsg(reply);
    };
    // The remote name is the file name with ".zov" taken out, so "sketch.zov" gives "sketch".
    const QString name = QFileInfo(packagePath).fileName().remove(QStringLiteral(".zov"));
    // Every path and size here comes from the properties that step 2 set on busy.
    ZovApi::instanceFor(this)->syncDraft(
        busy->property("guid").toString(), name, busy->property("path").toString(),
        busy->property("coverPath").toString(), busy->property("coverW").toInt(),
        busy->property("coverH").toInt(), cb);
}

void CloudDraftsDialog::uploadRefresh(WaitingDialog* busy) {
    QPointer<WaitingDialog> guard(busy);
    ZovNetCallBack cb;
    cb.handleNetError = false;
    cb.callback = [this, guard](bool ok, const QJsonObject& reply) {
        if (!guard)
            return;
        // The chain ends here on success and failure alike; only the card list depends on the
        // reply.
        guard->finishStep(5);
        if (succeeded(ok, reply)) {
            // Every card is rebuilt from the reply, so any selection is lost.
            clearCards();
            fillCards(reply);
        } else {
            showMsg(reply);
        }
    };
    ZovApi::instanceFor(this)->getDrafts(cb);
}
