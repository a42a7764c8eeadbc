#pragma once

#include <QPushButton>
#include <QString>

// A picture picker of the feedback form: empty it offers to choose a picture
// file; filled it shows the picture, and a click asks to remove it.
class FeedbackImageSelector : public QPushButton {
    Q_OBJECT
public:
    explicit FeedbackImageSelector(QWidget* parent = nullptr);

    QString imagePath() const { return path_; }
    // Shows `path` (empty: no picture) and announces the change.
    void setImagePath(const QString& path);

Q_SIGNALS:
    void imageChanged();

private:
    void onClicked();

    QString path_;
};
