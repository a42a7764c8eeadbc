#pragma once

#include <functional>

#include "ui/kit/custom_widget.h"

class EngineDraft;
class EngineWork;
class QStackedWidget;
class ZovTab;
class ZovTabbar;
class ZovWorkBook;

// The process-wide owner of the one open work: the page stack in the middle
// of the main window (the start page, then the open work's book) and the
// hidden tab strip that registers the open book. Every way of bringing a
// work onto the screen, saving, closing, exporting and placing pictures goes
// through it. Sources: zov_work_area.cpp (construction, tabs, opening),
// zov_work_area_save.cpp (closing, saving, export, pictures, recovery).
class ZovWorkArea : public CustomWidget {
    Q_OBJECT
public:
    explicit ZovWorkArea(QWidget* parent = nullptr);

    static ZovWorkArea* instance();

    ZovTab* currentTab() const;
    ZovWorkBook* currentWorkBook() const;
    EngineWork* currentWork() const;
    bool isCurrentWorkNew() const;
    ZovTabbar* tabBar() const { return tabBar_; }
    QStackedWidget* pageStack() const { return pageStack_; }
    QWidget* startPage() const { return startPage_; }

    void newWork(const QString& name, int width, int height, int resolution);
    void newDraftFromImage(const QString& path);
    void openFile(const QString& path);
    void recoverDraft(EngineDraft* draft);
    // Saves under a waiting box and updates the recent list; false when the
    // document was not written (then the recent list is left alone).
    bool saveTo(QWidget* parent, EngineWork* work, const QString& path);
    bool checkRecover(QWidget* parent);

    // "新建": closes the current work (with the save question), then asks for
    // the new work's name and size. The new-draft dialog plugs in here; until
    // it does, a work of the last size entered (or 1200 x 800) is made.
    void requestNewWork();
    using NewWorkDialog = std::function<void(ZovWorkArea* area)>;
    static void setNewWorkDialog(NewWorkDialog dialog);
    // The first page of the stack; the start page plugs in here.
    using StartPageFactory = std::function<QWidget*()>;
    static void setStartPageFactory(StartPageFactory factory);

public Q_SLOTS:
    void open();
    void closeCurrent();
    void saveCurrent();
    void saveCurrentAs();
    void exportAs(const QString& format);
    void import();
    void importImage(const QString& path);
    void onEnterTeamMode();
    void onPrepareExitRoom(bool masterClose);
    void onTabActived(ZovTab* tab);
    void onTabClosed(ZovTab* tab);

Q_SIGNALS:
    void currentWorkChanged(bool isNew);
    void currentWorkInfoChanged(int zoomValue, int rotateAngle);
    void prepareCloseWork(ZovWorkBook* book);
    void prepareToDraw();

private:
    // A new book with its work: pending, on the stack and in a tab.
    void adopt(ZovWorkBook* book, const QString& path, bool isDraft);
    bool placePicture(const QString& path);
    void saveRoomDraft(const QString& path);

    QWidget* startPage_ = nullptr;
    ZovWorkBook* pendingBook_ = nullptr;
    ZovTabbar* tabBar_ = nullptr;
    QStackedWidget* pageStack_ = nullptr;
};
