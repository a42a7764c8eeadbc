/*
 * Tests the brush record helpers: pen ids made from a hash of a brush's serialized bytes,
 * conversion between pen ids and int certificates, the custom-texture predicates, building a Brush
 * from a BuiltinBrushEntry, the eraser twin of a brush, and upgrading the older brush index form
 * into BrushSuper slots. Each slot checks one helper on messages it builds itself, so no test
 * depends on another's state. namedBrush gives the upgrade tests brushes with eraser and transmit
 * both true, so they can see which flags the upgrade resets. The upgrade checks use eraserTwinOf
 * to build the twins they expect.
 */
#include <google/protobuf/descriptor.h>

#include <QtTest>
#include <memory>

#include "engine/protobuf/BrushModel.pb.h"
#include "engine/protobuf/brush_index.h"
#include "engine/protobuf/brush_record_helpers.h"
#include "engine/protobuf/pen_id.h"
#include "foundation/text_utils.h"

namespace {

// The id and width let a test find the brush again after an upgrade. Eraser and transmit start
// true, so a later false shows that the helper under test reset them.
Brush namedBrush(const char* id, float width) {
    Brush b;
    b.set_id(id);
    b.set_width(width);
    b.set_eraser(true);  // the older index form may hold either value
    b.set_transmit(true);
    return b;
}

}  // namespace

