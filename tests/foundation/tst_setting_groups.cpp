/*
 * Tests the layout and panel groups of the settings tree (menu, colour panel, pen, layer, tools
 * and publish) through the file s.dat. writeStored and readStored encode and decode that file with
 * SettingStorage, so a test can plant any JSON before a Setting loads it and can inspect what stop
 * wrote. The tests separate constructor defaults from the defaults readers give missing keys. They
 * check which fields are persisted, how readers handle wrong types, the recent-files rules and the
 * colour groups' parent links and saving. They also check the load-time limits on every list,
 * including for files from the fuzz corpus.
 */
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "foundation/color_utils.h"
#include "foundation/setting.h"
#include "foundation/setting_storage.h"
#include "support/fresh_data_home.h"

namespace {

// Returns an empty object when there is no file, so later lookups give undefined values.
QJsonObject readStored(const QString& dir) {
    QFile f(QDir(dir).filePath("s.dat"));
    return f.open(QIODevice::ReadOnly) ? SettingStorage::decode(f.readAll()) : QJsonObject();
}

// mkpath runs first because the test's data folder may not exist yet; Truncate replaces any
// earlier file.
void writeStored(const QString& dir, const QJsonObject& obj) {
    QVERIFY(QDir().mkpath(dir));
    QFile f(QDir(dir).filePath("s.dat"));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(SettingStorage::encode(obj));
}

}  // namespace

// The groups of the main window's layout and panels, through "s.dat".
class TestSettingGroups : public QObject {
    Q_OBJECT

    QTemporaryDir home_;
    QString dir_;  // the data folder of the current test

    // Starts a settings tree on the current data folder, as the program does.
    static void start(Setting& s) {
        // The long wait keeps the background writer idle, so the file changes only when stop runs.
        s.storage.setWaitInterval(600000);
        s.load();
    }

private Q_SLOTS:
    void init() { dir_ = freshDataHome(home_); }

    void constructorAndReaderDefaultsDiffer() {
        {
            Setting s;  // no file at all: constructor values
            start(s);
            QVERIFY(s.menu.showImportImageCountWarning);
            QVERIFY(s.menu.showNavigator);
            QVERIFY(!s.menu.colorAndBrushOnRightSide);
            QVERIFY(s.menu.navigatorAndLayerOnRightSide);
            QVERIFY(s.menu.colorTopOfBrush);
            QVERIFY(s.colorPanel.showHsvSlider);
            QCOMPARE(s.colorPanel.color1, QColor(255, 0, 0));
            QCOMPARE(s.colorPanel.color2, QColor(0, 0, 255));
            QCOMPARE(s.toolsSetting.textColor, QColor(0, 0, 0));
            QCOMPARE(s.layerPanel.touGuangTaiOpacity, 30);
            s.stop();
        }
        // Group objects that exist but lack the keys: reader defaults.
        writeStored(dir_, {{"setting.Menu", QJsonObject{{"showNavigator", false}}},
                           {"setting.ColorPanel", QJsonObject{{"showHistoryColor", true}}},
                           {"setting.ToolsSetting", QJsonObject{{"other", 1}}},
                           {"setting.LayerPanel", QJsonObject{}}});
        Setting s;
        start(s);
        // Where a group object exists, missing keys take reader defaults that differ from the
        // constructor's. navigatorAndLayerOnRightSide, colorTopOfBrush and showHsvSlider become
        // false, and colours become white. showImportImageCountWarning and touGuangTaiOpacity 30
        // are the same either way.
        QVERIFY(!s.menu.showNavigator);
        QVERIFY(s.menu.showImportImageCountWarning);
        QVERIFY(!s.menu.navigatorAndLayerOnRightSide);
        QVERIFY(!s.menu.colorTopOfBrush);
        QVERIFY(!s.colorPanel.showHsvSlider);
        QVERIFY(s.colorPanel.showHistoryColor);
        QCOMPARE(s.colorPanel.color1, QColor(255, 255, 255));  // missing colour text
        QCOMPARE(s.toolsSetting.textColor, QColor(255, 255, 255));
        QVERIFY(!s.layerPanel.openTouGuangTai);
        QCOMPARE(s.layerPanel.touGuangTaiOpacity, 30);
        s.stop();
    }

