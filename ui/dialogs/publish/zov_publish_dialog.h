#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <memory>

#include "engine/canvas/widget/publish_params.h"
#include "online/object_uploader.h"
#include "ui/kit/frameless_dialog.h"

class ImageWidget;
class PlayVideo;
class QDateTimeEdit;
class QLabel;
class QPushButton;
class QRadioButton;
class QVBoxLayout;
class UIActivity;
class UIAlbums;
class UICheckButton;
class UIEditor;
class UIFoldableBox;
class UITags;
class UITopic;
class UIVisibleOptions;
class UIRecoOptions;
class WaitingDialog;
struct PublishRecord;

// The form in which the painter publishes the open work: a cover preview and
// the description, category, topics, activity, album, visibility,
// recommendation wish and publish time. Shortly after it opens it has the
// engine write the publish files; "发布" stays disabled until they exist.
// "发布" checks the form, then uploads the files and records the work.
class ZovPublishDialog : public FramelessDialog {
    Q_OBJECT
public:
    explicit ZovPublishDialog(QWidget* parent = nullptr);
    ~ZovPublishDialog() override;

    // The export's record, copied when it arrived; null before (or after a
    // failed preparation).
    const PublishParams* params() const { return hasParams_ ? &params_ : nullptr; }
    QString imgKey() const { return imgKey_; }
    QString fileKey() const { return fileKey_; }
    QString videoKey() const { return videoKey_; }

    // For tests and the look of the form.
    UIEditor* editor() const { return editor_; }
    UITags* factionTags() const { return factionTags_; }
    UITags* topicTags() const { return topicTags_; }
    UITags* activityTags() const { return activityTags_; }
    UITags* albumTags() const { return albumTags_; }
    const QList<UICheckButton*>& factionButtons() const { return factionButtons_; }
    UITopic* topic() const { return topic_; }
    UIActivity* activity() const { return activity_; }
    UIAlbums* albums() const { return albums_; }
    UIVisibleOptions* visibleOptions() const { return visibleOptions_; }
    UIRecoOptions* recoOptions() const { return recoOptions_; }
    QDateTimeEdit* scheduleEdit() const { return scheduleEdit_; }
    ImageWidget* cover() const { return cover_; }
    QPushButton* publishButton() const { return publishButton_; }
    int visibleId() const { return visibleId_; }
    int recommendStyle() const { return recommendStyle_; }
    int recommendType() const { return recommendType_; }
    bool publishNow() const { return publishNow_; }
    bool isPreviewPlaying() const { return videoPreview_ != nullptr; }

public Q_SLOTS:
    void preparePublish();
    void onFactionSwitched(QString description);
    void onFactionChecked(bool checked, UICheckButton* button);
    void onPublish();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* initTitleBar();
    QWidget* initBody();
    QWidget* initFoot();
    UIFoldableBox* initFactions();
    UIFoldableBox* initTopic();
    UIFoldableBox* initActivity();
    UIFoldableBox* initAlbum();
    UIFoldableBox* initVisible();
    UIFoldableBox* initRecommend();
    UIFoldableBox* initPublishTime();
    // A section box with the usual head: label, tag row, arrow.
    UIFoldableBox* makeSection(const QString& label, bool fixedLabelWidth, UITags* tags,
                               int headSpacing);
    void followArrow(UIFoldableBox* box, ImageWidget* arrow);

    void onExportDone(WaitingDialog* box);
    void failPreparation(WaitingDialog* box);
    void startPreview();
    void onPublishNow(bool on);
    void onSchedule(bool on);

    // The three publish steps behind the busy box.
    void runPublishSteps();
    void requestCredentials(WaitingDialog* box);
    void upload(WaitingDialog* box);
    void sendRecord(WaitingDialog* box);
    PublishRecord record() const;

    PublishParams params_;
    bool hasParams_ = false;
    QString imgKey_;
    QString fileKey_;
    QString videoKey_;
    std::unique_ptr<PlayVideo> videoPreview_;
    QObject* previewTarget_ = nullptr;

    ImageWidget* cover_ = nullptr;
    UIEditor* editor_ = nullptr;
    UIFoldableBox* factionBox_ = nullptr;
    QVBoxLayout* factionLayout_ = nullptr;
    QList<UICheckButton*> factionButtons_;
    QLabel* factionDescription_ = nullptr;
    UITags* factionTags_ = nullptr;
    UITags* topicTags_ = nullptr;
    UITags* activityTags_ = nullptr;
    UITags* albumTags_ = nullptr;
    UITopic* topic_ = nullptr;
    UIActivity* activity_ = nullptr;
    UIAlbums* albums_ = nullptr;
    UIVisibleOptions* visibleOptions_ = nullptr;
    UIRecoOptions* recoOptions_ = nullptr;
    UIFoldableBox* timeBox_ = nullptr;
    QRadioButton* publishNowRadio_ = nullptr;
    QRadioButton* scheduleRadio_ = nullptr;
    QDateTimeEdit* scheduleEdit_ = nullptr;
    QPushButton* publishButton_ = nullptr;
    int visibleId_ = 0;
    int recommendStyle_ = -1;
    int recommendType_ = -1;
    bool publishNow_ = false;

    // The credentials of one attempt, dropped when it ends.
    StoreCredentials credentials_;
};
