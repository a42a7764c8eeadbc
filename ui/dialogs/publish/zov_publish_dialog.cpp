// The publish form: title bar, cover, the sections and the foot, and the
// checks of "发布". The preparation and the upload are in
// zov_publish_dialog_upload.cpp.
#include "ui/dialogs/publish/zov_publish_dialog.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "engine/api/play_video.h"
#include "foundation/setting.h"
#include "online/zov_api.h"
#include "ui/dialogs/publish/publish_rules.h"
#include "ui/dialogs/publish/publish_widgets.h"
#include "ui/dialogs/publish/ui_activity.h"
#include "ui/dialogs/publish/ui_topic.h"
#include "ui/kit/dragable_widget.h"
#include "ui/kit/image_widget.h"
#include "ui/kit/ui.h"
#include "ui/kit/zov_message_box.h"

namespace {

// Content width; the fixed dialog width adds the frame band once on each side.
constexpr int kDialogWidth = 920;

const char kArrowFolded[] = ":/rc/svgs/jiantou-r.svg";
const char kArrowOpened[] = ":/rc/svgs/jiantou.svg";
const char kHeadChoiceSheet[] =
    "spacing:4px;font-family:Microsoft YaHei;font-size:14px;font-weight:400;color:#666666;";

// Modal; returns true only when the box is accepted. The callers that pass no cancel button ignore
// the result.
bool notice(const QString& text, bool withCancel) {
    ZovMessageBox box(text, QStringLiteral("提示"), withCancel);
    return box.exec() == QDialog::Accepted;
}

}  // namespace

ZovPublishDialog::ZovPublishDialog(QWidget* parent) : FramelessDialog(parent) {
    setObjectName(QStringLiteral("publish-dialog"));
    setWindowTitle(QStringLiteral("发布作品"));
    setFixedWidth(kDialogWidth + 2 * frameBand());
    setIgnoreKeys(true, true);
    QVBoxLayout* content = contentLayout();
    content->addWidget(initTitleBar());
    content->addWidget(initBody(), 1);
    content->addSpacing(18);
    content->addWidget(initFoot());
    // Preparation starts from the event loop 50 ms after construction, not inside the constructor.
    QTimer::singleShot(50, this, &ZovPublishDialog::preparePublish);
}

ZovPublishDialog::~ZovPublishDialog() {
    // The preview task must be done with the cover before the cover goes:
    // its destructor stops it and waits for the pool to finish it.
    videoPreview_.reset();
}

QWidget* ZovPublishDialog::initTitleBar() {
    auto* bar = new DragableWidget(this);
    bar->setObjectName(QStringLiteral("title-widget"));
    bar->setFixedHeight(31);
    bar->setWindow(this, false, 0);
    QHBoxLayout* row = UI::createHLayout(17, 0, 10, 0, 15, bar);
    auto* title = new QLabel(QStringLiteral("发布作品"), bar);
    title->setObjectName(QStringLiteral("lb-15-4-2"));
    auto* note = new QLabel(QStringLiteral("将作品发布到墨图岛官网"), bar);
    note->setObjectName(QStringLiteral("lb-12-4-2"));
    auto* close = new QPushButton(bar);
    close->setObjectName(QStringLiteral("close"));
    close->setIcon(QIcon(QStringLiteral(":/rc/svgs/close#aaa.svg")));
    close->setFixedSize(24, 24);
    close->setIconSize(QSize(20, 20));
    row->addWidget(title, 0, Qt::AlignVCenter);
    row->addWidget(note, 0, Qt::AlignVCenter);
    row->addStretch();
    row->addWidget(close);
    // Goes through close(), so closeEvent stops a playing preview here as well.
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    return bar;
}