    void groupsRoundTripWithTheirKeys() {
        {
            Setting s;
            start(s);
            s.menu.showNavigator = false;
            s.menu.colorAndBrushOnRightSide = true;
            s.menu.lastBuildCanvasWidth = 1920;
            s.menu.lastBuildCanvasHeight = 1080;
            s.menu.lastBuildCanvasPpi = 300;
            s.menu.animationShown = true;
            // Each group's save() copies it into the root, and stop then writes the file.
            s.menu.save();
            s.penPanel.openedGroupIds = {"g1", "g2"};
            s.penPanel.smoothValue = 7;
            s.penPanel.save();
            s.layerPanel.openTouGuangTai = true;
            s.layerPanel.touGuangTaiOpacity = 55;
            s.layerPanel.save();
            s.toolsSetting.textColor = QColor(1, 2, 3);
            s.toolsSetting.save();
            s.publish.historyTopics = {{4, "cover", "话题", "12万"}, {5, "", "second", ""}};
            s.publish.save();
            s.stop();
        }
        const QJsonObject stored = readStored(dir_);
        // Only the keys a group writes appear in the file, and colours are written as #rrggbb
        // text.
        QCOMPARE(stored["setting.LayerPanel"].toObject(),
                 (QJsonObject{{"openTouGuangTai", true}, {"touGuangTaiOpacity", 55}}));
        QCOMPARE(stored["setting.ToolsSetting"].toObject(),
                 (QJsonObject{{"textColor", "#010203"}}));
        // A history topic stores only its id and name, so cover and followText come back empty.
        QCOMPARE(stored["setting.Publish"].toObject()["historyTopics"].toArray().first().toObject(),
                 (QJsonObject{{"id", 4}, {"name", "话题"}}));
        // The menu keys include recentOpens and keys left at their defaults, but not
        // lastBuildCanvasPpi or animationShown, which reload as 0 and false.
        const QStringList menuKeys = stored["setting.Menu"].toObject().keys();
        QCOMPARE(menuKeys, (QStringList{"colorAndBrushOnRightSide", "colorTopOfBrush",
                                        "lastBuildCanvasHeight", "lastBuildCanvasWidth",
                                        "navigatorAndLayerOnRightSide", "recentOpens",
                                        "showImportImageCountWarning", "showNavigator"}));
        QCOMPARE(stored["setting.PenPanel"].toObject().keys(),
                 (QStringList{"openedGroupIds", "smoothValue"}));

        Setting s;
        start(s);
        QVERIFY(!s.menu.showNavigator);
        QVERIFY(s.menu.colorAndBrushOnRightSide);
        QCOMPARE(s.menu.lastBuildCanvasWidth, 1920);
        QCOMPARE(s.menu.lastBuildCanvasHeight, 1080);
        QCOMPARE(s.menu.lastBuildCanvasPpi, 0);  // not saved
        QVERIFY(!s.menu.animationShown);         // not saved
        // openedGroupIds is a set in memory and an array in the file.
        QCOMPARE(s.penPanel.openedGroupIds, (QSet<QString>{"g1", "g2"}));
        QCOMPARE(s.penPanel.smoothValue, 7);
        QVERIFY(s.layerPanel.openTouGuangTai);
        QCOMPARE(s.layerPanel.touGuangTaiOpacity, 55);
        QCOMPARE(s.toolsSetting.textColor, QColor(1, 2, 3));
        QCOMPARE(s.publish.historyTopics.size(), 2);
        QCOMPARE(s.publish.historyTopics[0].id, 4);
        QCOMPARE(s.publish.historyTopics[0].name, QStringLiteral("话题"));
        QVERIFY(s.publish.historyTopics[0].cover.isEmpty());
        QVERIFY(s.publish.historyTopics[0].followText.isEmpty());
        s.stop();
    }

