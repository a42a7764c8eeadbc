#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "ui/kit/frameless_dialog.h"

class ImageSelector;
class QHBoxLayout;
class QLineEdit;
class QTextEdit;
class WaitingDialog;

// The feedback form: type, description (required, sent cut to 500
// characters), at most one screenshot and a contact. Submitting fetches
// temporary storage credentials, uploads the screenshot and sends the
// feedback, under a busy box; the form closes when the submission ends.
class UIFeedbackDialog : public FramelessDialog {
    Q_OBJECT
public:
    static constexpr int kMaxDescription = 500;
    static constexpr int kMaxPictures = 1;

    explicit UIFeedbackDialog(QWidget* parent = nullptr);

    // Builds the form over `parent`, runs it and destroys it.
    static void execDialog(QWidget* parent);

    // "pc/yyyy/MM/dd/<32 hex digits>.jpg" for today, whatever the picture's format.
    static QString newObjectKey();

    int feedbackType() const { return feedbackType_; }
    QList<ImageSelector*> imageSelectors() const { return imageSelectors_; }

public Q_SLOTS:
    void submit();
    void refreshImgs();

private:
    void requestCredentials(WaitingDialog* busy);
    void upload(WaitingDialog* busy);
    void send(WaitingDialog* busy);
    void endWith(WaitingDialog* busy, const QString& text);

    int feedbackType_ = 1;
    QTextEdit* descEdit = nullptr;
    QLineEdit* contactEdit = nullptr;
    QHBoxLayout* imageRow = nullptr;
    QList<ImageSelector*> imageSelectors_;
    QStringList keys_;
};
