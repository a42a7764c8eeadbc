#pragma once

#include <QList>

#include "ui/kit/custom_widget.h"

class QHBoxLayout;
class QPushButton;
class QScrollArea;
class ZovTab;
class ZovWorkBook;

// The strip of tabs of the work area, one per open work book; the active tab
// is the current work. The work area keeps it hidden and uses it as the
// registry of its books.
class ZovTabbar : public CustomWidget {
    Q_OBJECT
public:
    explicit ZovTabbar(QWidget* parent = nullptr);

    // Adds a tab at the right end and activates it.
    ZovTab* addTab(ZovWorkBook* book);
    ZovTab* currentTab() const;
    // The first tab whose path equals `path`, letter case ignored.
    ZovTab* findTab(const QString& path) const;
    const QList<ZovTab*>& tabs() const { return tabs_; }
    int scrollStep() const { return scrollStep_; }
    QScrollArea* scrollArea() const { return scroll_; }
    QPushButton* leftArrow() const { return left_; }
    QPushButton* rightArrow() const { return right_; }

public Q_SLOTS:
    void onTabActive(ZovTab* tab);
    void onTabClosed(ZovTab* tab);

Q_SIGNALS:
    void tabActived(ZovTab* tab);
    void tabClosed(ZovTab* tab);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateArrows();

    QList<ZovTab*> tabs_;
    QScrollArea* scroll_ = nullptr;
    CustomWidget* inner_ = nullptr;
    QHBoxLayout* tabLayout_ = nullptr;
    QPushButton* left_ = nullptr;
    QPushButton* right_ = nullptr;
    int scrollStep_ = 0;
    int scrollTimerId_ = 0;
};
