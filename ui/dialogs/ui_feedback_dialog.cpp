/*
 * Builds the feedback form and runs its submission. The constructor lays out the type buttons, the
 * description box, a row of picture selectors that rebuilds itself, and a contact field, and it
 * wires OK to submit(). submit() opens a modal three-step busy box. Its step signals call
 * requestCredentials(), upload() and send() in turn, and each step either calls finishStep or ends
 * the whole box through endWith(). The storage credentials pass from step one to step two attached
 * to the busy box. The uploaded object keys pass from step two to step three in keys_.
 */
#include "ui/dialogs/ui_feedback_dialog.h"

#include <QDate>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "foundation/text_utils.h"
#include "online/object_uploader.h"
#include "online/zov_api.h"
#include "ui/kit/image_selector.h"
#include "ui/kit/radio_group.h"
#include "ui/kit/ui.h"
#include "ui/kit/waiting_dialog.h"
#include "ui/kit/zov_message_box.h"

namespace {

// Shows text in a modal message box and returns only once it is dismissed; the submission steps
// call it after closing the busy box.
void notice(const QString& text) {
    ZovMessageBox box(text, QStringLiteral("提示"), false);
    box.exec();
}

QLabel* label(const QString& text, const char* name) {
    auto* l = new QLabel(text);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

}  // namespace

UIFeedbackDialog::UIFeedbackDialog(QWidget* parent) : FramelessDialog(parent) {
    QVBoxLayout* column = UI::createVLayout(22, 0, 22, 20, 0, nullptr);

    QHBoxLayout* typeRow = UI::createHLayoutUniform(0, 0, nullptr);
    typeRow->addWidget(label(QStringLiteral("反馈类型"), "lb-14-4-2"));
    typeRow->addSpacing(9);
    auto* group = new RadioGroup(this, false);
    auto* suggestion = new QPushButton();
    auto* bug = new QPushButton();
    for (QPushButton* b : {suggestion, bug}) {
        b->setObjectName(QStringLiteral("feed-type"));
        b->setFixedSize(80, 25);
    }
    group->addButton(suggestion, QStringLiteral("功能建议"), QString(), QString(), QString(), true);
    group->addButton(bug, QStringLiteral("BUG报告"), QString(), QString(), QString(), false);
    // The group's index plus one becomes the type sent with the feedback; until a button reports a
    // check, feedbackType_ keeps its default of 1.
    connect(group, &RadioGroup::oneChecked, this, [this](int idx) { feedbackType_ = idx + 1; });
    typeRow->addWidget(suggestion);
    typeRow->addSpacing(14);
    typeRow->addWidget(bug);
    typeRow->addStretch();
    column->addLayout(typeRow);
    column->addSpacing(20);

    QHBoxLayout* descRow = UI::createHLayoutUniform(0, 0, nullptr);
    descRow->addWidget(label(QStringLiteral("详细描述"), "lb-14-4-2"), 0, Qt::AlignTop);
    descRow->addSpacing(9);
    QVBoxLayout* descColumn = UI::createVLayoutUniform(0, 16, nullptr);
    descEdit = new QTextEdit();
    descEdit->setObjectName(QStringLiteral("desc"));
    descEdit->setPlaceholderText(QStringLiteral("最多500字（必填）"));
    descEdit->setFixedHeight(100);
    descEdit->setAcceptRichText(false);
    descColumn->addWidget(descEdit);
    // Each selector is inserted at the index equal to the current selector count, which keeps
    // every selector ahead of the caption label and the stretch, in the order they were added.
    imageRow = UI::createHLayoutUniform(0, 13, nullptr);
    imageRow->addWidget(label(QStringLiteral("上传图片（可选）"), "lb-12-4-9"));
    imageRow->addStretch();
    descColumn->addLayout(imageRow);
    descRow->addLayout(descColumn, 1);
    column->addLayout(descRow);
    // Runs once here to create the first, empty selector; after that, each selector's imageChanged
    // signal calls it again.
    refreshImgs();
    column->addSpacing(15);

    QHBoxLayout* contactRow = UI::createHLayoutUniform(0, 0, nullptr);
    contactRow->addWidget(label(QStringLiteral("联系方式"), "lb-14-4-2"));
    contactRow->addSpacing(9);
    contactEdit = new QLineEdit();
    contactEdit->setObjectName(QStringLiteral("contact"));
    contactEdit->setPlaceholderText(QStringLiteral("QQ微信等（可选）"));
    contactEdit->setTextMargins(12, 0, 0, 0);
    contactRow->addWidget(contactEdit);
    column->addLayout(contactRow);

    setTitleBar(QStringLiteral("意见反馈"), false, true);
    addContentLayout(column);
    setButtons(QStringLiteral("提交反馈"), QString(), true, false);
    okButton()->setFixedSize(100, 25);
    // OK does not accept the dialog by itself: submit() checks the form first, and the form closes
    // only after a submission has run its busy box.
    connect(okButton(), &QPushButton::clicked, this, &UIFeedbackDialog::submit);
}

void UIFeedbackDialog::execDialog(QWidget* parent) {
    UIFeedbackDialog dialog(parent);
    dialog.exec();
}

QString UIFeedbackDialog::newObjectKey() {
    return QStringLiteral("pc/") + QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd/")) +
           newUuid() + QStringLiteral(".jpg");
}

// Keeps the selectors compact: every empty selector except the last is removed, then one blank
// selector is appended when the list is empty, or when its last selector holds a picture and the
// count is under kMaxPictures. With kMaxPictures at 1, the first call creates one selector and
// later calls change nothing, since the loop starts below index 0 and the list is already full.
void UIFeedbackDialog::refreshImgs() {
    // Walks backwards from the second-to-last entry, so removals do not shift indices still to be
    // visited and the trailing blank slot is never touched.
    for (int i = imageSelectors_.size() - 2; i >= 0; --i) {
        ImageSelector* s = imageSelectors_[i];
        if (s->imagePath().isEmpty()) {
            imageRow->removeWidget(s);
            imageSelectors_.removeAt(i);
            s->hide();
            // Hidden at once but deleted later, because this runs from a selector's imageChanged
            // signal and that selector may be the one being removed.
            s->deleteLater();
        }
    }
    if (imageSelectors_.isEmpty() ||
        (!imageSelectors_.last()->imagePath().isEmpty() && imageSelectors_.size() < kMaxPictures)) {
        auto* s = new ImageSelector();
        imageRow->insertWidget(imageSelectors_.size(), s);
        imageSelectors_.append(s);
        connect(s, &ImageSelector::imageChanged, this, &UIFeedbackDialog::refreshImgs);
    }
}

void UIFeedbackDialog::submit() {
    // An empty description stops here without touching the network; text made only of spaces
    // passes this check.
    if (descEdit->toPlainText().isEmpty()) {
        notice(QStringLiteral("详细描述不能为空！"));
        return;
    }
    if (ZovApi::serviceBase().isEmpty()) {
        // Offline: nothing can be sent; the form stays as it is.
        notice(ZovApi::noServiceText());
        return;
    }
    // Cleared for each submission, so keys from an earlier run are never sent again.
    keys_.clear();
    WaitingDialog busy(QStringLiteral("上传中..."), this, false, false);
    busy.setSteps(3);
    // The step lambdas capture busy by reference; it lives on this stack frame until exec returns,
    // and the network callbacks reach it only through QPointer guards.
    connect(&busy, &WaitingDialog::step1, this, [this, &busy] { requestCredentials(&busy); });
    connect(&busy, &WaitingDialog::step2, this, [this, &busy] { upload(&busy); });
    connect(&busy, &WaitingDialog::step3, this, [this, &busy] { send(&busy); });
    busy.exec();
    // Reached however the busy box ended, success or failure, so the form closes after every
    // submission that passed the checks above.
    close();
}

// The busy box is closed before the modal message opens, so the message never sits over it;
// submit() resumes only after both are done.
void UIFeedbackDialog::endWith(WaitingDialog* busy, const QString& text) {
    busy->close();
    notice(text);
}

void UIFeedbackDialog::requestCredentials(WaitingDialog* busy) {
    // The reply may arrive after the busy box is gone, so the callback holds a QPointer and
    // returns at once when it is null.
    QPointer<WaitingDialog> guard(busy);
    ZovNetCallBack cb;
    // The busy box cannot be dismissed while its steps run, so a network
    // failure must end the submission here rather than leave it waiting.
    cb.handleNetError = true;
    cb.callback = [this, guard](bool, const QJsonObject& reply) {
        if (!guard)
            return;
        const StoreCredentials credentials = StoreCredentials::fromReply(reply);
        if (!credentials.isComplete()) {
            endWith(guard, QStringLiteral("上传失败！"));
            return;
        }
        // The credentials are attached to the busy box, and upload() reads them back with
        // StoreCredentials::of in the next step, so step two depends on step one having finished.
        credentials.attachTo(guard);
        guard->finishStep(1);
    };
    ZovApi::instanceFor(this)->getStsAccess(cb);
}

void UIFeedbackDialog::upload(WaitingDialog* busy) {
    // Only selectors holding a picture are queued, each under a new key that is also kept in keys_
    // for send().
    ObjectStoreUploader* uploader = StoreCredentials::of(busy).newUploader();
    for (ImageSelector* s : qAsConst(imageSelectors_)) {
        if (s->imagePath().isEmpty())
            continue;
        const QString key = newObjectKey();
        uploader->addFile(s->imagePath(), key);
        keys_.append(key);
    }
    QPointer<WaitingDialog> guard(busy);
    // Queued and bound to busy, so the handler runs on a later turn of the event loop and is
    // dropped together with the busy box.
    connect(
        uploader, &ObjectUploader::uploadOver, busy,
        [this, guard](int succeeded, int) {
            if (!guard)
                return;
            // Every queued file must arrive: a partial count ends the submission rather than
            // sending feedback with pictures missing.
            if (succeeded == keys_.size())
                guard->finishStep(2);
            else
                endWith(guard, QStringLiteral("上传失败！"));
        },
        Qt::QueuedConnection);
    // The uploader deletes itself on the same signal, also queued, once it has reported its
    // counts.
    connect(uploader, &ObjectUploader::uploadOver, uploader, &QObject::deleteLater,
            Qt::QueuedConnection);
    uploader->startUpload();
}

void UIFeedbackDialog::send(WaitingDialog* busy) {
    QPointer<WaitingDialog> guard(busy);
    ZovNetCallBack cb;
    cb.handleNetError = true;
    cb.callback = [this, guard](bool ok, const QJsonObject& reply) {
        if (!guard)
            return;
        // Thanks only for a feedback the service accepted.
        if (ok && reply.value(QStringLiteral("status")).toInt() == 1)
            endWith(guard, QStringLiteral("反馈内容已经提交，感谢您的支持！"));
        else
            endWith(guard, QStringLiteral("提交失败！"));
    };
    // The description is cut to kMaxDescription characters only here, so the box accepts longer
    // text but only its first 500 characters are sent, together with the keys of the pictures that
    // were uploaded.
    ZovApi::instanceFor(this)->feedback(feedbackType_,
                                        descEdit->toPlainText().left(kMaxDescription), keys_,
                                        contactEdit->text(), cb);
}
