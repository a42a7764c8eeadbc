#pragma once

#include <QMenuBar>
#include <QPointer>

#include "app/menu_bar_actions.h"
#include "app/shortcut_table.h"

class CustomMenu;
class QAction;
class QMenu;
class QWidgetAction;
class UIMenuItem;

// The main window's menu bar: "文件", "图像", "图层", "滤镜", "窗口" and
// "帮助". Entries bind the keys of the shortcut table and are rebuilt when
// their keys change; the file, image and window menus change shape in a team
// room. What the entries do outside the bar goes through MenuBarActions.
class ZovMenuBar : public QMenuBar {
    Q_OBJECT
public:
    // `actions` is not owned and must outlive the bar.
    explicit ZovMenuBar(MenuBarActions* actions, QWidget* parent = nullptr);
    ~ZovMenuBar() override;

    // The row helpers every menu of the program uses (see UIMenuItem).
    static QWidgetAction* addItem(QMenu* menu, const QString& text, const QString& secondText,
                                  int flags);
    static QWidgetAction* addSubmenu(QMenu* menu, const QString& text, QMenu* submenu);

    CustomMenu* fileMenu() const { return fileMenu_; }
    CustomMenu* recentMenu() const { return recentMenu_; }
    CustomMenu* exportMenu() const { return exportMenu_; }
    CustomMenu* imageMenu() const { return imageMenu_; }
    CustomMenu* layerMenu() const { return layerMenu_; }
    CustomMenu* filterMenu() const { return filterMenu_; }
    CustomMenu* windowMenu() const { return windowMenu_; }
    CustomMenu* helpMenu() const { return helpMenu_; }

public Q_SLOTS:
    void createFileMenu();
    void createHelpMenu();
    void createRecentOpens();
    void imageSize();
    void canvasSize();
    void flipHCanvas();
    void flipVCanvas();
    void flipCW90Canvas();
    void flipCCW90Canvas();
    void flipCanvas();

private:
    void createImageMenu();
    void createLayerMenu();
    void createFilterMenu();
    void createWindowMenu();
    void onShortcutsChanged(ShortcutIds::ShortcutsId id);
    void onFileMenuAboutToShow();
    void onHelpMenuAboutToShow();
    void fillExportMenu();
    void refreshImportNote();
    void newWork();
    void clearRecentOpens();
    void exitRoom(bool masterClose);
    void runLayerCommand(MenuBarActions::LayerCommand command, bool sayWhenLocked);
    void toggleTimeline(QAction* row, bool checked);
    void openSettings();

    // True (after telling the user) while the animation preview plays.
    bool animationGuard();
    // Adds a row that binds the key of `id`.
    QWidgetAction* addKeyItem(QMenu* menu, const QString& text, ShortcutIds::ShortcutsId id,
                              int flags);
    CustomMenu* topMenu(CustomMenu** menu, const QString& title);

    MenuBarActions* actions_;
    CustomMenu* fileMenu_ = nullptr;
    CustomMenu* recentMenu_ = nullptr;
    CustomMenu* exportMenu_ = nullptr;
    CustomMenu* imageMenu_ = nullptr;
    CustomMenu* layerMenu_ = nullptr;
    CustomMenu* filterMenu_ = nullptr;
    CustomMenu* windowMenu_ = nullptr;
    CustomMenu* helpMenu_ = nullptr;
    // Shape of the file menu at its last build.
    bool fileMenuInRoom_ = false;
    QPointer<UIMenuItem> importRow_;
    QPointer<UIMenuItem> updateRow_;
};
