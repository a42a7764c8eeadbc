#pragma once

#include "ui/kit/custom_widget.h"

class QPushButton;

// One cloud draft in the cloud drafts dialog: its cover, name and the date of
// its last update, whose button opens the draft's history versions.
class CloudDraft : public CustomWidget {
    Q_OBJECT
public:
    CloudDraft(int id, const QString& name, const QString& coverUrl, const QString& updateTime,
               QWidget* parent = nullptr);

    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    QPushButton* dateButton() const { return date_; }

Q_SIGNALS:
    void clicked(CloudDraft* card);
    void dload(int id, QString fileUrl, QString coverUrl);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void applySheet();

    bool selected_ = false;
    QPushButton* date_ = nullptr;
};
