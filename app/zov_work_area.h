#pragma once

#include <QWidget>

class QTabBar;
class QStackedWidget;

// The work area: a tab bar above a stack of work books.
class ZovWorkArea : public QWidget {
    Q_OBJECT
public:
    explicit ZovWorkArea(QWidget* parent = nullptr);

    static ZovWorkArea* instance();

    QTabBar* tabBar() const { return tabs_; }
    QStackedWidget* books() const { return books_; }

private:
    void onTabActivated(int index);
    void onTabCloseRequested(int index);

    QTabBar* tabs_;
    QStackedWidget* books_;
};