class TestBrushRecords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The pen id is the decimal text of stringHash31 over the serialized bytes. A copy gives the
    // same id, changing one field (alpha) gives a different one, and a default Brush is expected
    // to map to "0".
    void penIdIsTheHashOfTheBrushBytes() {
        Brush a;
        a.set_id("1oNhw_4wTjiSLwJOxwp4qA");
        a.set_width(30);
        a.set_color(int32_t(0xFF102030));
        Brush b(a);
        QCOMPARE(penIdOf(a), penIdOf(b));
        QCOMPARE(penIdOf(a), QString::number(stringHash31(a.SerializeAsString())));
        b.set_alpha(0.5f);
        QVERIFY(penIdOf(a) != penIdOf(b));
        QCOMPARE(penIdOf(Brush()), QStringLiteral("0"));
    }

    // Rows sit on both sides of the 32-bit int range: "2147483647" is the largest value accepted
    // and "2147483648" is one past it. Non-digits and the empty string fail.
    void penIdAndCertificateConvert_data() {
        QTest::addColumn<QString>("penId");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("certificate");
        QTest::newRow("negative") << "-1946392870" << true << -1946392870;
        QTest::newRow("zero") << "0" << true << 0;
        QTest::newRow("largest") << "2147483647" << true << 2147483647;
        QTest::newRow("too large") << "2147483648" << false << 0;
        QTest::newRow("not a number") << "abc" << false << 0;
        QTest::newRow("empty") << "" << false << 0;
    }
    void penIdAndCertificateConvert() {
        QFETCH(QString, penId);
        QFETCH(bool, ok);
        QFETCH(int, certificate);
        // 12345 is a sentinel. A failed conversion must leave the output untouched, and a
        // successful one must round-trip to the exact original text, e.g. "-1946392870" back to
        // the same string.
        int value = 12345;
        QCOMPARE(certificateFromPenId(penId, &value), ok);
        QCOMPARE(value, ok ? certificate : 12345);
        if (ok) {
            QCOMPARE(penIdFromCertificate(value), penId);
        }
    }

    // Only lowercase "textures/" paths and the built-in "ps"/"pt" names are non-custom.
    // "Textures/" differs in case, so it counts as custom, like plain numbers and absolute paths.
    void customTextures_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("custom");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("package texture") << "textures/grain.png" << false;
        QTest::newRow("built-in shape") << "ps12" << false;
        QTest::newRow("built-in texture") << "pt7" << false;
        QTest::newRow("user image") << "1598765432123" << true;
        QTest::newRow("absolute path") << "/home/me/tex.png" << true;
        QTest::newRow("capital T") << "Textures/grain.png" << true;
    }
    void customTextures() {
        QFETCH(QString, path);
        QFETCH(bool, custom);
        // The path goes on texpath for one brush and masktexpath for the other, so each predicate
        // is shown to read only its own field.
        Brush brush;
        brush.set_texpath(path.toStdString());
        QCOMPARE(isCustomTexture(brush), custom);
        QVERIFY(!isCustomMaskTexture(brush));
        Brush shape;
        shape.set_masktexpath(path.toStdString());
        QCOMPARE(isCustomMaskTexture(shape), custom);
        QVERIFY(!isCustomTexture(shape));
    }

    void brushFromEntryKeepsEveryValue() {
        BuiltinBrushEntry entry;
        std::unique_ptr<Brush> plain(brushFromInfo(entry));
        // Even a default entry yields an rgbtoalpha wrapper that is present but false, while
        // mpsend stays false.
        QVERIFY(plain->has_rgbtoalpha());
        QVERIFY(!plain->rgbtoalpha().value());
        QVERIFY(!plain->mpsend());

        // Every member set to a non-default value must reach its field.
        entry.id = QStringLiteral("id");
        entry.pkgId = QStringLiteral("pkg");
        entry.name = QStringLiteral("铅笔");
        entry.iconPath = QStringLiteral("icon");
        entry.texPath = QStringLiteral("pt3");
        entry.maskTexPath = QStringLiteral("ps4");
        entry.previewImg = QStringLiteral("preview");
        // Chained assignment sets every bool member true.
        entry.isVisible = entry.rotFlowFinger = entry.useTex = entry.reverseTex =
            entry.useTexOffset = entry.useShape = entry.reverseShape = entry.eraser =
                entry.supportPressure = entry.shapeColor = entry.pixelPen = entry.buildIn =
                    entry.square = entry.rgbToAlpha = entry.speedPress = entry.transmit =
                        entry.pressReverse = entry.pressUsePercent = true;
        float f = 1.0f;
        // Each float gets its own value, 1.5, 2.0, 2.5 and so on, so a member copied into the
        // wrong field fails the value comparisons below.
        for (float* member :
             {&entry.width,      &entry.smallWidth,        &entry.dynamicWidth,
              &entry.minWidth,   &entry.maxWidth,          &entry.alpha,
              &entry.smallAlpha, &entry.dynamicAlpha,      &entry.spacing,
              &entry.dynamicSpa, &entry.rotation,          &entry.dynamicRot,
              &entry.roundness,  &entry.hardness,          &entry.texScale,
              &entry.brushFlow,  &entry.smallBrushFlow,    &entry.dynamicBrushFlow,
              &entry.hollowVal,  &entry.smallWidthPercent, &entry.smallBrushFlowPercent}) {
            *member = (f += 0.5f);
        }
        entry.color = int(0xFF336699);
        entry.contrast = -40;
        entry.depth = 15;
        entry.ver = 8;
        std::unique_ptr<Brush> brush(brushFromInfo(entry));

        const google::protobuf::Descriptor* d = Brush::descriptor();
        const google::protobuf::Reflection* r = brush->GetReflection();
        // For a field without explicit presence, HasField is true only when the value is not the
        // default. This loop therefore catches any member brushFromInfo drops, and it expects
        // mpSend alone to stay unset.
        for (int i = 0; i < d->field_count(); ++i) {
            const google::protobuf::FieldDescriptor* field = d->field(i);
            QVERIFY2(r->HasField(*brush, field) == (field->name() != "mpSend"),
                     field->name().c_str());
        }
        QCOMPARE(QString::fromStdString(brush->name()), entry.name);
        QCOMPARE(brush->masktexpath(), std::string("ps4"));
        QCOMPARE(brush->width(), entry.width);
        QCOMPARE(brush->smallbrushflowpercent(), entry.smallBrushFlowPercent);
        QCOMPARE(brush->color(), entry.color);
        QCOMPARE(brush->contrast(), -40);
        QVERIFY(brush->rgbtoalpha().value());
    }

    void eraserTwinDiffersOnlyInTwoFlags() {
        Brush b = namedBrush("x", 9);
        b.set_eraser(false);
        // The twin has eraser true and transmit false. Restoring those two flags must give
        // byte-identical output, which proves nothing else changed.
        const Brush twin = eraserTwinOf(b);
        QVERIFY(twin.eraser());
        QVERIFY(!twin.transmit());
        Brush back(twin);
        back.set_eraser(false);
        back.set_transmit(true);
        QCOMPARE(back.SerializeAsString(), b.SerializeAsString());
    }

    void currentIndexFormIsLeftAlone() {
        BrushPkgPc pkg;
        BrushSuper* slot = pkg.add_brushes();
        slot->set_id("s");
        *slot->mutable_brush() = namedBrush("s", 3);
        const std::string before = pkg.SerializeAsString();
        // A package that already uses the slot form is reported as not upgraded, and its bytes
        // stay the same.
        QVERIFY(!upgradeBrushPackage(&pkg));
        QCOMPARE(pkg.SerializeAsString(), before);
    }

    // The older form keeps user and default brushes in parallel lists. Each position becomes one
    // slot: the user brush goes to brush, the default to brushori, and each also gets an eraser
    // twin.
    void olderIndexFormBecomesSlots() {
        BrushPkgsPc index;
        BrushPkgPc* pkg = index.add_pkgs();
        pkg->mutable_info()->set_id("p");
        *pkg->add_brushesuser() = namedBrush("u1", 10);
        *pkg->add_brushesuser() = namedBrush("u2", 20);
        *pkg->add_brushesdefault() = namedBrush("d1", 11);
        *pkg->add_brushesdefault() = namedBrush("d2", 21);
        pkg->add_brushes()->set_id("ignored");
        index.add_pkgs()->add_brushes()->set_id("current");

        // Returns 1 here: only the first of the two packages holds older lists.
        QCOMPARE(upgradeBrushIndex(&index), 1);
        QCOMPARE(pkg->brushesuser_size(), 0);
        QCOMPARE(pkg->brushesdefault_size(), 0);
        // Two pairs give exactly two slots, so the existing "ignored" slot is replaced, not kept.
        QCOMPARE(pkg->brushes_size(), 2);
        const BrushSuper& second = pkg->brushes(1);
        QCOMPARE(second.id(), std::string("u2"));
        QCOMPARE(second.brush().width(), 20.0f);
        QCOMPARE(second.brushori().width(), 21.0f);
        // Upgrade clears eraser on both stored brushes, even though namedBrush set it true.
        QVERIFY(!second.brush().eraser());
        QVERIFY(!second.brushori().eraser());
        QVERIFY(second.brush().transmit());  // kept on the brush, cleared on its twin
        QCOMPARE(eraserTwinOf(second.brush()).SerializeAsString(),
                 second.brusheraser().SerializeAsString());
        QCOMPARE(eraserTwinOf(second.brushori()).SerializeAsString(),
                 second.brusheraserori().SerializeAsString());
        // The package that was already current keeps its slot.
        QCOMPARE(index.pkgs(1).brushes(0).id(), std::string("current"));
    }

    // The older form pairs by position; a user list longer than the default
    // list must not read past the end of it.
    void unpairedOlderEntriesAreDropped() {
        BrushPkgPc pkg;
        *pkg.add_brushesuser() = namedBrush("u1", 1);
        *pkg.add_brushesuser() = namedBrush("u2", 2);
        *pkg.add_brushesuser() = namedBrush("u3", 3);
        *pkg.add_brushesdefault() = namedBrush("d1", 4);
        // Three user brushes against one default give one pair, and a warning names the counts.
        // The two unpaired user brushes are dropped.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("pairs 1 of 3 user and 1 default"));
        QVERIFY(upgradeBrushPackage(&pkg));
        QCOMPARE(pkg.brushes_size(), 1);
        QCOMPARE(pkg.brushes(0).id(), std::string("u1"));
        QCOMPARE(pkg.brushesuser_size(), 0);

        BrushPkgPc noDefaults;
        *noDefaults.add_brushesuser() = namedBrush("u1", 1);
        // With no defaults nothing pairs, yet the package still counts as upgraded, because its
        // older list is emptied.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("pairs 0 of 1"));
        QVERIFY(upgradeBrushPackage(&noDefaults));
        QCOMPARE(noDefaults.brushes_size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestBrushRecords)
#include "tst_brush_records.moc"