QWidget* ZovPublishDialog::initBody() {
    auto* body = new QWidget(this);
    QHBoxLayout* row = UI::createHLayout(24, 20, 0, 0, 30, body);
    cover_ = new ImageWidget(QString(), body);
    cover_->setObjectName(QStringLiteral("cover"));
    cover_->setFixedSize(330, 500);
    cover_->setStyleSheet(QStringLiteral("background:#C9C9CB;"));
    auto* scroll = new QScrollArea(body);
    scroll->setFixedSize(506, 500);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Created without a parent; setWidget below hands it to the scroll area.
    auto* form = new CustomWidget();
    // 490 px inside the 506 px scroll area leaves room for the vertical scroll bar.
    form->setFixedWidth(490);
    QVBoxLayout* column = UI::createVLayoutUniform(0, 8, form);
    editor_ = new UIEditor(form);
    editor_->setFixedSize(490, 150);
    column->addWidget(editor_);
    // The sections appear in the form in the order of these calls.
    column->addWidget(initFactions());
    column->addWidget(initTopic());
    column->addWidget(initActivity());
    column->addWidget(initAlbum());
    column->addWidget(initVisible());
    column->addWidget(initRecommend());
    column->addWidget(initPublishTime());
    column->addStretch();
    scroll->setWidget(form);
    row->addWidget(cover_, 0, Qt::AlignTop);
    row->addWidget(scroll, 0, Qt::AlignTop);
    return body;
}

QWidget* ZovPublishDialog::initFoot() {
    auto* foot = new CustomWidget(this);
    foot->setObjectName(QStringLiteral("foot-widget"));
    foot->setFixedHeight(72);
    QHBoxLayout* row = UI::createHLayout(0, 0, 27, 0, 0, foot);
    auto* rules = new QLabel(foot);
    rules->setObjectName(QStringLiteral("lb-12-4-8"));
    rules->setTextFormat(Qt::RichText);
    rules->setOpenExternalLinks(true);
    rules->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The link is HTML-escaped because it is put into rich text.
    const QString link = ZovApi::serviceBase() + QStringLiteral("/zov/blackhouse/#/spec");
    rules->setText(QStringLiteral("违反<style>a{text-decoration:none;color:#377BF5;}</style>"
                                  "<a href=\"%1\">社区规则</a>的作品将被删除")
                       .arg(link.toHtmlEscaped()));
    auto* cancel = new QPushButton(QStringLiteral("取消"), foot);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setFixedSize(80, 32);
    publishButton_ = new QPushButton(QStringLiteral("发布"), foot);
    publishButton_->setObjectName(QStringLiteral("publish"));
    publishButton_->setFixedSize(100, 32);
    // Nothing to publish until the preparation has written the files.
    publishButton_->setEnabled(false);
    row->addStretch();
    row->addWidget(rules, 0, Qt::AlignRight | Qt::AlignVCenter);
    row->addSpacing(24);
    row->addWidget(cancel, 0, Qt::AlignRight | Qt::AlignVCenter);
    row->addSpacing(14);
    row->addWidget(publishButton_, 0, Qt::AlignRight | Qt::AlignVCenter);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    connect(publishButton_, &QPushButton::clicked, this, &ZovPublishDialog::onPublish);
    return foot;
}

// Used by the category, topic, activity and album sections. The visibility, recommendation and
// time sections build their own heads, which hold values or radio buttons instead of tags.
UIFoldableBox* ZovPublishDialog::makeSection(const QString& label, bool fixedLabelWidth,
                                             UITags* tags, int headSpacing) {
    auto* box = new UIFoldableBox(false, this);
    QHBoxLayout* head = UI::createHLayout(19, 0, 14, 0, headSpacing, nullptr);
    auto* title = new QLabel(label, box);
    if (fixedLabelWidth)
        title->setFixedWidth(60);
    auto* arrow = new ImageWidget(QString::fromLatin1(kArrowFolded), box);
    arrow->setFixedSize(18, 18);
    // Clicks on the arrow pass through to the box head under it.
    arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    head->addWidget(title);
    head->addWidget(tags, 1, Qt::AlignVCenter);
    head->addWidget(arrow);
    box->setHeadLayout(head);
    followArrow(box, arrow);
    return box;
}

void ZovPublishDialog::followArrow(UIFoldableBox* box, ImageWidget* arrow) {
    // Swaps the arrow on each open or fold, so no section needs to track its own state.
    connect(box, &UIFoldableBox::changed, arrow, [arrow](bool opened) {
        arrow->setIcon(QString::fromLatin1(opened ? kArrowOpened : kArrowFolded), false);
    });
}

