/*
 * Tests Params, a bag of named numbers and strings that emits changedF or changedS (with the old
 * value) only when a value really changes. Also tests EngineBrush, which loads a brush record's
 * fields under such names and writes setNumber edits back into the protobuf record. initTestCase
 * creates one package store in a temporary directory and adds a single user brush slot. Every
 * later test edits that same slot's record, so each sets the fields it checks before building an
 * EngineBrush. The slot's brush, brushori and brusheraser forms are checked separately: reset,
 * editing and eraser mode each touch one of them.
 */
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <limits>

#include "engine/api/brush_pkg_manager.h"
#include "engine/api/engine_brush.h"
#include "engine/api/params.h"

// The parameter bag and the brush parameters written back into records.
class TstParams : public QObject {
    Q_OBJECT

private:
    QTemporaryDir home_;
    // Set once in initTestCase and shared by all tests, so the record's state carries from one
    // test to the next.
    BrushSuper* userSlot_ = nullptr;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        BrushPkgManager* store = BrushPkgManager::instance();
        store->init(home_.filePath(QStringLiteral("brushes")));
        QVERIFY(!store->packages().isEmpty());
        // The slot is added under the name "mine" to the first package; loadingWritesNothingBack
        // reads that name back.
        userSlot_ = store->addBrush(QStringLiteral("mine"), store->packages().first(), nullptr);
        QVERIFY(userSlot_);
    }

    // setNumber compares doubles exactly. setInt compares against the stored number truncated:
    // with 2.5 stored, setInt(2) sees 2 == 2, emits nothing and keeps 2.5. setInt(3) emits,
    // reports the old value as 2, and stores 3.
    void setterSignals_data() {
        QTest::addColumn<bool>("viaInt");
        QTest::addColumn<double>("stored");
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("emits");
        QTest::addColumn<double>("reportedOld");
        QTest::addColumn<double>("kept");
        QTest::newRow("same number") << false << 2.5 << 2.5 << false << 0.0 << 2.5;
        QTest::newRow("new number") << false << 2.5 << 3.0 << true << 2.5 << 3.0;
        QTest::newRow("int equal to truncated") << true << 2.5 << 2.0 << false << 0.0 << 2.5;
        QTest::newRow("int differs, old truncated") << true << 2.5 << 3.0 << true << 2.0 << 3.0;
    }
    void setterSignals() {
        QFETCH(bool, viaInt);
        QFETCH(double, stored);
        QFETCH(double, value);
        QFETCH(bool, emits);
        QFETCH(double, reportedOld);
        QFETCH(double, kept);
        Params p;
        p.setNumber(QStringLiteral("x"), stored);
        QSignalSpy spy(&p, &Params::changedF);
        if (viaInt) {
            p.setInt(QStringLiteral("x"), int(value));
        } else {
            p.setNumber(QStringLiteral("x"), value);
        }
        QCOMPARE(spy.count(), emits ? 1 : 0);
        if (emits) {
            // The third signal argument is the old value.
            QCOMPARE(spy.at(0).at(2).toDouble(), reportedOld);
        }
        QCOMPARE(p.getNumber(QStringLiteral("x")), kept);
    }

    // A missing name reads as −1 (number or int) or an empty string, with ok cleared. Creating a
    // name emits even when the new value looks like that default: setNumber reports −1 as the old
    // value. An empty string set on a new name emits once, and setting the same empty string again
    // does not.
    void missingAndNewNames() {
        Params p;
        bool ok = true;
        QCOMPARE(p.getNumber(QStringLiteral("nope"), &ok), -1.0);
        QVERIFY(!ok);
        QCOMPARE(p.getInt(QStringLiteral("nope")), -1);
        ok = true;
        QCOMPARE(p.getString(QStringLiteral("nope"), &ok), QString());
        QVERIFY(!ok);

        QSignalSpy numbers(&p, &Params::changedF);
        QSignalSpy texts(&p, &Params::changedS);
        p.setNumber(QStringLiteral("a"), 0.0);
        p.setString(QStringLiteral("t"), QString());
        QCOMPARE(numbers.count(), 1);
        QCOMPARE(numbers.at(0).at(2).toDouble(), -1.0);
        QCOMPARE(texts.count(), 1);
        p.setString(QStringLiteral("t"), QString());
        QCOMPARE(texts.count(), 1);
    }

    // assign makes a match b. "both" is equal and stays silent. "onlyA", absent from b, is set to
    // 0 and emits; "onlyB" is new and emits; "nameA" becomes an empty string that is still
    // present, so ok is true.
    void assignEmitsOnlyRealChanges() {
        Params a;
        a.setNumber(QStringLiteral("both"), 1.0);
        a.setNumber(QStringLiteral("onlyA"), 5.0);
        a.setString(QStringLiteral("nameA"), QStringLiteral("x"));
        Params b;
        b.setNumber(QStringLiteral("both"), 1.0);
        b.setNumber(QStringLiteral("onlyB"), 7.0);
        QSignalSpy numbers(&a, &Params::changedF);
        QSignalSpy texts(&a, &Params::changedS);
        a.assign(b);
        QCOMPARE(numbers.count(), 2);  // onlyA -> 0, onlyB new
        QCOMPARE(texts.count(), 1);    // nameA -> empty
        QCOMPARE(a.getNumber(QStringLiteral("onlyA")), 0.0);
        QCOMPARE(a.getNumber(QStringLiteral("onlyB")), 7.0);
        bool ok = false;
        QCOMPARE(a.getString(QStringLiteral("nameA"), &ok), QString());
        QVERIFY(ok);
    }

    // What a panel's named number does to the brush record.
    void writeBack_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("field");
        QTest::addColumn<double>("expected");
        QTest::newRow("penWidth is the width") << "penWidth" << 12.5 << "width" << 12.5;
        QTest::newRow("penAlpha is the alpha") << "penAlpha" << 0.25 << "alpha" << 0.25;
        // minWidth is not written to the record; the check below also requires the serialized
        // record to be unchanged.
        QTest::newRow("minWidth is not written") << "minWidth" << 30.0 << "minWidth" << 1.0;
        // square is a bool: any nonzero value, NaN included, sets it, and only 0 clears it.
        QTest::newRow("square 0.5 is set") << "square" << 0.5 << "square" << 1.0;
        QTest::newRow("square 0 is clear") << "square" << 0.0 << "square" << 0.0;
        QTest::newRow("square NaN is set")
            << "square" << std::numeric_limits<double>::quiet_NaN() << "square" << 1.0;
        // Integer fields truncate toward zero, so 3.9 becomes 3 and −3.9 becomes −3.
        QTest::newRow("contrast 3.9 truncates") << "contrast" << 3.9 << "contrast" << 3.0;
        QTest::newRow("contrast -3.9 truncates") << "contrast" << -3.9 << "contrast" << -3.0;
        // A value beyond int range saturates at 2147483647.
        QTest::newRow("depth far out of range") << "depth" << 1e12 << "depth" << 2147483647.0;
        // hardness is a float field, so 0.1 comes back as float(0.1) widened to double, not as 0.1
        // itself.
        QTest::newRow("float rounds") << "hardness" << 0.1 << "hardness" << double(0.1f);
        QTest::newRow("unknown name") << "noSuchThing" << 9.0 << "width" << -2.0;
    }
    void writeBack() {
        QFETCH(QString, name);
        QFETCH(double, value);
        QFETCH(QString, field);
        QFETCH(double, expected);
        Brush* record = userSlot_->mutable_brush();
        // A width of −2 marks a record nobody wrote. The unknown-name row expects it to survive,
        // and square is preset to the opposite of each row's expected result, so every square row
        // proves a write.
        record->set_width(-2.0f);
        record->set_square(value == 0.0);
        // Built after the presets so it loads them; before is the snapshot the no-write rows
        // compare against byte for byte.
        EngineBrush brush(BrushPkgManager::instance()->packages().first(), userSlot_);
        const Brush before = *record;
        brush.setNumber(name, value);
        const QMap<QString, double> fields = {
            {"width", record->width()},       {"alpha", record->alpha()},
            {"minWidth", record->minwidth()}, {"square", record->square() ? 1.0 : 0.0},
            {"contrast", record->contrast()}, {"depth", record->depth()},
            {"hardness", record->hardness()},
        };
        QCOMPARE(fields.value(field), expected);
        if (name == QLatin1String("noSuchThing") || name == QLatin1String("minWidth")) {
            QCOMPARE(record->SerializeAsString(), before.SerializeAsString());
        }
    }

    // rgbToAlpha is a wrapper field that can be absent. Absent reads as 0, and setting 0 then
    // leaves it absent. Going to 1 and back to 0 leaves it present with value false.
    void rgbToAlphaWrapper() {
        Brush* record = userSlot_->mutable_brush();
        record->clear_rgbtoalpha();
        EngineBrush brush(BrushPkgManager::instance()->packages().first(), userSlot_);
        QCOMPARE(brush.getInt(QStringLiteral("rgbToAlpha")), 0);
        QVERIFY(!record->has_rgbtoalpha());
        // Loaded as 0, so setting 0 again changes nothing.
        brush.setNumber(QStringLiteral("rgbToAlpha"), 0.0);
        QVERIFY(!record->has_rgbtoalpha());
        brush.setNumber(QStringLiteral("rgbToAlpha"), 1.0);
        brush.setNumber(QStringLiteral("rgbToAlpha"), 0.0);
        QVERIFY(record->has_rgbtoalpha());
        QVERIFY(!record->rgbtoalpha().value());
    }

    // The record's width is readable both as "width" and as "penWidth", while "penAlpha" is not
    // loaded (ok is false), even though setting penAlpha writes the alpha field.
    void loadingWritesNothingBack() {
        Brush* record = userSlot_->mutable_brush();
        record->set_width(7.0f);
        record->set_contrast(42);
        EngineBrush brush(BrushPkgManager::instance()->packages().first(), userSlot_);
        QCOMPARE(brush.getNumber(QStringLiteral("width")), 7.0);
        QCOMPARE(brush.getNumber(QStringLiteral("penWidth")), 7.0);
        QCOMPARE(brush.getInt(QStringLiteral("contrast")), 42);
        QCOMPARE(brush.getString(QStringLiteral("name")), QStringLiteral("mine"));
        bool ok = true;
        brush.getNumber(QStringLiteral("penAlpha"), &ok);
        QVERIFY(!ok);
    }

    // After width 99, resetToDefault brings the brush form's width back to brushori's. The next
    // edit writes 33 into brush only, leaving brushori different.
    void resetThenEditWritesRestoredRecord() {
        EngineBrush brush(BrushPkgManager::instance()->packages().first(), userSlot_);
        brush.setNumber(QStringLiteral("width"), 99.0);
        QCOMPARE(userSlot_->brush().width(), 99.0f);
        brush.resetToDefault();
        QCOMPARE(userSlot_->brush().width(), userSlot_->brushori().width());
        QCOMPARE(brush.getNumber(QStringLiteral("width")), double(userSlot_->brushori().width()));
        brush.setNumber(QStringLiteral("width"), 33.0);
        QCOMPARE(userSlot_->brush().width(), 33.0f);
        QVERIFY(userSlot_->brushori().width() != 33.0f);
    }

    // After switching to the eraser form and reloading the params, a width edit lands in
    // brusheraser and leaves brush untouched.
    void eraserFormIsEditedSeparately() {
        EngineBrush brush(BrushPkgManager::instance()->packages().first(), userSlot_);
        brush.useEraser(true);
        brush.loadParams();
        brush.setNumber(QStringLiteral("width"), 55.0);
        QCOMPARE(userSlot_->brusheraser().width(), 55.0f);
        QVERIFY(userSlot_->brush().width() != 55.0f);
    }
};

// Runs with a QCoreApplication only; nothing here needs a window or GL.
QTEST_GUILESS_MAIN(TstParams)
#include "tst_params.moc"
