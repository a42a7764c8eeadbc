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
// The rows' widgets are made when a menu is first opened or asked for (or when
// buildAllMenus() runs); until then each menu holds plain actions of the same
// entries, so every entry's key works from the start.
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

    // Each menu with its rows made.
    CustomMenu* fileMenu() const;
    CustomMenu* recentMenu() const;
    CustomMenu* exportMenu() const;
    CustomMenu* imageMenu() const;
    CustomMenu* layerMenu() const;
    CustomMenu* filterMenu() const;
    CustomMenu* windowMenu() const;
    CustomMenu* helpMenu() const;

    // Makes the rows of the menus not made yet, one menu a turn of the event
    // loop.
    void buildRowsInTurns();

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
    enum Top { File, Image, Layer, Filter, Window, Help, TopCount };

    CustomMenu* addTopMenu(CustomMenu** menu, const QString& title, Top top);
    // Makes the rows of `top` when it still holds its plain actions.
    void buildRows(Top top);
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
    // Adds an entry: a row, or a plain action while the menu's rows are not
    // made.
    QWidgetAction* addEntry(QMenu* menu, const QString& text, const QString& secondText, int flags);
    QWidgetAction* addSubmenuEntry(QMenu* menu, const QString& text, QMenu* submenu);
    // Adds an entry that binds the key of `id`.
    QWidgetAction* addKeyItem(QMenu* menu, const QString& text, ShortcutIds::ShortcutsId id,
                              int flags);
    // Empties a top menu for a new fill.
    CustomMenu* topMenu(CustomMenu* menu);
    // Whether entries added to `menu` (a top menu or one of its submenus) get
    // their rows.
    bool rowsMadeFor(QMenu* menu) const;
    CustomMenu* topMenuOf(Top top) const;

    MenuBarActions* actions_;
    CustomMenu* fileMenu_ = nullptr;
    CustomMenu* recentMenu_ = nullptr;
    CustomMenu* exportMenu_ = nullptr;
    CustomMenu* imageMenu_ = nullptr;
    CustomMenu* layerMenu_ = nullptr;
    CustomMenu* filterMenu_ = nullptr;
    CustomMenu* windowMenu_ = nullptr;
    CustomMenu* helpMenu_ = nullptr;
    // Whether each top menu's rows are made.
    bool built_[TopCount] = {};
    // Shape of the file menu at its last build.
    bool fileMenuInRoom_ = false;
    QPointer<UIMenuItem> importRow_;
    QPointer<UIMenuItem> updateRow_;
};