UIFoldableBox* ZovPublishDialog::initFactions() {
    factionTags_ = new UITags(this);
    // The label holds an HTML anchor and relies on QLabel's default automatic rich-text detection.
    factionBox_ = makeSection(QStringLiteral("作品分类<a style=\"color:#377BF5;\">（必选）</a>"),
                              false, factionTags_, 0);
    QHBoxLayout* body = UI::createHLayout(0, 5, 0, 5, 0, nullptr);
    auto* column = new QWidget(factionBox_);
    column->setFixedWidth(154);
    factionLayout_ = UI::createVLayout(0, 10, 0, 10, 10, column);
    auto* line = new QWidget(factionBox_);
    line->setFixedWidth(1);
    line->setStyleSheet(QStringLiteral("background:#F5F5F5"));
    QVBoxLayout* describe = UI::createVLayout(20, 10, 20, 10, 0, nullptr);
    factionDescription_ = new QLabel(factionBox_);
    factionDescription_->setWordWrap(true);
    // Plain text, so any markup in the service's descriptions is shown as written.
    factionDescription_->setTextFormat(Qt::PlainText);
    factionDescription_->setObjectName(QStringLiteral("lb-14-4-656565"));
    describe->addWidget(factionDescription_);
    describe->addStretch();
    body->addWidget(column);
    body->addWidget(line);
    body->addLayout(describe, 1);
    factionBox_->setBodyLayout(body);

    // Closing the category tag unchecks the buttons with that id; onFactionChecked ignores
    // unchecks, so no tag change follows.
    connect(factionTags_, &UITags::tagClosed, this, [this](int id) {
        for (UICheckButton* row : qAsConst(factionButtons_)) {
            if (row->property("id").toInt() == id)
                row->setChecked(false);
        }
    });

    ZovNetCallBack cb;
    // If the request fails, no buttons are added, no category can be chosen, and every publish
    // attempt fails validation.
    cb.callback = [this](bool ok, const QJsonObject& reply) {
        if (!ok)
            return;
        // The column widget is found again through the layout, because the local variable is gone
        // by the time the reply arrives.
        QWidget* column = factionLayout_->parentWidget();
        for (const QJsonValue& v : reply.value(QStringLiteral("data")).toArray()) {
            const QJsonObject o = v.toObject();
            const QString name = o.value(QStringLiteral("name")).toString();
            auto* row =
                new UICheckButton(name, o.value(QStringLiteral("description")).toString(), column);
            // id and name are stored on the button so onFactionChecked and the tag-close handler
            // can match buttons to tags.
            row->setProperty("id", o.value(QStringLiteral("id")).toVariant().toInt());
            row->setProperty("name", name);
            connect(row, &UICheckButton::switched, this, &ZovPublishDialog::onFactionSwitched);
            connect(row, &UICheckButton::checked, this, &ZovPublishDialog::onFactionChecked);
            factionLayout_->addWidget(row);
            factionButtons_.append(row);
        }
        // Only the first button is highlighted, and only if the list is not empty.
        if (!factionButtons_.isEmpty())
            factionButtons_.first()->setHighlighted(true);
    };
    ZovApi::instanceFor(this)->getFactions(cb);
    return factionBox_;
}

void ZovPublishDialog::onFactionSwitched(QString description) {
    factionDescription_->setText(description);
}

// Allows one category. Example: with A chosen, clicking B unchecks A, removes every button's tag,
// adds B's tag and folds the box.
void ZovPublishDialog::onFactionChecked(bool checked, UICheckButton* button) {
    if (!checked)
        return;
    for (UICheckButton* row : qAsConst(factionButtons_)) {
        row->setChecked(row == button);
        factionTags_->removeTag(row->property("id").toInt());
    }
    factionTags_->addTag(button->property("id").toInt(), button->property("name").toString());
    factionBox_->setOpened(false);
}

UIFoldableBox* ZovPublishDialog::initTopic() {
    topicTags_ = new UITags(this);
    UIFoldableBox* box = makeSection(QStringLiteral("画题投稿"), true, topicTags_, 20);
    QVBoxLayout* body = UI::createVLayoutUniform(16, 0, nullptr);
    topic_ = new UITopic(box);
    body->addWidget(topic_, 1);
    box->setBodyLayout(body);
    // Topics allow several choices: each checked topic gets its own tag.
    connect(topic_, &UITopic::oneChecked, this, [this](int id, const QString& name, bool on) {
        if (on)
            topicTags_->addTag(id, name);
        else
            topicTags_->removeTag(id);
    });
    connect(topicTags_, &UITags::tagClosed, this,
            [this](int id) { topic_->setChecked(id, false); });
    return box;
}

