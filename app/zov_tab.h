#pragma once

#include <QString>

#include "ui/kit/custom_widget.h"

class QLabel;
class ZovWorkBook;

// One tab of the work area's strip: it stands for one work book and, once
// given, the path of its document or draft.
class ZovTab : public CustomWidget {
    Q_OBJECT
public:
    ZovTab(ZovWorkBook* workBook, QWidget* parent = nullptr);

    ZovWorkBook* workBook() const { return workBook_; }
    QString path() const { return path_; }
    bool isDraft() const { return isDraft_; }
    bool isActive() const { return active_; }
    QString title() const;

    void setActive(bool active);
    void setInfo(const QString& path, bool isDraft);

public Q_SLOTS:
    void closeTab();

Q_SIGNALS:
    void actived(ZovTab* tab);
    void closed(ZovTab* tab);

private:
    void onPressed();

    ZovWorkBook* workBook_;
    QString path_;
    bool isDraft_ = false;
    bool active_ = false;
    QLabel* titleLabel_ = nullptr;
};
