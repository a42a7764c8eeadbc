#pragma once

#include <QList>
#include <QString>

// The menu bar's decisions that need no widget.
namespace menu_bar {

// One row of the export submenu.
struct ExportRow {
    QString text;
    QString description;
    QString format;
};
// PNG, JPG and PSD; MP4 and GIF too while the animation timeline is shown.
QList<ExportRow> exportRows(bool animationShown);

// The note after "导入": "(n)" with the pictures that may still be placed, or
// empty (hidden) without a tab, without a limit (0) or with the limit reached.
QString importNote(bool hasCurrentTab, int limit, int picCount);

// The badge of "更新": "发现新版本" when the last check reported a newer
// version (codes compared unsigned), else empty.
QString updateBadge(quint32 local, quint32 newest);

// The menus that bind a shortcut's key: a change of that id rebuilds them.
enum class Menu { None, File, Image, Layer, Filter };
Menu menuOfShortcut(int id);

// The confirmation of "退出房间".
QString exitRoomQuestion(bool isOwner);

}  // namespace menu_bar
