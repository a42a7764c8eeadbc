#pragma once

#include <QJsonObject>

#include "ui/dialogs/work_host.h"
#include "ui/kit/custom_widget.h"

class EngineDraft;
class EngineWork;
class QStackedWidget;
class ZovTab;
class ZovTabbar;
class ZovStartPage;
class ZovWorkBook;

// The process-wide owner of the one open work: the page stack in the middle
// of the main window (the start page, then the open work's book) and the
// hidden tab strip that registers the open book. Every way of bringing a
// work onto the screen, saving, closing, exporting and placing pictures goes
// through it. Sources: zov_work_area.cpp (construction, tabs, opening),
// zov_work_area_save.cpp (closing, saving, export, pictures, recovery).
// It is also the dialogs' host of the open work: a new draft made by a
// dialog closes the current work (with the save question) and is embedded
// here.
class ZovWorkArea : public CustomWidget, public WorkHost {
    Q_OBJECT
public:
    explicit ZovWorkArea(QWidget* parent = nullptr);

    static ZovWorkArea* instance();

    ZovTab* currentTab() const;
    ZovWorkBook* currentWorkBook() const;
    // The open room's book (null outside a room).
    ZovWorkBook* roomBook() const;
    EngineWork* currentWork() const;
    // WorkHost: the open work, and a new blank one in place of it.
    EngineWork* currentWork() override;
    EngineWork* newWork(const QString& name, int width, int height, int ppi) override;
    bool isCurrentWorkNew() const;
    ZovTabbar* tabBar() const { return tabBar_; }
    QStackedWidget* pageStack() const { return pageStack_; }
    ZovStartPage* startPage() const { return startPage_; }

    void newDraftFromImage(const QString& path);
    void openFile(const QString& path);
    void recoverDraft(EngineDraft* draft);
    // Saves under a waiting box and updates the recent list; false when the
    // document was not written (then the recent list is left alone).
    bool saveTo(QWidget* parent, EngineWork* work, const QString& path);
    bool checkRecover(QWidget* parent);

    // "新建": closes the current work (with the save question), then asks for
    // the new work's name and size in the new-draft dialog.
    void requestNewWork();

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
    // The room server's answer to leaving or closing room `roomId`.
    void onExitRoomReply(int roomId, const QJsonObject& reply);
    // A new book with its work: pending, on the stack and in a tab.
    void adopt(ZovWorkBook* book, const QString& path, bool isDraft);
    // The book's canvas could not load its work: the work closes, keeping
    // its draft as it is, and the painter is told why.
    void closeFailedWork(ZovWorkBook* book, const QString& reason);
    bool placePicture(const QString& path);
    void saveRoomDraft(const QString& path);

    // Rooms and cloud drafts live on the online service.
    void needsConnection(const QString& title);
    // The start page's "合画": the lobby of team rooms (offline: the notice).
    void openTeamRooms();

    ZovStartPage* startPage_ = nullptr;
    ZovWorkBook* pendingBook_ = nullptr;
    ZovTabbar* tabBar_ = nullptr;
    QStackedWidget* pageStack_ = nullptr;
};