    void readersToleratePoorElements() {
        // Duplicates collapse in the set, and the non-text 5 becomes an empty string.
        const QJsonObject pen{{"openedGroupIds", QJsonArray{"a", "a", "b", 5}}, {"smoothValue", 3}};
        // A non-object topic and an object with a non-numeric id each still give a topic with
        // default fields.
        const QJsonObject publish{{"historyTopics", QJsonArray{7, QJsonObject{{"id", "x"}}}}};
        // There are five entries: an older plain-text path, a number, a valid object, an array,
        // and an object whose time is too large for a qint64. The number and the array are
        // skipped, which leaves three.
        const QJsonArray recent{"D:/a.zov", 3, QJsonObject{{"path", "/b.zov"}, {"time", 9}},
                                QJsonArray(), QJsonObject{{"path", "/huge.zov"}, {"time", 1e300}}};
        writeStored(dir_, {{"setting.PenPanel", pen},
                           {"setting.Publish", publish},
                           {"setting.Menu", QJsonObject{{"recentOpens", recent}}}});
        Setting s;
        start(s);
        QCOMPARE(s.penPanel.openedGroupIds, (QSet<QString>{"a", "b", ""}));
        QCOMPARE(s.penPanel.smoothValue, 3);
        QCOMPARE(s.publish.historyTopics.size(), 2);
        QCOMPARE(s.publish.historyTopics[0].id, 0);
        QCOMPARE(s.publish.historyTopics[1].name, QString());
        // The older text form is kept unchanged; other wrong types are skipped.
        QCOMPARE(s.menu.recentOpens.size(), 3);
        QCOMPARE(s.menu.recentOpens[0].path, QStringLiteral("D:/a.zov"));
        QCOMPARE(s.menu.recentOpens[0].time, qint64(0));
        QVERIFY(!s.menu.recentOpens[0].isDraft);
        QCOMPARE(s.menu.recentOpens[1].time, qint64(9));
        // A time no integer can hold reads as the default.
        QCOMPARE(s.menu.recentOpens[2].time, qint64(0));
        // The next change writes objects only.
        s.menu.addRecentOpen("/c.zov", false);
        s.stop();
        // After the write, every stored entry is an object, including the one read from text.
        for (const QJsonValue& v :
             readStored(dir_)["setting.Menu"].toObject()["recentOpens"].toArray()) {
            QVERIFY(v.isObject());
        }
    }

    void recentOpens() {
        Setting s;
        start(s);
        setting::Menu& menu = s.menu;
        QSignalSpy refresh(&menu, &setting::Menu::refreshRecentOpens);
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        menu.addRecentOpen("/home/p/Work/A.zov", false);
        menu.addRecentOpen("/home/p/other.zov", false);
        menu.addRecentOpen("/home/p//Work/./A.zov", false);  // the same work, uncleaned
        // Paths are cleaned before comparing, so the third add moves the existing entry to the
        // front instead of adding a new one; the newest entry sits at index 0.
        QCOMPARE(menu.recentOpens.size(), 2);
        QCOMPARE(menu.recentOpens[0].path, QStringLiteral("/home/p/Work/A.zov"));
        QVERIFY(menu.recentOpens[0].time >= before);
        // Case matters on this platform: a different file.
        menu.addRecentOpen("/home/p/work/a.zov", false);
        QCOMPARE(menu.recentOpens.size(), 3);
        // A draft is recorded by its id with isDraft set, and it goes to the front like a path
        // does.
        menu.addRecentOpen("3f2a9c", true);
        QCOMPARE(menu.recentOpens[0].path, QStringLiteral("3f2a9c"));
        QVERIFY(menu.recentOpens[0].isDraft);
        QCOMPARE(refresh.count(), 0);  // the caller announces changes

        // Counts the entries in the in-memory root, which each add and each effective remove
        // update by saving.
        auto storedCount = [&s] {
            return s.root["setting.Menu"].toObject()["recentOpens"].toArray().size();
        };
        QCOMPARE(storedCount(), 4);  // every add saved
        // Removing the group from the root shows whether the next call saves anything.
        s.root.remove("setting.Menu");
        menu.removeRecentOpen("/home/p/nothere.zov");
        QVERIFY(!s.root.contains("setting.Menu"));  // nothing removed, nothing saved
        menu.removeRecentOpen("/home/p/Work/A.zov");
        QCOMPARE(menu.recentOpens.size(), 3);
        QCOMPARE(storedCount(), 3);
        s.stop();

        // A new Setting must read back the order and the draft flag.
        Setting t;
        start(t);
        QCOMPARE(t.menu.recentOpens.size(), 3);
        QCOMPARE(t.menu.recentOpens[0].path, QStringLiteral("3f2a9c"));
        QVERIFY(t.menu.recentOpens[0].isDraft);
        t.stop();
    }

