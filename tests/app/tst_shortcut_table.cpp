// The shortcut table without a window: defaults, display text, records from
// key events, the file "shortcuts" read and written, conflicts and the
// signals of the table.
#include <QKeyEvent>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "app/shortcut_table.h"
#include "app/shortcuts.h"

// Registers ShortcutKeys with the meta-type system so that the QTest data columns, QFETCH and
// QVariant can hold whole key records.
Q_DECLARE_METATYPE(ShortcutKeys)

namespace {

// Key codes, not modifier flags: they fill the slots of a ShortcutKeys record, while
// fromKeyEvent_data passes the separate Qt::*Modifier flags.
const int Ctrl = Qt::Key_Control;
const int Shift = Qt::Key_Shift;
const int Alt = Qt::Key_Alt;

// Returns an empty path when the file cannot be opened or is written short, so the caller's
// QVERIFY(!path.isEmpty()) stops the row before load runs on a partial file.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        return QString();
    }
    return path;
}

// Builds one element of the shortcuts file with all four codes written, zeros included. For
// example, element(4, ctrlShiftZ) gives {"id": 4, "keys": {...}} with the Ctrl and Shift key codes
// in k1 and k2, Qt::Key_Z in k3 and 0 in k4.
QByteArray element(int id, const ShortcutKeys& keys) {
    return QStringLiteral(R"({"id": %1, "keys": {"k1": %2, "k2": %3, "k3": %4, "k4": %5}})")
        .arg(id)
        .arg(keys.k1)
        .arg(keys.k2)
        .arg(keys.k3)
        .arg(keys.k4)
        .toUtf8();
}

// Takes the first argument of each shortcutsChanged emission in the order they were emitted, so a
// comparison checks both which ids were announced and their order.
QList<int> idsOf(const QSignalSpy& spy) {
    QList<int> ids;
    for (const QList<QVariant>& args : spy) {
        ids << int(args.at(0).value<ShortcutIds::ShortcutsId>());
    }
    return ids;
}

// Lists the map's ids in the order map.keys() yields them; tests compare this against group order
// and signal order.
QList<int> intKeys(const ShortcutMap& map) {
    QList<int> ids;
    for (const auto id : map.keys()) {
        ids << int(id);
    }
    return ids;
}

}  // namespace

// dir_ lives as long as the test object, so files written by one test function stay until the
// whole run ends; each test uses its own file names except load, which rewrites "shortcuts" on
// every row.
class TestShortcutTable : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

