/*
 * Pure functions behind the menu bar's labels and choices: export rows, the import counter, the
 * update badge, which menus a shortcut id touches, and the exit-room question. They take plain
 * values only, so they run and test without widgets.
 */
#include "app/menu_bar_rules.h"

namespace menu_bar {

QList<ExportRow> exportRows(bool animationShown) {
    QList<ExportRow> rows = {
        {QStringLiteral("PNG"), QStringLiteral("无损压缩，支持透明效果"), QStringLiteral("png")},
        {QStringLiteral("JPG"), QStringLiteral("有损压缩，占用空间小"), QStringLiteral("jpg")},
        {QStringLiteral("PSD"), QStringLiteral("保留图层，支持psd.sai打开"), QStringLiteral("psd")},
    };
    if (animationShown) {
        rows << ExportRow{QStringLiteral("MP4"), QStringLiteral("一种视频格式，品质较高"),
                          QStringLiteral("mp4")}
             << ExportRow{QStringLiteral("GIF"), QStringLiteral("动态图片，体积较小"),
                          QStringLiteral("gif")};
    }
    return rows;
}

QString importNote(bool hasCurrentTab, int limit, int picCount) {
    // Example: limit 20 with 17 pictures gives "(3)"; 20 pictures, or a limit of 0, gives an empty
    // note.
    if (!hasCurrentTab || limit <= 0 || picCount >= limit) {
        return QString();
    }
    return QStringLiteral("(%1)").arg(limit - picCount);
}

QString updateBadge(quint32 local, quint32 newest) {
    // Before any check, newest is 0, so no local code is below it and the badge stays empty.
    return local < newest ? QStringLiteral("发现新版本") : QString();
}

Menu menuOfShortcut(int id) {
    // The ranges are inclusive: id 5 maps to File, 6 to None, and 52 to Image.
    if (id >= 1 && id <= 5) {
        return Menu::File;
    }
    if (id >= 50 && id <= 52) {
        return Menu::Image;
    }
    if (id >= 100 && id <= 105) {
        return Menu::Layer;
    }
    if (id == 150) {
        return Menu::Filter;
    }
    return Menu::None;
}

QString exitRoomQuestion(bool isOwner) {
    return isOwner ? QStringLiteral("您是房主，确定要退出房间吗？超过10分钟无人的房间将被回收。")
                   : QStringLiteral(
                         "确定要退出房间吗？本房间位置仍会为您保留10分钟，除非房主将您移出房间。");
}

}  // namespace menu_bar