UIFoldableBox* ZovPublishDialog::initActivity() {
    activityTags_ = new UITags(this);
    UIFoldableBox* box = makeSection(QStringLiteral("选择创作活动"), false, activityTags_, 20);
    QVBoxLayout* body = UI::createVLayoutUniform(16, 0, nullptr);
    activity_ = new UIActivity(box);
    body->addWidget(activity_, 1);
    box->setBodyLayout(body);
    // Activities allow one choice. Example: with tag 5 shown, checking 9 unchecks 5 and drops its
    // tag, then checks 9, tags it and folds the box.
    connect(activity_, &UIActivity::oneChecked, this,
            [this, box](int id, const QString& name, bool on) {
                if (!on) {
                    activityTags_->removeTag(id);
                    return;
                }
                for (int old : activityTags_->ids()) {
                    activity_->setChecked(old, false);
                    activityTags_->removeTag(old);
                }
                // The click checked this row before it reached here; the loop
                // above may have cleared it when it was already the choice.
                activity_->setChecked(id, true);
                activityTags_->addTag(id, name);
                box->setOpened(false);
            });
    connect(activityTags_, &UITags::tagClosed, this,
            [this](int id) { activity_->setChecked(id, false); });
    return box;
}

UIFoldableBox* ZovPublishDialog::initAlbum() {
    albumTags_ = new UITags(this);
    UIFoldableBox* box = makeSection(QStringLiteral("加入画集"), true, albumTags_, 20);
    QVBoxLayout* body = UI::createVLayout(20, 15, 20, 15, 0, nullptr);
    albums_ = new UIAlbums(box);
    body->addWidget(albums_, 1);
    box->setBodyLayout(body);
    // Same single-choice flow as the activities, with the tag name taken from the album list.
    connect(albums_, &UIAlbums::albumChecked, this, [this, box](bool on, int id) {
        if (!on) {
            albumTags_->removeTag(id);
            return;
        }
        for (int old : albumTags_->ids()) {
            albums_->setChecked(old, false);
            albumTags_->removeTag(old);
        }
        albums_->setChecked(id, true);
        albumTags_->addTag(id, albums_->nameOf(id));
        box->setOpened(false);
    });
    connect(albumTags_, &UITags::tagClosed, this,
            [this](int id) { albums_->setChecked(id, false); });
    // Albums are added as the reply arrives; if the request fails, the list stays empty.
    ZovNetCallBack cb;
    cb.callback = [this](bool ok, const QJsonObject& reply) {
        if (!ok)
            return;
        for (const QJsonValue& v : reply.value(QStringLiteral("data")).toArray()) {
            const QJsonObject o = v.toObject();
            albums_->addAlbum(o.value(QStringLiteral("id")).toVariant().toInt(),
                              o.value(QStringLiteral("albumName")).toString(),
                              o.value(QStringLiteral("picUrl")).toString());
        }
    };
    ZovApi::instanceFor(this)->getAlbumList(cb);
    return box;
}

UIFoldableBox* ZovPublishDialog::initVisible() {
    auto* box = new UIFoldableBox(false, this);
    QHBoxLayout* head = UI::createHLayout(19, 0, 14, 0, 20, nullptr);
    auto* title = new QLabel(QStringLiteral("可见性"), box);
    title->setFixedWidth(60);
    auto* value = new QLabel(box);
    value->setObjectName(QStringLiteral("visible-value"));
    value->setStyleSheet(QStringLiteral(
        "font-family:Microsoft YaHei;font-size:14px;font-weight:400;color:#666666;"));
    auto* arrow = new ImageWidget(QString::fromLatin1(kArrowFolded), box);
    arrow->setFixedSize(18, 18);
    arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    head->addWidget(title);
    head->addWidget(value);
    head->addStretch();
    head->addWidget(arrow);
    box->setHeadLayout(head);
    followArrow(box, arrow);
    QVBoxLayout* body = UI::createVLayoutUniform(0, 0, nullptr);
    visibleOptions_ = new UIVisibleOptions(box);
    body->addWidget(visibleOptions_);
    box->setBodyLayout(body);
    connect(visibleOptions_, &UIVisibleOptions::changed, this,
            [this, box, value](int id, const QString& text) {
                value->setText(text);
                // onSchedule needs this to be 1 before it allows scheduling.
                visibleId_ = id;
                box->setOpened(false);
            });
    // Called after the connect, so any choice reported here already reaches the label and
    // visibleId_.
    visibleOptions_->selectFirst();
    return box;
}

