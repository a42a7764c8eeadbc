/*
 * Builds every piece of the shortcut table's static data from the single row list kRows. The
 * defaults and label lookups are filled lazily from it on first call, while the dialog groups list
 * ids separately. keyText turns a record into display text with modifiers first. read and write
 * convert between a ShortcutMap and the JSON array file, and read merges into an existing map
 * rather than replacing it. findConflict walks the map in ascending id order and reports the first
 * repeated non-empty record, which conflictText then names through label.
 */
#include "app/shortcut_table.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QKeySequence>
#include <QStringList>

namespace shortcut_table {

namespace {

using Id = ShortcutIds::ShortcutsId;

// One entry of kRows: the id, its default record and its dialog name as UTF-8 bytes.
struct Row {
    Id id;
    ShortcutKeys keys;
    const char* label;
};

// Short names for the modifier codes, so each row reads like its combination; the order written in
// a row is the order stored in the record.
const int Ctrl = Qt::Key_Control;
const int Shift = Qt::Key_Shift;
const int Alt = Qt::Key_Alt;

// Every id the program defines, its default keys and its name in the dialog.
const Row kRows[] = {
    {ShortcutIds::FileNew, {Ctrl, Qt::Key_N}, "新建"},
    {ShortcutIds::FileOpen, {Ctrl, Qt::Key_O}, "打开"},
    {ShortcutIds::FileClose, {Ctrl, Qt::Key_W}, "关闭"},
    {ShortcutIds::FileSave, {Ctrl, Qt::Key_S}, "保存"},
    {ShortcutIds::FileSaveAs, {Ctrl, Shift, Qt::Key_S}, "另存为"},
    {ShortcutIds::ImageSize, {Ctrl, Alt, Qt::Key_I}, "图像大小"},
    {ShortcutIds::CanvasSize, {Ctrl, Alt, Qt::Key_C}, "画布大小"},
    {ShortcutIds::FlipCanvasHorizontal, {Qt::Key_H}, "水平翻转画布"},
    {ShortcutIds::LayerNew, {Ctrl, Shift, Qt::Key_N}, "新建图层"},
    {ShortcutIds::LayerDuplicate, {Ctrl, Qt::Key_J}, "复制图层"},
    {ShortcutIds::LayerDelete, {Qt::Key_Delete}, "删除图层"},
    {ShortcutIds::LayerClear, {Ctrl, Qt::Key_Q}, "清除图层"},
    {ShortcutIds::LayerMergeDown, {Ctrl, Qt::Key_E}, "向下合并图层"},
    {ShortcutIds::LayerFreeTransform, {Ctrl, Qt::Key_T}, "自由变换"},
    {ShortcutIds::FilterHueSaturation, {Ctrl, Qt::Key_U}, "色相饱和度明度对比度"},
    {ShortcutIds::Redo, {Ctrl, Shift, Qt::Key_Z}, "前进一步"},
    {ShortcutIds::Undo, {Ctrl, Qt::Key_Z}, "后退一步"},
    {ShortcutIds::BrushPanelPage, {Qt::Key_F5}, "画笔/画笔设置"},
    {ShortcutIds::BrushShrink, {Qt::Key_BracketLeft}, "缩小笔刷"},
    {ShortcutIds::BrushGrow, {Qt::Key_BracketRight}, "放大笔刷"},
    {ShortcutIds::MoveCanvas, {Qt::Key_Space}, "移动画布"},
    {ShortcutIds::ToolBrush, {Qt::Key_B}, "画笔"},
    {ShortcutIds::ToolEraser, {Qt::Key_E}, "橡皮"},
    {ShortcutIds::ToolLeafPen, {Qt::Key_D}, "柳叶笔"},
    {ShortcutIds::ToolSelection, {Qt::Key_L}, "选区"},
    {ShortcutIds::ToolPaintBucket, {Qt::Key_G}, "油漆桶"},
    {ShortcutIds::ToolEyedropper, {Alt}, "吸管工具"},
    {ShortcutIds::ToolShape, {Qt::Key_U}, "形状工具"},
    {ShortcutIds::ToolText, {Qt::Key_T}, "文字"},
    {ShortcutIds::ToolRotateCanvas, {Qt::Key_R}, "旋转画布"},
    {ShortcutIds::ToolMagnifier, {Qt::Key_Z}, "放大镜"},
    {ShortcutIds::ZoomIn, {Ctrl, Qt::Key_Equal}, "放大"},
    {ShortcutIds::ZoomOut, {Ctrl, Qt::Key_Minus}, "缩小"},
};

// Built once, on the first call, from kRows; QHash::insert replaces, so a repeated id in kRows
// would keep its last row's name.
const QHash<int, QString>& labels() {
    static const QHash<int, QString> table = [] {
        QHash<int, QString> t;
        for (const Row& row : kRows) {
            t.insert(row.id, QString::fromUtf8(row.label));
        }
        return t;
    }();
    return table;
}

}  // namespace

// Same lazy build as labels, but into a QMap, so iteration is ascending by id whatever the order
// of kRows.
const ShortcutMap& defaults() {
    static const ShortcutMap table = [] {
        ShortcutMap t;
        for (const Row& row : kRows) {
            t.insert(row.id, row.keys);
        }
        return t;
    }();
    return table;
}

// Example: label(150) gives the hue/saturation row's name; label(999) gives "#999".
QString label(int id) {
    const auto it = labels().constFind(id);
    return it != labels().constEnd() ? it.value() : QStringLiteral("#%1").arg(id);
}

// The tool range is 250 to 259 inclusive, ten ids; with the three named ids that makes thirteen.
// ZoomIn (260) and ZoomOut (261) fall outside it.
bool isSingleKey(int id) {
    return id == ShortcutIds::BrushShrink || id == ShortcutIds::BrushGrow ||
           id == ShortcutIds::MoveCanvas ||
           (id >= ShortcutIds::ToolBrush && id <= ShortcutIds::ToolMagnifier);
}

const QList<Group>& groups() {
    static const QList<Group> table = {
        {QStringLiteral("文件"),
         {ShortcutIds::FileNew, ShortcutIds::FileOpen, ShortcutIds::FileClose,
          ShortcutIds::FileSave, ShortcutIds::FileSaveAs}},
        {QStringLiteral("图像"),
         {ShortcutIds::ImageSize, ShortcutIds::CanvasSize, ShortcutIds::FlipCanvasHorizontal}},
        {QStringLiteral("图层"),
         {ShortcutIds::LayerNew, ShortcutIds::LayerDuplicate, ShortcutIds::LayerDelete,
          ShortcutIds::LayerClear, ShortcutIds::LayerMergeDown, ShortcutIds::LayerFreeTransform}},
        {QStringLiteral("滤镜"), {ShortcutIds::FilterHueSaturation}},
        {QStringLiteral("绘画"),
         {ShortcutIds::Redo, ShortcutIds::Undo, ShortcutIds::BrushPanelPage,
          ShortcutIds::BrushShrink, ShortcutIds::BrushGrow, ShortcutIds::MoveCanvas}},
        {QStringLiteral("工具栏"),
         {ShortcutIds::ToolBrush, ShortcutIds::ToolEraser, ShortcutIds::ToolLeafPen,
          ShortcutIds::ToolSelection, ShortcutIds::ToolPaintBucket, ShortcutIds::ToolEyedropper,
          ShortcutIds::ToolShape, ShortcutIds::ToolText, ShortcutIds::ToolRotateCanvas,
          ShortcutIds::ToolMagnifier, ShortcutIds::ZoomIn, ShortcutIds::ZoomOut}},
    };
    return table;
}

// Walks the four slots in record order and names each code, then moves the modifier names to the
// front; an empty record gives an empty string.
QString keyText(const ShortcutKeys& keys) {
    static const QString kCtrl = QStringLiteral("Ctrl");
    static const QString kShift = QStringLiteral("Shift");
    static const QString kAlt = QStringLiteral("Alt");
    QStringList names;
    for (const int code : {keys.k1, keys.k2, keys.k3, keys.k4}) {
        // An empty slot (0) contributes no name.
        if (code <= 0) {
            continue;
        }
        if (code == Qt::Key_Control) {
            names << kCtrl;
        } else if (code == Qt::Key_Shift) {
            names << kShift;
        } else if (code == Qt::Key_Alt) {
            names << kAlt;
        } else if (code == Qt::Key_Meta) {
            // Qt names this key only as a modifier.
            names << QStringLiteral("Meta");
        } else {
            // Any other key gets its portable name, for example Qt::Key_N becomes "N".
            names << QKeySequence(code).toString(QKeySequence::PortableText);
        }
    }
    // Modifier names lead whatever their place in the record.
    QStringList ordered;
    // Example: record {Qt::Key_N, Shift, Ctrl} first gives names N, Shift, Ctrl; this loop takes
    // Ctrl, then Shift, leaving N, so the result is "Ctrl+Shift+N". Only the first occurrence of
    // each modifier moves forward.
    for (const QString& modifier : {kCtrl, kShift, kAlt}) {
        const int at = names.indexOf(modifier);
        if (at >= 0) {
            ordered << names.takeAt(at);
        }
    }
    ordered += names;
    return ordered.join(QLatin1Char('+'));
}

// The file "shortcuts": a UTF-8 JSON array, one element per id:
//   {"id": <ShortcutsId>, "keys": {"k1": <code>, "k2": ..., "k3": ..., "k4": ...}}
// Codes are Qt key codes in decimal, 0 for an empty slot. An element that is
// not an object reads as id 0 with no keys; an element without "keys" clears
// its id; a missing or non-integer code or id reads as 0.
bool read(const QByteArray& bytes, ShortcutMap* map) {
    // Checked before parsing; Shortcuts::load reads one byte past the limit so that an oversized
    // file is caught here.
    if (bytes.size() > kMaxFileBytes) {
        return false;
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    // Nothing has been inserted yet, so a failure up to this point leaves the map untouched.
    if (error.error != QJsonParseError::NoError || !doc.isArray()) {
        return false;
    }
    const QJsonArray elements = doc.array();
    for (const QJsonValue& element : elements) {
        // toObject on a non-object gives an empty object, so both the id and the keys read as 0.
        const QJsonObject obj = element.toObject();
        const ShortcutKeys keys =
            ShortcutKeys::fromJson(obj.value(QStringLiteral("keys")).toObject());
        const int id = ShortcutKeys::readInt(obj.value(QStringLiteral("id")));
        // Any integer is cast and inserted, including one outside the enum; a later element with
        // the same id overwrites an earlier one.
        map->insert(static_cast<Id>(id), keys);
    }
    return true;
}

QByteArray write(const ShortcutMap& map) {
    QJsonArray elements;
    // QMap iteration is ascending by key, which is what gives the file its id order.
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        QJsonObject element;
        element.insert(QStringLiteral("id"), int(it.key()));
        element.insert(QStringLiteral("keys"), it.value().toJson());
        elements.append(element);
    }
    // Qt writes object members in alphabetical order ("id" before "keys",
    // "k1" to "k4") and indents by four spaces.
    return QJsonDocument(elements).toJson(QJsonDocument::Indented);
}

// Indexes the records already visited by their keys, which needs ShortcutKeys::operator<. Example:
// with ToolBrush (250) and ToolText (257) both set to T, 250 is stored first, and visiting 257
// reports first 250, second 257.
bool findConflict(const ShortcutMap& map, Conflict* conflict) {
    QMap<ShortcutKeys, int> seen;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        // Empty records are skipped, so any number of unassigned ids never conflict with each
        // other.
        if (it.value().isEmpty()) {
            continue;
        }
        const auto found = seen.constFind(it.value());
        if (found != seen.constEnd()) {
            // A null conflict is allowed when only the yes/no answer is wanted.
            if (conflict) {
                conflict->first = found.value();
                conflict->second = it.key();
            }
            return true;
        }
        seen.insert(it.value(), it.key());
    }
    return false;
}

// The two names fill %1 and %2 in that order, giving the lower id first.
QString conflictText(const Conflict& conflict) {
    return QStringLiteral("“%1”与“%2”的快捷键冲突！")
        .arg(label(conflict.first), label(conflict.second));
}

}  // namespace shortcut_table
