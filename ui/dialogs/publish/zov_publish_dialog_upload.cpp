// The working half of the publish dialog: the publish files written by the
// engine, the cover or video preview, and the three publish steps
// (credentials, upload, record).
#include <QDate>
#include <QDateTimeEdit>
#include <QJsonObject>
#include <QPushButton>
#include <QThreadPool>
#include <QTimer>

#include "engine/api/play_video.h"
#include "engine/api/work/engine_work.h"
#include "engine/history/frame_list_model.h"
#include "foundation/setting.h"
#include "online/object_uploader.h"
#include "online/zov_api.h"
#include "ui/dialogs/publish/preview_target.h"
#include "ui/dialogs/publish/publish_rules.h"
#include "ui/dialogs/publish/publish_widgets.h"
#include "ui/dialogs/publish/zov_publish_dialog.h"
#include "ui/dialogs/work_host.h"
#include "ui/kit/image_widget.h"
#include "ui/kit/waiting_dialog.h"
#include "ui/kit/zov_message_box.h"

namespace {

// How often the preparation looks whether a video export has ended.
constexpr int kExportPollMs = 100;

void notice(const QString& text) {
    ZovMessageBox box(text, QStringLiteral("提示"), false);
    box.exec();
}

bool timelineShown() {
    return Setting::instance()->menu.animationShown;
}

}  // namespace

void ZovPublishDialog::preparePublish() {
    if (hasParams_)
        return;
    WaitingDialog box(QStringLiteral("正在生成发布数据..."), this, false, false);
    connect(&box, &WaitingDialog::go, this, [this, &box] {
        QPointer<EngineWork> work = WorkHost::instance()->currentWork();
        if (!work) {
            failPreparation(&box);
            return;
        }
        // The result comes queued, after the busy box's loop has started; the
        // direct connection only notes that it came, so that a failed export
        // (which sends nothing) can be told.
        auto answered = std::make_shared<bool>(false);
        connect(
            work, &EngineWork::canPublish, &box, [answered] { *answered = true; },
            Qt::DirectConnection);
        connect(
            work, &EngineWork::canPublish, &box,
            [this, &box](PublishParams* p) {
                if (!p || hasParams_)
                    return;
                params_ = *p;
                hasParams_ = true;
                box.closeWithDone(500);
            },
            Qt::QueuedConnection);
        const bool video = timelineShown();
        work->exportPublishFiles(video ? 2 : 1);
        if (*answered)
            return;
        if (!video) {
            failPreparation(&box);
            return;
        }
        // The video is encoded on its own thread: look until it has ended.
        auto* poll = new QTimer(&box);
        connect(poll, &QTimer::timeout, this, [this, &box, work, answered, poll] {
            if (*answered) {
                poll->stop();
                return;
            }
            if (work && work->isExportRunning())
                return;
            poll->stop();
            failPreparation(&box);
        });
        poll->start(kExportPollMs);
    });
    box.exec();
    if (!hasParams_)
        return;
    publishButton_->setEnabled(true);
    if (!timelineShown()) {
        cover_->setIcon(params_.coverPath, false);
        return;
    }
    startPreview();
}

void ZovPublishDialog::failPreparation(WaitingDialog* box) {
    box->close();
    // Later, once the busy box's loop has ended.
    QTimer::singleShot(0, this, [] { notice(QStringLiteral("发布数据生成失败，无法发布作品！")); });
}

void ZovPublishDialog::startPreview() {
    EngineWork* work = WorkHost::instance()->currentWork();
    const int rate = work && work->frameList() ? work->frameList()->frameRate() : 1;
    if (!previewTarget_)
        previewTarget_ = new PreviewTarget(cover_, this);
    // The dialog owns the task (the pool never deletes it), so stopping it in
    // closeEvent and finishing it before the dialog goes always reach a
    // living task.
    videoPreview_ = std::make_unique<PlayVideo>(params_.sourcePath, rate, previewTarget_);
    videoPreview_->start();
}

PublishRecord ZovPublishDialog::record() const {
    PublishRecord r;
    r.width = params_.canvasWidth;
    r.height = params_.canvasHeight;
    r.totalLineCount = params_.actionCount;
    r.animFrameCount = params_.frameCount;
    r.paintVer = params_.formatVersion;
    r.hasPic = params_.zero1;
    r.activeId = params_.number;
    r.coverWidth = params_.outputWidth;
    r.coverHeight = params_.outputHeight;
    r.targetType = params_.constant;
    return r;
}

