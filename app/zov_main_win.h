#pragma once

#include <QStringList>
#include <memory>

#include "ui/kit/custom_widget.h"
#include "ui/kit/frameless_widget.h"

class CustomWidget;
class MainWinMenuActions;
class MainWinShortcutTarget;
class MainWinToolTarget;
class MainWinWaitingMask;
class QHBoxLayout;
class QPushButton;
class PanelColor;
class PanelLayer;
class PanelNavigator;
class PanelPen;
class PanelTeam;
class QShortcut;
class QTimer;
class QVBoxLayout;
class UIUserMenu;
class ZovMenuBar;

// The main window: a two-row title bar (window controls and the main menu;
// undo and redo, the tool options, replay and publish), the tool column at
// the left and the panel columns around the work area. It also takes
// documents forwarded by a later start and files dropped on it, and asks the
// save question before the program ends. Sources: zov_main_win.cpp
// (building, layout), zov_main_win_actions.cpp (paths, drops, close, the
// title bar's actions).
class ZovMainWin : public FramelessWidget {
    Q_OBJECT
public:
    explicit ZovMainWin(QWidget* parent = nullptr);
    ~ZovMainWin() override;

    // The first show maximizes the window, which makes its native window.
    void setVisible(bool visible) override;

    // The registered main window. The first non-null argument registers it;
    // later arguments never replace it. Null before registration.
    static FramelessWidget* instance(FramelessWidget* window = nullptr);

    // A path from the command line, a later start or a drop: ".zov" opens,
    // ".bru" is imported as brushes, a picture goes into the open work or
    // becomes a new one; anything else is ignored.
    void openPath(const QString& path);
    // A path handed over by a later start. It arrives whenever the event
    // loop runs, also inside a modal question of the work area that holds
    // the open work's tab and work across it; so it waits until no modal
    // dialog runs and is opened then, in the order the paths came.
    void openForwardedPath(const QString& path);

    QPushButton* undoButton() const { return undoButton_; }
    QPushButton* redoButton() const { return redoButton_; }
    QWidget* toolColumn() const { return toolColumn_; }
    ZovMenuBar* menuBar() const { return menuBar_; }
    // The title bar's account row; it owns the sign-in prompt.
    UIUserMenu* userMenu() const { return userMenu_; }
    // The side panels, made once and kept while the program runs.
    PanelColor* colorPanel() const { return colorPanel_; }
    PanelPen* penPanel() const { return penPanel_; }
    PanelLayer* layerPanel() const { return layerPanel_; }
    PanelNavigator* navigatorPanel() const { return navigatorPanel_; }
    // The room panel while a room is open with its work, else null.
    PanelTeam* teamPanel() const { return teamPanel_; }
    QWidget* colourColumn() const { return colourColumn_; }
    QWidget* navigatorColumn() const { return navigatorColumn_; }

    // Where a replay opens: the replay window comes with its own issue; the
    // default shows the replay work's canvas in a plain window.
    using ReplayWindowFactory = void (*)(class EngineWork* work);
    static void setReplayWindowFactory(ReplayWindowFactory factory);

public Q_SLOTS:
    void onWinStateChanged();
    void onExitApp();
    void goback();
    void goahead();
    void onPlayback();
    void onPublish();
    void onLayoutChanged();
    void doSthAfterShow();
    void onGlobalNetError();
    // A crash dump reached the object store: report it with the system report.
    void onUploadDmp(QString local, QString oss, QString md5);

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildTitleBar();
    void buildToolColumn();
    void buildPanels();
    void onCurrentWorkChanged();
    void refreshHistoryKeys();
    void placeAnimationPanel();
    void dropTeamPanel();
    void openForwardedPaths();

    QPushButton* maxButton_ = nullptr;
    QPushButton* restoreButton_ = nullptr;
    QPushButton* undoButton_ = nullptr;
    QPushButton* redoButton_ = nullptr;
    QPushButton* replayButton_ = nullptr;
    QHBoxLayout* panelRow_ = nullptr;
    CustomWidget* toolColumn_ = nullptr;
    CustomWidget* colourColumn_ = nullptr;
    CustomWidget* navigatorColumn_ = nullptr;
    CustomWidget* centreContainer_ = nullptr;
    QVBoxLayout* colourLayout_ = nullptr;
    // The navigator panel goes at the top of this column, above the layers.
    QVBoxLayout* navigatorLayout_ = nullptr;
    QVBoxLayout* centreLayout_ = nullptr;
    PanelColor* colorPanel_ = nullptr;
    PanelPen* penPanel_ = nullptr;
    PanelLayer* layerPanel_ = nullptr;
    PanelNavigator* navigatorPanel_ = nullptr;
    PanelTeam* teamPanel_ = nullptr;
    QShortcut* undoKey_ = nullptr;
    QShortcut* redoKey_ = nullptr;
    std::unique_ptr<MainWinShortcutTarget> shortcutTarget_;
    std::unique_ptr<MainWinToolTarget> toolTarget_;
    std::unique_ptr<MainWinWaitingMask> waitingMask_;
    std::unique_ptr<MainWinMenuActions> menuActions_;
    ZovMenuBar* menuBar_ = nullptr;
    UIUserMenu* userMenu_ = nullptr;
    bool firstShowDone_ = false;
    bool nativeWindowMade_ = false;
    bool netErrorShown_ = false;
    // Set once the save question was answered for the program's end, so the
    // close that follows does not ask again.
    bool exiting_ = false;
    QStringList forwardedPaths_;
    QTimer* forwardedTimer_ = nullptr;
    bool openingForwarded_ = false;
};