UIFoldableBox* ZovPublishDialog::initRecommend() {
    auto* box = new UIFoldableBox(false, this);
    QHBoxLayout* head = UI::createHLayout(19, 0, 14, 0, 20, nullptr);
    auto* title = new QLabel(QStringLiteral("推荐意向"), box);
    title->setFixedWidth(60);
    auto* no = new QRadioButton(QStringLiteral("不被推荐"), box);
    no->setObjectName(QStringLiteral("not-recommended"));
    auto* yes = new QRadioButton(QStringLiteral("被推荐"), box);
    yes->setObjectName(QStringLiteral("recommended"));
    auto* intent = new QLabel(box);
    intent->setObjectName(QStringLiteral("intent"));
    intent->setTextFormat(Qt::PlainText);
    intent->hide();
    for (QWidget* w :
         {static_cast<QWidget*>(no), static_cast<QWidget*>(yes), static_cast<QWidget*>(intent)})
        w->setStyleSheet(QString::fromLatin1(kHeadChoiceSheet));
    auto* arrow = new ImageWidget(QString::fromLatin1(kArrowFolded), box);
    arrow->setFixedSize(18, 18);
    arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    head->addWidget(title);
    head->addWidget(no);
    head->addWidget(yes);
    head->addWidget(intent);
    head->addStretch();
    head->addWidget(arrow);
    box->setHeadLayout(head);
    followArrow(box, arrow);
    QVBoxLayout* body = UI::createVLayoutUniform(0, 0, nullptr);
    recoOptions_ = new UIRecoOptions(box);
    body->addWidget(recoOptions_);
    box->setBodyLayout(body);
    // Checked before the connects, so this first state runs no handler; recommendStyle_ is already
    // -1.
    no->setChecked(true);
    connect(no, &QRadioButton::toggled, this, [this, box, intent](bool on) {
        if (!on)
            return;
        // -1 means no recommendation and 1 means recommended; recommendType_ keeps its last zone
        // even after switching back to no.
        recommendStyle_ = -1;
        intent->hide();
        box->setActive(true);
    });
    connect(yes, &QRadioButton::toggled, this, [this, box, intent](bool on) {
        if (!on)
            return;
        recommendStyle_ = 1;
        intent->show();
        // Choosing "被推荐" opens the zone list; picking a zone shows it in the head and folds the
        // box.
        box->setOpened(true);
        box->setActive(true);
    });
    connect(recoOptions_, &UIRecoOptions::changed, this,
            [this, box, intent](int id, const QString& text) {
                recommendType_ = id;
                intent->setText(QStringLiteral("意向专区：%1").arg(text));
                box->setOpened(false);
            });
    return box;
}