    void recentListKeepsHundred() {
        setting::Menu menu;
        // 101 adds keep the newest 100: each add goes to the front, and the oldest entry falls off
        // the end.
        for (int i = 0; i < 101; ++i) {
            menu.addRecentOpen(QStringLiteral("/w/%1.zov").arg(i), false);
        }
        QCOMPARE(menu.recentOpens.size(), 100);
        QCOMPARE(menu.recentOpens.first().path, QStringLiteral("/w/100.zov"));
        QCOMPARE(menu.recentOpens.last().path, QStringLiteral("/w/1.zov"));  // /w/0 dropped
    }

    // These are the normalised keys from windowsRecentPath. Text is lowered, forward slashes
    // become backslashes and each doubled separator becomes one. Pairs are collapsed once from
    // left to right, so three backslashes leave two. Draft ids are lowered in the same way.
    void windowsRecentPathRule_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("stored");
        QTest::newRow("slashes and case") << "C:/Work/A.zov"
                                          << "c:\\work\\a.zov";
        QTest::newRow("doubled backslashes") << "C:\\\\Work\\\\A.zov"
                                             << "c:\\work\\a.zov";
        QTest::newRow("run of three leaves two") << "C:\\\\\\A.zov"
                                                 << "c:\\\\a.zov";
        QTest::newRow("mixed") << "D://x\\y.zov"
                               << "d:\\x\\y.zov";
        QTest::newRow("draft id") << "AB12"
                                  << "ab12";
    }
    void windowsRecentPathRule() {
        QFETCH(QString, path);
        QFETCH(QString, stored);
        QCOMPARE(setting::Menu::windowsRecentPath(path), stored);
    }

    void colorPanel() {
        {
            Setting s;
            start(s);
            setting::ColorPanel& panel = s.colorPanel;
            // A fresh panel holds only the built-in group of 20 colours, plus a separate, empty
            // history group.
            QCOMPARE(panel.groups.size(), 1);
            setting::ColorGroup* builtin = panel.groups.first();
            QVERIFY(builtin->builtin);
            QCOMPARE(builtin->name, QStringLiteral("基本色"));
            QCOMPARE(builtin->colors.size(), 20);
            QCOMPARE(builtin->colors.first(), QColor(0, 0, 0));
            QCOMPARE(builtin->colors.at(8), QColor(0xdc, 0x30, 0x23));
            QCOMPARE(builtin->colors.last(), QColor(0x4a, 0x42, 0x66));
            QCOMPARE(panel.historyGroup->name, QStringLiteral("记忆色"));
            QVERIFY(panel.historyGroup->colors.isEmpty());
            // Each group has a 32-character id, and the built-in and history ids differ.
            QCOMPARE(builtin->id.size(), 32);
            QVERIFY(builtin->id != panel.historyGroup->id);

            QSignalSpy changed(&panel, &setting::ColorPanel::changed);
            // addColorGroup appends a group parented to the panel, emits changed once and saves
            // the panel into the root at once.
            setting::ColorGroup* mine = panel.addColorGroup("我的");
            QCOMPARE(changed.count(), 1);
            QVERIFY(s.root.contains("setting.ColorPanel"));
            QCOMPARE(panel.groups.last(), mine);
            QCOMPARE(mine->parent(), &panel);
            mine->colors = {QColor(1, 2, 3), QColor(250, 251, 252)};
            mine->isChecked = true;
            builtin->isChecked = true;
            panel.historyGroup->colors = {QColor(9, 9, 9)};
            panel.color1 = QColor(0x12, 0x34, 0x56);
            // A change inside a group climbs through the panel to the root.
            mine->save();
            // After the save climbs to the root, the panel is no longer dirty and the root already
            // holds the group's two colours.
            QVERIFY(!panel.dirty);
            QCOMPARE(s.root["setting.ColorPanel"]
                         .toObject()["selfColorsGroups"]
                         .toArray()
                         .first()
                         .toObject()["colors"]
                         .toArray()
                         .size(),
                     2);
            s.stop();
        }
        const QJsonObject stored = readStored(dir_)["setting.ColorPanel"].toObject();
        // The built-in group's check state is saved as a single flag rather than as a group.
        QCOMPARE(stored["buildinGroupChecked"].toBool(), true);
        QCOMPARE(stored["color1"].toString(), QStringLiteral("#123456"));
        const QJsonArray saved = stored["selfColorsGroups"].toArray();
        QCOMPARE(saved.size(), 1);  // never the built-in group
        QCOMPARE(saved.first().toObject(),
                 (QJsonObject{{"name", "我的"},
                              {"isChecked", true},
                              {"colors", QJsonArray{"#010203", "#fafbfc"}}}));
        // History colours are stored in an object of their own, apart from the user groups.
        QCOMPARE(stored["historyColors"].toObject()["colors"].toArray(), QJsonArray{"#090909"});

        Setting s;
        start(s);
        // On load, the built-in group is rebuilt first and the saved groups follow it, each
        // parented to the panel.
        QCOMPARE(s.colorPanel.groups.size(), 2);
        QVERIFY(s.colorPanel.groups[0]->builtin);
        QVERIFY(s.colorPanel.groups[0]->isChecked);
        QCOMPARE(s.colorPanel.groups[0]->colors.size(), 20);
        QCOMPARE(s.colorPanel.groups[1]->name, QStringLiteral("我的"));
        QCOMPARE(s.colorPanel.groups[1]->colors.last(), QColor(250, 251, 252));
        QCOMPARE(s.colorPanel.groups[1]->parent(), &s.colorPanel);
        QCOMPARE(s.colorPanel.historyGroup->colors, QList<QColor>{QColor(9, 9, 9)});
        QCOMPARE(s.colorPanel.color1, QColor(0x12, 0x34, 0x56));
        s.stop();
    }

    void colorGroupReadsOddColours() {
        setting::ColorGroup group;
        group.colors = {QColor(1, 1, 1)};
        group.deserialize({{"name", "g"}, {"colors", QJsonArray{"#12", 5, "#a0b0c0"}}});
        // Appended, not replaced; short and non-text entries become white.
        QCOMPARE(group.colors, (QList<QColor>{QColor(1, 1, 1), QColor(255, 255, 255),
                                              QColor(255, 255, 255), QColor(0xa0, 0xb0, 0xc0)}));
        group.deserialize({});
        QCOMPARE(group.name, QStringLiteral("g"));  // an empty object changes nothing
    }

    // A 61 KB file once made 21 million colour groups (6.5 GB) at every start.
    void colourGroupsFromFuzzingStopAtTheLimit() {
        QVERIFY(QDir().mkpath(dir_));
        QVERIFY(QFile::copy(
            QStringLiteral(ZOV_FUZZ_CORPUS_DIR "/settings_file/sdat-21M-colour-groups.dat"),
            QDir(dir_).filePath("s.dat")));
        Setting s;
        start(s);
        // Reading stops after kMaxUserGroups user groups, plus the built-in one, and the last
        // group kept is still parented to the panel.
        QCOMPARE(s.colorPanel.groups.size(), 1 + setting::ColorPanel::kMaxUserGroups);
        QVERIFY(s.colorPanel.groups.first()->builtin);
        QCOMPARE(s.colorPanel.groups.last()->parent(), &s.colorPanel);
        s.stop();
    }

    // Every list is bounded where it is read; the first entries survive.
    void listsAreBoundedAtLoad() {
        QJsonArray recent, topics, ids, colors, groups;
        // 150 entries exceed the recent-file, topic and colour limits; recent times fall as i
        // grows, so order does not follow time.
        for (int i = 0; i < 150; ++i) {
            recent.append(QJsonObject{{"path", QString("/w/%1.zov").arg(i)}, {"time", 1000 - i}});
            topics.append(QJsonObject{{"id", i}, {"name", QString::number(i)}});
            colors.append(colorToHex(QColor(i, 0, 0)));
        }
        // 1200 group ids and 1200 groups exceed their limits, and each group carries all 150
        // colours.
        for (int i = 0; i < 1200; ++i) {
            ids.append(QString("g%1").arg(i));
            groups.append(QJsonObject{{"name", QString::number(i)}, {"colors", colors}});
        }
        writeStored(dir_, {{"setting.Menu", QJsonObject{{"recentOpens", recent}}},
                           {"setting.Publish", QJsonObject{{"historyTopics", topics}}},
                           {"setting.PenPanel", QJsonObject{{"openedGroupIds", ids}}},
                           {"setting.ColorPanel",
                            QJsonObject{{"historyColors", QJsonObject{{"colors", colors}}},
                                        {"selfColorsGroups", groups}}}});
        Setting s;
        start(s);
        QCOMPARE(s.menu.recentOpens.size(), setting::Menu::kMaxRecentOpens);
        // Because the first entries survive, the last recent path kept is /w/99, the 100th entry.
        QCOMPARE(s.menu.recentOpens.last().path, QStringLiteral("/w/99.zov"));
        QCOMPARE(s.publish.historyTopics.size(), setting::Publish::kMaxHistoryTopics);
        // The last topic kept has id 4, so five topics are kept.
        QCOMPARE(s.publish.historyTopics.last().id, 4);
        QCOMPARE(s.penPanel.openedGroupIds.size(), setting::PenPanel::kMaxOpenedGroupIds);
        QVERIFY(s.penPanel.openedGroupIds.contains("g999"));
        QCOMPARE(s.colorPanel.historyGroup->colors.size(), setting::ColorPanel::kMaxHistoryColors);
        QCOMPARE(s.colorPanel.groups.size(), 1 + setting::ColorPanel::kMaxUserGroups);
        const setting::ColorGroup* last = s.colorPanel.groups.last();
        // The last group kept is named 999, the 1000th. Its colours are cut to kMaxColors and end
        // with red 39, so 40 colours are kept.
        QCOMPARE(last->name, QStringLiteral("999"));
        QCOMPARE(last->colors.size(), setting::ColorGroup::kMaxColors);
        QCOMPARE(last->colors.last(), QColor(39, 0, 0));
        // The built-in group is not a user group: its 20 colours stay.
        QCOMPARE(s.colorPanel.groups.first()->colors.size(), 20);
        s.stop();
    }

    // The smoothing level reaches the stroke stabiliser as it is read: a level
    // of 2^30 once crashed every smoothed stroke.
    void smoothingLevelIsClamped_data() {
        QTest::addColumn<QJsonValue>("stored");
        QTest::addColumn<int>("level");
        // Stored levels are clamped into 0–15, so 20 becomes 15 and -3 becomes 0.
        QTest::newRow("in range") << QJsonValue(7) << 7;
        QTest::newRow("top of range") << QJsonValue(15) << 15;
        QTest::newRow("above") << QJsonValue(20) << 15;
        QTest::newRow("negative") << QJsonValue(-3) << 0;
        QTest::newRow("2^30 from fuzzing") << QJsonValue() << 15;
    }
    void smoothingLevelIsClamped() {
        QFETCH(QJsonValue, stored);
        QFETCH(int, level);
        // A null stored value selects the fuzz-corpus file, while the other rows write their value
        // directly.
        if (stored.isNull()) {
            QVERIFY(QDir().mkpath(dir_));
            QVERIFY(QFile::copy(
                QStringLiteral(ZOV_FUZZ_CORPUS_DIR "/settings_file/sdat-smooth-level-2pow30.dat"),
                QDir(dir_).filePath("s.dat")));
        } else {
            writeStored(dir_, {{"setting.PenPanel", QJsonObject{{"smoothValue", stored}}}});
        }
        Setting s;
        start(s);
        QCOMPARE(s.penPanel.smoothValue, level);
        s.stop();
    }
};

QTEST_GUILESS_MAIN(TestSettingGroups)
#include "tst_setting_groups.moc"
