#pragma once

#include "ui/kit/custom_widget.h"

// One tile of the start page's recent files and drafts. A release of any
// mouse button pressed on it asks for the entry to be opened.
class UIRecentOpenButton : public CustomWidget {
    Q_OBJECT
public:
    // time: seconds since 1970 (64-bit); 0 or less shows no date.
    UIRecentOpenButton(const QString& path, qint64 time, bool isDraft, QWidget* parent = nullptr);

    QString path() const { return path_; }
    bool isDraft() const { return isDraft_; }

Q_SIGNALS:
    void openRequested(const QString& path, bool isDraft);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString path_;
    bool isDraft_;
};