UIFoldableBox* ZovPublishDialog::initPublishTime() {
    auto* box = new UIFoldableBox(true, this);
    // Kept for onPublishNow and onSchedule, which reopen and reactivate this box.
    timeBox_ = box;
    QHBoxLayout* head = UI::createHLayout(19, 0, 14, 0, 0, nullptr);
    auto* title = new QLabel(QStringLiteral("发布时间"), box);
    title->setFixedWidth(60);
    publishNowRadio_ = new QRadioButton(QStringLiteral("立即发布"), box);
    publishNowRadio_->setObjectName(QStringLiteral("publish-now"));
    scheduleRadio_ = new QRadioButton(QStringLiteral("定时"), box);
    scheduleRadio_->setObjectName(QStringLiteral("schedule"));
    publishNowRadio_->setStyleSheet(QString::fromLatin1(kHeadChoiceSheet));
    scheduleRadio_->setStyleSheet(QString::fromLatin1(kHeadChoiceSheet));
    auto* vip = new QLabel(QStringLiteral("VIP"), box);
    vip->setFixedSize(24, 15);
    vip->setAlignment(Qt::AlignCenter);
    vip->setStyleSheet(
        QStringLiteral("background:#FFCD00;border-radius:4px;font-size:11px;font-family:SimSun;"
                       "font-weight:400;color:#222222;"));
    scheduleEdit_ = new QDateTimeEdit(box);
    scheduleEdit_->setObjectName(QStringLiteral("schedule-edit"));
    scheduleEdit_->setFixedHeight(26);
    scheduleEdit_->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
    scheduleEdit_->setStyleSheet(QStringLiteral(
        "QDateTimeEdit{padding-left:10px;border:1px solid #CCCCCC;border-radius:3px;"
        "font-family:Microsoft YaHei;font-size:14px;font-weight:400;color:#646466;}"
        "QDateTimeEdit::up-button,QDateTimeEdit::down-button{width:20px;background:transparent;}"
        "QDateTimeEdit::up-button:hover,QDateTimeEdit::down-button:hover{background:#D9DADC;}"
        "QDateTimeEdit::up-arrow{image:url(:/rc/svgs/jiantou-t.svg);}"
        "QDateTimeEdit::down-arrow{image:url(:/rc/svgs/jiantou.svg);}"));
    scheduleEdit_->hide();
    head->addWidget(title);
    head->addSpacing(20);
    head->addWidget(publishNowRadio_);
    head->addSpacing(20);
    head->addWidget(scheduleRadio_);
    head->addSpacing(4);
    head->addWidget(vip);
    head->addSpacing(20);
    head->addWidget(scheduleEdit_);
    head->addStretch(1);
    box->setHeadLayout(head);
    connect(publishNowRadio_, &QRadioButton::toggled, this, &ZovPublishDialog::onPublishNow);
    connect(scheduleRadio_, &QRadioButton::toggled, this, &ZovPublishDialog::onSchedule);
    // Checked after the connects, so onPublishNow runs and sets publishNow_ to true over its false
    // default.
    publishNowRadio_->setChecked(true);
    return box;
}

void ZovPublishDialog::onPublishNow(bool on) {
    if (!on)
        return;
    publishNow_ = true;
    scheduleEdit_->hide();
    visibleOptions_->setEnabled(true);
    timeBox_->setActive(true);
    timeBox_->setOpened(true);
}

void ZovPublishDialog::onSchedule(bool on) {
    if (!on)
        return;
    // With vipId 0 scheduling is refused; checking the other radio runs onPublishNow, which resets
    // the state.
    if (Setting::instance()->user.vipId == 0) {
        notice(QStringLiteral("定时发布为会员特权功能，请下载墨图岛手机App开通会员！"), false);
        publishNowRadio_->setChecked(true);
        return;
    }
    // The question is asked only when visibility is not 1; declining falls back to immediate
    // publishing.
    if (visibleId_ != 1 &&
        !notice(QStringLiteral("定时发布需要设置作品为所有人可见，需要更改设置吗？"), true)) {
        publishNowRadio_->setChecked(true);
        return;
    }
    publishNow_ = false;
    const QDateTime now = QDateTime::currentDateTime();
    // The earliest allowed time comes from the rules; the default is 2100 s, which is 35 minutes
    // ahead.
    scheduleEdit_->setMinimumDateTime(now.addSecs(publish_rules::kMinScheduleSeconds));
    scheduleEdit_->setDateTime(now.addSecs(2100));
    scheduleEdit_->show();
    // Forces the first visibility option and locks the list while a time is set; onPublishNow
    // unlocks it.
    visibleOptions_->selectFirst();
    visibleOptions_->setEnabled(false);
    timeBox_->setActive(true);
    timeBox_->setOpened(true);
}

void ZovPublishDialog::onPublish() {
    // Computed even for immediate publishing; validationMessage uses publishNow_ to decide whether
    // it matters. Example: now 9:30 with 10:00 set gives 1800.
    const qint64 ahead = QDateTime::currentDateTime().secsTo(scheduleEdit_->dateTime());
    const QString complaint = publish_rules::validationMessage(
        !factionTags_->ids().isEmpty(), editor_->text().size(), publishNow_, ahead);
    // An empty message means every check passed.
    if (!complaint.isEmpty()) {
        notice(complaint, false);
        return;
    }
    if (!hasParams_)
        return;  // "发布" is enabled only once the files exist
    runPublishSteps();
}

void ZovPublishDialog::closeEvent(QCloseEvent* event) {
    // Stops the preview before the base class closes the dialog; the destructor also releases it.
    if (videoPreview_)
        videoPreview_->stop();
    FramelessDialog::closeEvent(event);
}