void ZovPublishDialog::runPublishSteps() {
    credentials_ = StoreCredentials();
    WaitingDialog box(QStringLiteral("发布中..."), this, false, false);
    box.setSteps(3);
    connect(&box, &WaitingDialog::step1, this, [this, &box] { requestCredentials(&box); });
    connect(&box, &WaitingDialog::step2, this, [this, &box] { upload(&box); });
    connect(&box, &WaitingDialog::step3, this, [this, &box] { sendRecord(&box); });
    box.exec();
    // The credentials served this attempt only.
    credentials_ = StoreCredentials();
}

void ZovPublishDialog::requestCredentials(WaitingDialog* box) {
    QPointer<WaitingDialog> guard(box);
    ZovNetCallBack cb;
    // The busy box cannot be dismissed while its steps run: a network failure
    // must end the attempt here instead of leaving the box up.
    cb.handleNetError = true;
    cb.callback = [this, guard](bool ok, const QJsonObject& reply) {
        if (!guard)
            return;
        if (!ok && reply.isEmpty()) {
            guard->close();
            QTimer::singleShot(
                0, this, [] { notice(QStringLiteral("网络请求错误！请检查网络是否链接！")); });
            return;
        }
        credentials_ = StoreCredentials::fromReply(reply);
        if (!credentials_.isComplete()) {
            guard->close();
            return;
        }
        guard->finishStep(1);
    };
    ZovApi::instanceFor(this)->getStsAccess(cb);
}

void ZovPublishDialog::upload(WaitingDialog* box) {
    ObjectStoreUploader* uploader = credentials_.newUploader();
    const QString prefix = publish_rules::objectKeyPrefix(QDate::currentDate());
    fileKey_ = publish_rules::newObjectKey(prefix, QStringLiteral(".zip"));
    uploader->addFile(params_.packagePath, fileKey_);
    imgKey_ = publish_rules::newObjectKey(prefix, QStringLiteral(".jpg"));
    uploader->addFile(params_.coverPath, imgKey_);
    videoKey_.clear();
    int files = 2;
    if (!params_.sourcePath.isEmpty()) {
        videoKey_ = publish_rules::newObjectKey(prefix, QStringLiteral(".mp4"));
        uploader->addFile(params_.sourcePath, videoKey_);
        ++files;
    }
    QPointer<WaitingDialog> guard(box);
    connect(
        uploader, &ObjectUploader::uploadOver, box,
        [this, guard, files](int succeeded, int failed) {
            if (!guard)
                return;
            // A work whose files are not all stored gets no record.
            if (failed < 1 && succeeded == files) {
                guard->finishStep(2);
                return;
            }
            guard->close();
            QTimer::singleShot(0, this, [] { notice(QStringLiteral("作品上传失败！")); });
        },
        Qt::QueuedConnection);
    connect(uploader, &ObjectUploader::uploadOver, uploader, &QObject::deleteLater,
            Qt::QueuedConnection);
    uploader->startUpload();
}

void ZovPublishDialog::sendRecord(WaitingDialog* box) {
    QPointer<WaitingDialog> guard(box);
    ZovNetCallBack cb;
    cb.handleNetError = true;
    cb.callback = [this, guard](bool ok, const QJsonObject& reply) {
        if (!guard)
            return;
        guard->close();
        if (ok && reply.contains(QStringLiteral("workId"))) {
            QTimer::singleShot(0, this, [this] {
                notice(QStringLiteral("发布成功！"));
                close();
            });
            return;
        }
        const QString text =
            QStringLiteral("发布失败！") + reply.value(QStringLiteral("msg")).toString();
        QTimer::singleShot(0, this, [text] { notice(text); });
    };
    const QString schedule =
        publishNow() ? QString()
                     : scheduleEdit()->dateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QList<int> factions = factionTags()->ids();
    factions += topicTags()->ids();
    const QList<int> activities = activityTags()->ids();
    ZovApi::instanceFor(this)->publishImage(
        editor()->text(), imgKey_, fileKey_, videoKey_, visibleId(), recommendStyle(),
        publish_rules::recommendTypeToSend(recommendStyle(), recommendType()), schedule,
        albumTags()->ids(), factions, activities.isEmpty() ? -1 : activities.first(), record(), cb);
}