private Q_SLOTS:
    // Pins the default table to 33 ids in 6 dialog groups, 13 of them single-key. Changing a
    // default breaks these counts and the 34s in tableSignals, which are 33 plus id 999.
    void defaultsAndDialogGroupsAgree() {
        const ShortcutMap& defaults = shortcut_table::defaults();
        QCOMPARE(defaults.size(), 33);
        Shortcuts table;
        QCOMPARE(table.keyMap(), defaults);

        // Every default id has exactly one row in the dialog, under a name.
        QList<int> grouped;
        for (const shortcut_table::Group& group : shortcut_table::groups()) {
            for (const auto id : group.ids) {
                grouped << int(id);
                QVERIFY2(!shortcut_table::label(id).startsWith(QLatin1Char('#')),
                         qPrintable(QString::number(id)));
            }
        }
        // The groups read in order must list exactly the default ids in map-key order, so a new
        // default needs a row in the matching position of some group.
        QCOMPARE(grouped, intKeys(defaults));
        QCOMPARE(shortcut_table::groups().size(), 6);
        // An id without a label falls back to "#" and its number; the conflict messages use the
        // same text.
        QCOMPARE(shortcut_table::label(999), QStringLiteral("#999"));

        int singleKeys = 0;
        for (const auto id : defaults.keys()) {
            if (shortcut_table::isSingleKey(id)) {
                ++singleKeys;
                // The handler watches their press and release: one key each.
                const ShortcutKeys& keys = defaults.value(id);
                // Single-key ids hold one code in k1 and nothing after it.
                QVERIFY(keys.k1 != 0 && keys.k2 == 0);
            }
        }
        QCOMPARE(singleKeys, 13);
        QVERIFY(!shortcut_table::isSingleKey(Shortcuts::ZoomIn));

        // The defaults never conflict.
        QVERIFY(!shortcut_table::findConflict(defaults, nullptr));
    }

    // keyText always prints modifiers as Ctrl, Shift, Alt, whatever slot holds them. For example,
    // (Key_K, Shift, Alt, Ctrl) becomes "Ctrl+Shift+Alt+K". It skips zero and negative codes and
    // treats Meta as an ordinary key.
    void keyText_data() {
        QTest::addColumn<ShortcutKeys>("keys");
        QTest::addColumn<QString>("text");
        const ShortcutMap& d = shortcut_table::defaults();
        QTest::newRow("save as") << d.value(Shortcuts::FileSaveAs) << "Ctrl+Shift+S";
        QTest::newRow("delete") << d.value(Shortcuts::LayerDelete) << "Del";
        QTest::newRow("eyedropper") << d.value(Shortcuts::ToolEyedropper) << "Alt";
        QTest::newRow("zoom in") << d.value(Shortcuts::ZoomIn) << "Ctrl+=";
        QTest::newRow("zoom out") << d.value(Shortcuts::ZoomOut) << "Ctrl+-";
        QTest::newRow("image size") << d.value(Shortcuts::ImageSize) << "Ctrl+Alt+I";
        QTest::newRow("brush page") << d.value(Shortcuts::BrushPanelPage) << "F5";
        QTest::newRow("shrink") << d.value(Shortcuts::BrushShrink) << "[";
        QTest::newRow("space") << d.value(Shortcuts::MoveCanvas) << "Space";
        QTest::newRow("modifiers reordered") << ShortcutKeys(Alt, Ctrl, Qt::Key_S) << "Ctrl+Alt+S";
        QTest::newRow("key first")
            << ShortcutKeys(Qt::Key_K, Shift, Alt, Ctrl) << "Ctrl+Shift+Alt+K";
        QTest::newRow("empty") << ShortcutKeys() << "";
        QTest::newRow("gaps and negatives") << ShortcutKeys(0, -7, Qt::Key_A, 0) << "A";
        QTest::newRow("meta is a key") << ShortcutKeys(Ctrl, Qt::Key_Meta) << "Ctrl+Meta";
    }
    void keyText() {
        QFETCH(ShortcutKeys, keys);
        QFETCH(QString, text);
        // The parse-back check below is skipped for empty text, for records whose first code is
        // zero, negative or a lone Alt, and for a negative second code.
        QCOMPARE(Shortcuts::keyText(keys), text);
        // What menus bind: the text parses back to the same key sequence.
        if (!text.isEmpty() && keys.k1 > 0 && keys.k1 != Alt && keys.k2 >= 0) {
            QVERIFY(!QKeySequence(text, QKeySequence::NativeText).isEmpty());
        }
    }

    // Each row is a key code, modifier flags, whether the row is single-key, and the expected
    // record. Flags become leading Ctrl, Shift, Alt codes in that fixed order. Single-key rows
    // drop Ctrl and Shift but keep Alt. A modifier key's own press is recorded with or without its
    // flag.
    void fromKeyEvent_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("singleKey");
        QTest::addColumn<ShortcutKeys>("expected");
        const int c = Qt::ControlModifier, s = Qt::ShiftModifier, a = Qt::AltModifier;
        QTest::newRow("ctrl shift k")
            << int(Qt::Key_K) << (c | s) << false << ShortcutKeys(Ctrl, Shift, Qt::Key_K);
        QTest::newRow("ctrl shift k on a single-key row")
            << int(Qt::Key_K) << (c | s) << true << ShortcutKeys(Qt::Key_K);
        QTest::newRow("all three in fixed order")
            << int(Qt::Key_S) << (a | s | c) << false << ShortcutKeys(Ctrl, Shift, Alt, Qt::Key_S);
        QTest::newRow("alt kept on a single-key row")
            << int(Qt::Key_S) << a << true << ShortcutKeys(Alt, Qt::Key_S);
        // X11 reports a modifier key's press without its own flag.
        QTest::newRow("ctrl alone, x11") << Ctrl << 0 << false << ShortcutKeys(Ctrl);
        QTest::newRow("ctrl alone, flagged") << Ctrl << c << false << ShortcutKeys(Ctrl);
        QTest::newRow("alt alone, x11") << Alt << 0 << false << ShortcutKeys(Alt);
        QTest::newRow("alt alone on a single-key row") << Alt << 0 << true << ShortcutKeys(Alt);
        QTest::newRow("shift alone") << Shift << 0 << false << ShortcutKeys(Shift);
        QTest::newRow("shift alone clears a single-key row")
            << Shift << s << true << ShortcutKeys();
        QTest::newRow("meta flag ignored")
            << int(Qt::Key_A) << int(Qt::MetaModifier) << false << ShortcutKeys(Qt::Key_A);
        QTest::newRow("meta key counts")
            << int(Qt::Key_Meta) << int(Qt::MetaModifier) << false << ShortcutKeys(Qt::Key_Meta);
        QTest::newRow("escape") << int(Qt::Key_Escape) << 0 << true << ShortcutKeys(Qt::Key_Escape);
    }
    void fromKeyEvent() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, singleKey);
        QFETCH(ShortcutKeys, expected);
        const QKeyEvent event(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers));
        // singleKey goes into both of the first two flags and false into the last; the rows cover
        // only these combinations.
        const ShortcutKeys got = ShortcutKeys::fromKeyEvent(&event, singleKey, singleKey, false);
        // Comparing the texts first gives a readable failure; the == check then also catches
        // records that print alike but differ slot by slot.
        QCOMPARE(Shortcuts::keyText(got), Shortcuts::keyText(expected));
        QVERIFY(got == expected);
    }

    // Each row gives the file bytes, what load returns, and the ids whose records differ from the
    // defaults afterwards, listed in the map's key order with their records.
    void load_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("read");
        // The ids whose record differs from the defaults afterwards, and their records.
        QTest::addColumn<QList<int>>("changedIds");
        QTest::addColumn<QList<ShortcutKeys>>("changedKeys");

        const ShortcutKeys ctrlShiftZ(Ctrl, Shift, Qt::Key_Z);
        QTest::newRow("one element changes one id")
            << "[" + element(4, ctrlShiftZ) + "]" << true << QList<int>{4}
            << QList<ShortcutKeys>{ctrlShiftZ};
        QTest::newRow("an unknown id is added")
            << "[" + element(999, ShortcutKeys(Ctrl, Qt::Key_K)) + "]" << true << QList<int>{999}
            << QList<ShortcutKeys>{ShortcutKeys(Ctrl, Qt::Key_K)};
        // An element without "keys" sets id 250 to an empty record.
        QTest::newRow("no keys clears") << QByteArray(R"([{"id": 250}])") << true << QList<int>{250}
                                        << QList<ShortcutKeys>{ShortcutKeys()};
        // Only whole numbers are kept: "x", 1.5 and null read as 0, while 66 stays.
        QTest::newRow("non-numeric codes read as 0")
            << QByteArray(R"([{"id": 251, "keys": {"k1": "x", "k2": 66, "k3": 1.5, "k4": null}}])")
            << true << QList<int>{251} << QList<ShortcutKeys>{ShortcutKeys(0, 66)};
        // Codes that do not fit an int become 0. 2147483648 is one past the int maximum and reads
        // as 0, while 2147483647 is kept.
        QTest::newRow("codes out of range read as 0")
            << QByteArray(R"([{"id": 251, "keys": {"k1": 1e300, "k2": -3e9, "k3": 2147483648, )"
                          R"("k4": 2147483647}}])")
            << true << QList<int>{251} << QList<ShortcutKeys>{ShortcutKeys(0, 0, 0, 2147483647)};
        // The id itself is past the 32-bit range, so the record lands under id 0; its keys are
        // still read.
        QTest::newRow("an id out of range is id 0")
            << QByteArray(R"([{"id": 4294967300, "keys": {"k1": 66}}])") << true << QList<int>{0}
            << QList<ShortcutKeys>{ShortcutKeys(66)};
        // All three non-object elements map to id 0 with an empty record, so only one changed id
        // results.
        QTest::newRow("non-object elements are id 0")
            << QByteArray(R"([1, "a", []])") << true << QList<int>{0}
            << QList<ShortcutKeys>{ShortcutKeys()};
        QTest::newRow("repeated ids: the last wins")
            << "[" + element(4, ShortcutKeys(Qt::Key_A)) + "," +
                   element(4, ShortcutKeys(Qt::Key_B)) + "]"
            << true << QList<int>{4} << QList<ShortcutKeys>{ShortcutKeys(Qt::Key_B)};
        QTest::newRow("empty array")
            << QByteArray("[]") << true << QList<int>{} << QList<ShortcutKeys>{};
        // Rows that read false must leave every default untouched, so their expected lists are
        // empty.
        QTest::newRow("not json") << QByteArray("ctrl+s") << false << QList<int>{}
                                  << QList<ShortcutKeys>{};
        QTest::newRow("not an array") << "{\"a\": " + element(4, ctrlShiftZ) + "}" << false
                                      << QList<int>{} << QList<ShortcutKeys>{};
        QTest::newRow("cut short") << "[" + element(4, ctrlShiftZ).left(20) << false << QList<int>{}
                                   << QList<ShortcutKeys>{};
        QTest::newRow("not utf-8") << QByteArray("[{\"id\": 4, \"keys\": \"\xff\xfe\xfd\"}]")
                                   << false << QList<int>{} << QList<ShortcutKeys>{};
        // 200000 levels of nesting must be refused by returning false.
        QTest::newRow("deeply nested") << QByteArray(200000, '[') + QByteArray(200000, ']') << false
                                       << QList<int>{} << QList<ShortcutKeys>{};
        // Appends elements until the text exceeds kMaxFileBytes, then closes the array. The JSON
        // is valid, so the false result comes from the size limit alone.
        QByteArray huge = "[";
        while (huge.size() <= shortcut_table::kMaxFileBytes) {
            huge += element(4, ctrlShiftZ) + ",";
        }
        huge += element(4, ctrlShiftZ) + "]";
        QTest::newRow("huge") << huge << false << QList<int>{} << QList<ShortcutKeys>{};
        // 5001 valid elements below the size limit. The expected list puts id 4 before 1000..5999
        // because it is gathered by walking the map, not the file.
        QByteArray manyIds = "[";
        for (int id = 1000; id < 6000; ++id) {
            manyIds += element(id, ShortcutKeys(Qt::Key_A)) + ",";
        }
        manyIds += element(4, ctrlShiftZ) + "]";
        QList<int> added;
        QList<ShortcutKeys> addedKeys;
        added << 4;
        addedKeys << ctrlShiftZ;
        for (int id = 1000; id < 6000; ++id) {
            added << id;
            addedKeys << ShortcutKeys(Qt::Key_A);
        }
        QTest::newRow("many ids within the limit") << manyIds << true << added << addedKeys;
    }
    void load() {
        QFETCH(QByteArray, file);
        QFETCH(bool, read);
        QFETCH(QList<int>, changedIds);
        QFETCH(QList<ShortcutKeys>, changedKeys);
        const QString path = writeFile(dir_, QStringLiteral("shortcuts"), file);
        QVERIFY(!path.isEmpty());

        Shortcuts table;
        QSignalSpy changed(&table, &Shortcuts::shortcutsChanged);
        // load emits no shortcutsChanged even when it changes ids; listeners learn of a load only
        // through later calls.
        QCOMPARE(table.load(path), read);
        QCOMPARE(changed.count(), 0);

        const ShortcutMap& defaults = shortcut_table::defaults();
        QList<int> ids;
        QList<ShortcutKeys> keys;
        const ShortcutMap& map = table.keyMap();
        for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
            // Collects ids the defaults lack or whose record differs.
            if (!defaults.contains(it.key()) || defaults.value(it.key()) != it.value()) {
                ids << it.key();
                keys << it.value();
            }
        }
        // A load only adds or replaces records; it never drops a default id.
        for (auto it = defaults.constBegin(); it != defaults.constEnd(); ++it) {
            QVERIFY(map.contains(it.key()));
        }
        QCOMPARE(ids, changedIds);
        QVERIFY(keys == changedKeys);
    }

    // A failed load of a missing file or a folder keeps an earlier setKeys edit rather than
    // resetting to the defaults.
    void loadOfMissingFileKeepsTable() {
        Shortcuts table;
        table.setKeys(Shortcuts::FileSave, Qt::Key_F2, 0, 0, 0);
        QVERIFY(!table.load(dir_.filePath(QStringLiteral("none"))));
        QVERIFY(!table.load(dir_.path()));  // a folder
        QVERIFY(table.keysOf(Shortcuts::FileSave) == ShortcutKeys(Qt::Key_F2));
    }

    // The written file read back by another JSON reader: every id ascending,
    // "id" before "keys", "k1" to "k4" with zeros, four-space indentation; and
    // an id the program does not define survives a load and a save.
    void saveWritesEveryIdInOrder() {
        // The file lists 999 before 0, so sorted output proves that save orders the ids itself.
        const QString path = writeFile(dir_, QStringLiteral("with999"),
                                       "[" + element(999, ShortcutKeys(Ctrl, Qt::Key_K)) + "," +
                                           element(0, ShortcutKeys()) + "]");
        Shortcuts table;
        QVERIFY(table.load(path));
        const QString out = dir_.filePath(QStringLiteral("saved"));
        QVERIFY(table.save(out));

        // object_pairs_hook=list keeps each object's members as ordered pairs. Each printed line
        // is therefore the id, the member names, the key names and the key values in written
        // order. python3 must be on the PATH.
        const char* script =
            "import json, sys\n"
            "doc = json.load(open(sys.argv[1], encoding='utf-8'), object_pairs_hook=list)\n"
            "for el in doc:\n"
            "    names = [k for k, _ in el]\n"
            "    keys = dict(el)['keys']\n"
            "    print(dict(el)['id'], ','.join(names), ','.join(k for k, _ in keys),\n"
            "          ','.join(str(v) for _, v in keys))\n";
        QProcess python;
        python.start(QStringLiteral("python3"),
                     {QStringLiteral("-c"), QString::fromLatin1(script), out});
        QVERIFY(python.waitForFinished(30000));
        QCOMPARE(python.exitCode(), 0);
        const QStringList lines =
            QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);

        // Expected order: id 0, then the defaults ascending, then 999.
        QList<int> expectedIds = intKeys(shortcut_table::defaults());
        expectedIds.prepend(0);
        expectedIds << 999;
        QCOMPARE(lines.size(), expectedIds.size());
        for (int i = 0; i < lines.size(); ++i) {
            const QStringList fields = lines[i].split(' ');
            QCOMPARE(fields.size(), 4);
            QCOMPARE(fields[0].toInt(), expectedIds[i]);
            QCOMPARE(fields[1], QStringLiteral("id,keys"));
            QCOMPARE(fields[2], QStringLiteral("k1,k2,k3,k4"));
        }
        QCOMPARE(lines[1], QStringLiteral("1 id,keys k1,k2,k3,k4 16777249,78,0,0"));
        // The Ctrl+K record given to 999 in the input file comes back as the Ctrl code and
        // Qt::Key_K.
        QCOMPARE(lines.last(), QStringLiteral("999 id,keys k1,k2,k3,k4 16777249,75,0,0"));

        QFile file(out);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Checks the raw bytes: four spaces per level, and the zero in k1 of id 0 written out, not
        // left out.
        const QList<QByteArray> raw = file.readAll().split('\n');
        QCOMPARE(raw.value(0), QByteArray("["));
        QCOMPARE(raw.value(1), QByteArray("    {"));
        QCOMPARE(raw.value(2), QByteArray("        \"id\": 0,"));
        QCOMPARE(raw.value(3), QByteArray("        \"keys\": {"));
        QCOMPARE(raw.value(4), QByteArray("            \"k1\": 0,"));

        // Read back into a fresh table: the same table.
        Shortcuts again;
        // A second load of the saved file must give an equal map, so save and load round-trip
        // every id, including 0 and 999.
        QVERIFY(again.load(out));
        QCOMPARE(again.keyMap(), table.keyMap());
    }

    // save creates no missing folders and fails when a folder holds the path; a failed save leaves
    // the table at the defaults.
    void saveToUnwritablePlaceFails() {
        Shortcuts table;
        QVERIFY(!table.save(dir_.filePath(QStringLiteral("missing/folder/shortcuts"))));
        QVERIFY(!table.save(dir_.path()));  // a folder in the way
        QCOMPARE(table.keyMap(), shortcut_table::defaults());
    }

    // Each row applies its records to a copy of the live table and expects a conflict message, or
    // "" when none is found.
    void conflicts_data() {
        QTest::addColumn<QList<int>>("ids");
        QTest::addColumn<QList<ShortcutKeys>>("keys");
        QTest::addColumn<QString>("message");
        // Giving id 4 Ctrl+Shift+Z collides with another default; the message names the lower id
        // first.
        QTest::newRow("lower id named first")
            << QList<int>{4} << QList<ShortcutKeys>{ShortcutKeys(Ctrl, Shift, Qt::Key_Z)}
            << "“保存”与“前进一步”的快捷键冲突！";
        QTest::newRow("tool keys")
            << QList<int>{250} << QList<ShortcutKeys>{ShortcutKeys(Qt::Key_E)}
            << "“画笔”与“橡皮”的快捷键冲突！";
        // Empty records are never compared as equal keys.
        QTest::newRow("two cleared rows never conflict")
            << QList<int>{252, 253} << QList<ShortcutKeys>{ShortcutKeys(), ShortcutKeys()} << "";
        // Id 999 has no label, so the message uses "#999".
        QTest::newRow("an id without a row")
            << QList<int>{999} << QList<ShortcutKeys>{ShortcutKeys(Ctrl, Qt::Key_N)}
            << "“新建”与“#999”的快捷键冲突！";
        // Both edits create a collision; findConflict reports one only, the first in ascending id
        // order.
        QTest::newRow("first pair in id order")
            << QList<int>{205, 103}
            << QList<ShortcutKeys>{ShortcutKeys(Qt::Key_B), ShortcutKeys(Qt::Key_H)}
            << "“水平翻转画布”与“清除图层”的快捷键冲突！";
        // All four slots take part in the comparison; a difference in k4 alone is no conflict.
        QTest::newRow("four keys differing in the last: no conflict")
            << QList<int>{1, 2}
            << QList<ShortcutKeys>{ShortcutKeys(Ctrl, Shift, Alt, Qt::Key_K),
                                   ShortcutKeys(Ctrl, Shift, Alt, Qt::Key_L)}
            << "";
    }
    void conflicts() {
        QFETCH(QList<int>, ids);
        QFETCH(QList<ShortcutKeys>, keys);
        QFETCH(QString, message);
        // Edits go to a copy, so rows never change the live table that later rows copy.
        Shortcuts copy(*Shortcuts::instance());
        for (int i = 0; i < ids.size(); ++i) {
            const ShortcutKeys& k = keys[i];
            copy.setKeys(Shortcuts::ShortcutsId(ids[i]), k.k1, k.k2, k.k3, k.k4);
        }
        shortcut_table::Conflict conflict;
        // conflictText is called only when a conflict was found.
        const bool found = shortcut_table::findConflict(copy.keyMap(), &conflict);
        QCOMPARE(found, !message.isEmpty());
        QCOMPARE(found ? shortcut_table::conflictText(conflict) : QString(), message);
    }

    // "恢复默认值" tells every listener, so that menus follow the handler's keys;
    // assign does the same for a confirmed edit; setDefaults alone is silent.
    void tableSignals() {
        // keysOf on an unknown id adds it with an empty record, which is why the size goes from 33
        // to 34.
        Shortcuts table;
        QSignalSpy changed(&table, &Shortcuts::shortcutsChanged);
        QVERIFY(table.setKeys(Shortcuts::FileSave, Qt::Key_F2, 0, 0, 0));
        QCOMPARE(idsOf(changed), QList<int>{4});
        QVERIFY(table.keysOf(Shortcuts::ShortcutsId(999)).isEmpty());  // added, no signal
        QCOMPARE(table.keyMap().size(), 34);
        changed.clear();

        // The copy has no parent and is not watched by the spy; only the original's signals are
        // counted.
        Shortcuts copy(table);
        QVERIFY(copy.parent() == nullptr);
        QCOMPARE(copy.keyMap(), table.keyMap());
        // setDefaults resets the default ids but keeps 999, so the size stays 34.
        copy.setDefaults();
        QVERIFY(copy.keysOf(Shortcuts::FileSave) ==
                shortcut_table::defaults().value(Shortcuts::FileSave));
        QCOMPARE(copy.keyMap().size(), 34);  // other ids stay
        QCOMPARE(changed.count(), 0);

        copy.setKeys(Shortcuts::ToolBrush, Qt::Key_P, 0, 0, 0);
        // assign announces every id in the copy's map in key order, not only the ones that differ.
        table.assign(copy);
        QCOMPARE(idsOf(changed), intKeys(copy.keyMap()));
        QVERIFY(table.keysOf(Shortcuts::ToolBrush) == ShortcutKeys(Qt::Key_P));
        changed.clear();

        // restoreDefaults also announces all 34 ids, including 999.
        table.restoreDefaults();
        QCOMPARE(idsOf(changed), intKeys(table.keyMap()));
        QCOMPARE(changed.count(), 34);
        QVERIFY(table.keysOf(Shortcuts::ToolBrush) == ShortcutKeys(Qt::Key_B));
    }
};

QTEST_MAIN(TestShortcutTable)
#include "tst_shortcut_table.moc"
