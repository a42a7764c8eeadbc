/*
 * Tests the engine's protobuf records at three levels. It checks the schema layout against a
 * frozen golden text dump. It fills every message type by reflection and round-trips it through
 * parse and copy. It also makes targeted wire-level checks: defaults left unwritten, wrapper
 * presence, open enums, packed and unpacked repeated fields, kept unknown fields, foreign Any
 * payloads, UTF-8 rejection, and decoding by the external protoc. schemaFiles feeds both
 * allMessages, which drives the round-trip rows, and the layout dump built by dumpEnum,
 * dumpMessage and fieldTypeText. fillMessage, putMessage and putScalar call one another
 * recursively to build the sample data.
 */
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/stubs/logging.h>
#include <google/protobuf/util/message_differencer.h>

#include <QStandardPaths>
#include <QtTest>
#include <memory>
#include <type_traits>

#include "engine/protobuf/BrushModel.pb.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "engine/protobuf/ExportDraftInfoModel.pb.h"
#include "engine/protobuf/LayerAction.pb.h"
#include "engine/protobuf/history_entry.h"
#include "support/protoc_decode.h"

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::FileDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;

// Other code names these generated classes and accessors; they must exist
// under exactly these names.
static_assert(std::is_class<FilterAction_GridParams>::value, "");
static_assert(std::is_class<ClipMaskAction_ClipMaskLayerInfo>::value, "");
// Types ending in _DoNotUse are the entry classes protoc generates for map fields, so these
// asserts also pin that those fields stay maps.
static_assert(std::is_class<BrushData_BrushInfosEntry_DoNotUse>::value, "");
static_assert(std::is_class<DrawData_MpLayersEntry_DoNotUse>::value, "");
static_assert(std::is_class<DrawData_UsersEntry_DoNotUse>::value, "");
static_assert(std::is_class<DrawData_ReceiveNumbersEntry_DoNotUse>::value, "");
static_assert(std::is_class<GifFrameData_AllVisLayersInfoEntry_DoNotUse>::value, "");
static_assert(std::is_enum<DrawLine_LineType>::value, "");
static_assert(std::is_enum<PhotoDeformationType>::value, "");
static_assert(
    std::is_same<decltype(std::declval<LayerSelectionMoveV2>().sourcedrawheigh()), int32_t>::value,
    "");

namespace {

// Built once, on the first call, as a function-local static; each file descriptor is reached
// through one message it declares, and this order fixes the order of the layout dump and of the
// round-trip rows.
const std::vector<const FileDescriptor*>& schemaFiles() {
    static const std::vector<const FileDescriptor*> files = {
        Brush::descriptor()->file(), DrawLine::descriptor()->file(),
        ExportDraftInfo::descriptor()->file(), PaintMsg::descriptor()->file()};
    return files;
}

// Depth-first, parent before children; map entry types are skipped because fillMessage reaches
// them through their parent's map field, not as standalone records.
void collectMessages(const Descriptor* d, std::vector<const Descriptor*>* out) {
    if (d->options().map_entry()) {
        return;
    }
    out->push_back(d);
    for (int i = 0; i < d->nested_type_count(); ++i) {
        collectMessages(d->nested_type(i), out);
    }
}

// Collects messages only, top-level enums are not rows; the order follows schemaFiles, then
// declaration order within each file.
std::vector<const Descriptor*> allMessages() {
    std::vector<const Descriptor*> out;
    for (const FileDescriptor* file : schemaFiles()) {
        for (int i = 0; i < file->message_type_count(); ++i) {
            collectMessages(file->message_type(i), &out);
        }
    }
    return out;
}

// GetPrototype returns the factory-owned default instance of the generated type, and New gives a
// fresh, empty, mutable message that the returned pointer alone owns.
std::unique_ptr<Message> newMessage(const Descriptor* d) {
    return std::unique_ptr<Message>(
        google::protobuf::MessageFactory::generated_factory()->GetPrototype(d)->New());
}

// Declared ahead because putMessage and fillMessage call each other.
void fillMessage(Message* m, int depth);

// Sets or adds one non-default value; negative and above-32-bit numbers
// included, texts outside ASCII.
void putScalar(Message* m, const FieldDescriptor* f, int seed) {
    const Reflection* r = m->GetReflection();
    const bool rep = f->is_repeated();
    switch (f->cpp_type()) {
        case FieldDescriptor::CPPTYPE_INT32: {
            // Odd seeds give negatives and even seeds positives, e.g. seed 3 gives -1003 and seed
            // 4 gives 1004; negative int32 values exercise the ten-byte varint form.
            const int32_t v = (seed % 2) ? -1000 - seed : 1000 + seed;
            rep ? r->AddInt32(m, f, v) : r->SetInt32(m, f, v);
            break;
        }
        case FieldDescriptor::CPPTYPE_INT64: {
            // 5000000000 needs more than 32 bits, so any narrowing to int32 on the way through
            // would show up as a mismatch.
            const int64_t v = 5000000000LL + seed;
            rep ? r->AddInt64(m, f, v) : r->SetInt64(m, f, v);
            break;
        }
        case FieldDescriptor::CPPTYPE_FLOAT: {
            // For these small seeds 0.25 plus an integer is exact in a float, so the exact
            // comparison of the differencer holds after a round trip.
            const float v = 0.25f + float(seed);
            rep ? r->AddFloat(m, f, v) : r->SetFloat(m, f, v);
            break;
        }
        case FieldDescriptor::CPPTYPE_BOOL:
            // True is the only non-default bool; false would leave a plain field unwritten.
            rep ? r->AddBool(m, f, true) : r->SetBool(m, f, true);
            break;
        case FieldDescriptor::CPPTYPE_STRING: {
            // The field name and seed make each value distinct, and the non-ASCII prefix runs the
            // UTF-8 path; e.g. field "id" with seed 1 gives "图层-id-1".
            const std::string v = "图层-" + f->name() + "-" + std::to_string(seed);
            rep ? r->AddString(m, f, v) : r->SetString(m, f, v);
            break;
        }
        case FieldDescriptor::CPPTYPE_ENUM: {
            // Takes the last declared value, which differs from the first declared value whenever
            // the enum has more than one.
            const int v = f->enum_type()->value(f->enum_type()->value_count() - 1)->number();
            rep ? r->AddEnumValue(m, f, v) : r->SetEnumValue(m, f, v);
            break;
        }
        default:
            // Any other C++ type, such as unsigned or double, marks the test failed; QFAIL returns
            // only from this helper.
            QFAIL("unexpected field type");
    }
}

void putMessage(Message* sub, int depth) {
    // An Any cannot be filled field by field with a meaningful payload, so a small DrawLine is
    // packed to give it a real type URL and body.
    if (sub->GetDescriptor() == google::protobuf::Any::descriptor()) {
        DrawLine line;
        line.set_layerid("a-layer");
        line.add_points()->set_pressure(50);
        static_cast<google::protobuf::Any*>(sub)->PackFrom(line);
    } else {
        fillMessage(sub, depth + 1);
    }
}

void fillMessage(Message* m, int depth) {
    // The bound stops message types that contain themselves from recursing forever: the top
    // message is depth 0, and a sub-message reached at depth 5 stays empty but present.
    if (depth > 4) {
        return;
    }
    const Descriptor* d = m->GetDescriptor();
    const Reflection* r = m->GetReflection();
    for (int i = 0; i < d->field_count(); ++i) {
        const FieldDescriptor* f = d->field(i);
        if (f->is_map()) {
            // Reflection exposes a map as repeated entry messages. Two entries with different key
            // seeds keep both alive: an int32 key becomes -1001 and 1002, and a string key becomes
            // "图层-key-1" and "图层-key-2".
            for (int k = 0; k < 2; ++k) {
                Message* entry = r->AddMessage(m, f);
                const Descriptor* ed = entry->GetDescriptor();
                putScalar(entry, ed->map_key(), k + 1);
                const FieldDescriptor* value = ed->map_value();
                if (value->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
                    // A message-valued map entry is filled at the same depth as a singular
                    // sub-message would be.
                    putMessage(entry->GetReflection()->MutableMessage(entry, value), depth);
                } else {
                    putScalar(entry, value, k + 7);
                }
            }
        } else if (f->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
            if (f->is_repeated()) {
                // Two elements are added so that element order is checked by the round trip, not
                // only the count.
                putMessage(r->AddMessage(m, f), depth);
                putMessage(r->AddMessage(m, f), depth);
            } else {
                // MutableMessage marks the field present even if the sub-message ends up empty, so
                // presence itself is part of what round-trips.
                putMessage(r->MutableMessage(m, f), depth);
            }
        } else if (f->is_repeated()) {
            // Seeds number and number+1 give two distinct values; for int32 they have opposite
            // signs, e.g. field 4 gives 1004 then -1005.
            putScalar(m, f, f->number());
            putScalar(m, f, f->number() + 1);
        } else {
            putScalar(m, f, f->number());
        }
    }
}

QByteArray bytesOf(const Message& m) {
    return QByteArray::fromStdString(m.SerializeAsString());
}

// A map is checked first because it is also a repeated message field, e.g. "map<string,int32>".
// Scalars use the proto type name, such as sint32 or fixed64, which tells apart wire encodings
// that cpp_type would merge. A repeated field gets a "repeated " prefix and a " packed" suffix
// when packed.
QString fieldTypeText(const FieldDescriptor* f) {
    if (f->is_map()) {
        return QStringLiteral("map<%1,%2>")
            .arg(fieldTypeText(f->message_type()->map_key()),
                 fieldTypeText(f->message_type()->map_value()));
    }
    QString t;
    if (f->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
        t = QString::fromStdString(f->message_type()->full_name());
    } else if (f->cpp_type() == FieldDescriptor::CPPTYPE_ENUM) {
        t = QString::fromStdString(f->enum_type()->full_name());
    } else {
        t = QString::fromLatin1(f->type_name());
    }
    if (f->is_repeated()) {
        t = QStringLiteral("repeated ") + t +
            (f->is_packed() ? QStringLiteral(" packed") : QString());
    }
    return t;
}

void dumpEnum(const google::protobuf::EnumDescriptor* e, QStringList* out) {
    for (int i = 0; i < e->value_count(); ++i) {
        out->append(QStringLiteral("enum %1 %2 %3")
                        .arg(QString::fromStdString(e->full_name()),
                             QString::fromStdString(e->value(i)->name()))
                        .arg(e->value(i)->number()));
    }
}

// Lines go message name, then each field as number, name and type in declaration order, then
// nested enums, then nested messages; map entries are left out because fieldTypeText already
// prints their key and value types.
void dumpMessage(const Descriptor* d, QStringList* out) {
    if (d->options().map_entry()) {
        return;
    }
    out->append(QStringLiteral("message %1").arg(QString::fromStdString(d->full_name())));
    for (int i = 0; i < d->field_count(); ++i) {
        const FieldDescriptor* f = d->field(i);
        out->append(QStringLiteral("  %1 %2 %3")
                        .arg(f->number())
                        .arg(QString::fromStdString(f->name()), fieldTypeText(f)));
    }
    for (int i = 0; i < d->enum_type_count(); ++i) {
        dumpEnum(d->enum_type(i), out);
    }
    for (int i = 0; i < d->nested_type_count(); ++i) {
        dumpMessage(d->nested_type(i), out);
    }
}

}  // namespace

class TestRecords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Names, numbers and types are what stored drafts, packages, the brush
    // index and room members rely on. The golden file is the frozen contract:
    // a change here breaks every file written before it.
    void schemasMatchFrozenLayout() {
        QStringList dump;
        for (const FileDescriptor* file : schemaFiles()) {
            QStringList imports;
            for (int i = 0; i < file->dependency_count(); ++i) {
                imports << QString::fromStdString(file->dependency(i)->name());
            }
            // The header line pins syntax, package, optimize mode and imports, since any of them
            // changes the generated code or the wire contract.
            dump << QStringLiteral("file %1 syntax=%2 package='%3' optimize=%4 imports=[%5]")
                        .arg(QString::fromStdString(file->name()),
                             QString::fromLatin1(FileDescriptor::SyntaxName(file->syntax())),
                             QString::fromStdString(file->package()))
                        .arg(
                            QString::fromStdString(google::protobuf::FileOptions::OptimizeMode_Name(
                                file->options().optimize_for())))
                        .arg(imports.join(QLatin1Char(',')));
            for (int i = 0; i < file->enum_type_count(); ++i) {
                dumpEnum(file->enum_type(i), &dump);
            }
            for (int i = 0; i < file->message_type_count(); ++i) {
                dumpMessage(file->message_type(i), &dump);
            }
        }
        // QFINDTESTDATA resolves the golden file relative to the test source or build directory.
        QFile golden(QFINDTESTDATA("schema_layout.txt"));
        QVERIFY(golden.open(QIODevice::ReadOnly | QIODevice::Text));
        const QStringList expected =
            QString::fromUtf8(golden.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (dump != expected) {
            // On a mismatch, the full actual dump goes to the working directory, so it can be
            // compared and, when a change is intended, copied over the golden file.
            QFile actual(QStringLiteral("schema_layout.actual.txt"));
            if (actual.open(QIODevice::WriteOnly | QIODevice::Text)) {
                actual.write(dump.join(QLatin1Char('\n')).toUtf8() + "\n");
                qWarning("actual layout written to %s",
                         qPrintable(QFileInfo(actual).absoluteFilePath()));
            }
            // Beyond the end of the shorter list, value(i) returns an empty string, so a missing
            // or extra line is reported as the first difference.
            for (int i = 0; i < qMax(dump.size(), expected.size()); ++i) {
                const QString a = dump.value(i), b = expected.value(i);
                if (a != b) {
                    qWarning("first difference at line %d: got '%s', expected '%s'", i + 1,
                             qPrintable(a), qPrintable(b));
                    break;
                }
            }
        }
        QCOMPARE(dump, expected);
    }

    void everyRecordRoundTrips_data() {
        QTest::addColumn<QString>("name");
        // The full name is both the row tag and the row's only datum; everyRecordRoundTrips looks
        // it up again in the generated pool.
        for (const Descriptor* d : allMessages()) {
            const QByteArray name = QByteArray::fromStdString(d->full_name());
            QTest::newRow(name.constData()) << QString::fromLatin1(name);
        }
    }
    void everyRecordRoundTrips() {
        QFETCH(QString, name);
        const Descriptor* d =
            google::protobuf::DescriptorPool::generated_pool()->FindMessageTypeByName(
                name.toStdString());
        QVERIFY(d);
        auto original = newMessage(d);
        fillMessage(original.get(), 0);
        const std::string bytes = original->SerializeAsString();
        // Only a message with fields must serialize to something, since fillMessage writes a
        // non-default value into every field it reaches.
        if (d->field_count() > 0) {
            QVERIFY(!bytes.empty());
        }
        auto parsed = newMessage(d);
        QVERIFY(parsed->ParseFromString(bytes));
        // The differencer compares field by field, including unknown fields and presence, so it
        // catches losses that a size check would miss.
        QVERIFY(google::protobuf::util::MessageDifferencer::Equals(*original, *parsed));
        // A copy is deep and equal too.
        auto copy = newMessage(d);
        copy->CopyFrom(*parsed);
        // Sizes are compared rather than bytes because map entries have no fixed serialization
        // order, so equal messages may produce differently ordered bytes.
        QCOMPARE(copy->SerializeAsString().size(), bytes.size());
        QVERIFY(google::protobuf::util::MessageDifferencer::Equals(*original, *copy));
    }

    void defaultsAreNotWritten() {
        // A message with no set fields writes zero bytes.
        QCOMPARE(Brush().ByteSizeLong(), size_t(0));
        DrawLine line;
        // Each repeated sub-message is still written as its tag and an empty body, so both points
        // survive the parse.
        line.add_points();  // a point at (0, 0) with pressure 0 is an empty message
        line.add_points();
        QCOMPARE(bytesOf(line), QByteArray("\x0a\x00\x0a\x00", 4));
        DrawLine back;
        QVERIFY(back.ParseFromString(line.SerializeAsString()));
        QCOMPARE(back.points_size(), 2);
        QVERIFY(!back.has_mirror());
        // An absent sub-message reads as its default instance, so a reader sees mirror type 0
        // rather than a failure.
        QCOMPARE(back.mirror().mirrortype(), 0);
    }

    void rgbToAlphaPresenceIsKept() {
        Brush absent;
        QCOMPARE(bytesOf(absent), QByteArray());
        Brush presentFalse;
        // The wrapper message is written even though its inner false value is not, and that is
        // what keeps "present but false" apart from absent.
        presentFalse.mutable_rgbtoalpha()->set_value(false);
        QCOMPARE(bytesOf(presentFalse), QByteArray("\xd2\x02\x00", 3));
        Brush copy(presentFalse);
        QVERIFY(copy.has_rgbtoalpha());
        Brush parsed;
        QVERIFY(parsed.ParseFromString(presentFalse.SerializeAsString()));
        QVERIFY(parsed.has_rgbtoalpha());
        QVERIFY(!parsed.rgbtoalpha().value());
        // Absent and present-false read the same value; only has_rgbtoalpha tells them apart.
        QVERIFY(!absent.rgbtoalpha().value());
    }

    void negativeInt32TakesTenBytes() {
        ChangeBgColorAction action;
        action.set_oldcolor(int32_t(0xFFFFFFFF));  // opaque white
        action.set_newcolor(int32_t(0xFF000000));  // opaque black
        // Negative int32 varints are sign-extended to 64 bits, taking 10 bytes plus 1 tag byte
        // each, so two colors with the top bit set cost 22 bytes.
        QCOMPARE(int(action.ByteSizeLong()), 2 * (1 + 10));
        ChangeBgColorAction back;
        QVERIFY(back.ParseFromString(action.SerializeAsString()));
        QCOMPARE(quint32(back.oldcolor()), 0xFFFFFFFFu);
        QCOMPARE(quint32(back.newcolor()), 0xFF000000u);
    }

    void enumerationsAreOpen() {
        // lineType 9 and blendModel 40 come from newer writers.
        const QByteArray line("\x20\x09", 2);
        DrawLine parsed;
        QVERIFY(parsed.ParseFromArray(line.constData(), line.size()));
        // The unknown enum number is kept in the field itself, not dropped, and it re-serializes
        // to the same bytes.
        QCOMPARE(int(parsed.linetype()), 9);
        QCOMPARE(bytesOf(parsed), line);
        const QByteArray layer("\x28\x28", 2);
        LayerInfo info;
        QVERIFY(info.ParseFromArray(layer.constData(), layer.size()));
        QCOMPARE(int(info.blendmodel()), 40);
        QCOMPARE(bytesOf(info), layer);
    }

    void frameIdsArePackedAndUnpackedIsRead() {
        LayerVisibleInAllFramesAction action;
        action.add_frameids(1);
        action.add_frameids(2);
        // Writing uses the packed form for this repeated integer field.
        QCOMPARE(bytesOf(action), QByteArray("\x12\x02\x01\x02", 4));
        // One varint per element, and a mix of both forms.
        const QByteArray mixed("\x10\x05\x12\x02\x06\x07\x10\x08", 8);
        LayerVisibleInAllFramesAction back;
        QVERIFY(back.ParseFromArray(mixed.constData(), mixed.size()));
        // Parsing accepts packed and unpacked runs of the same field together and keeps wire
        // order.
        QCOMPARE(QList<int>(back.frameids().begin(), back.frameids().end()),
                 (QList<int>{5, 6, 7, 8}));
    }

    void unknownFieldsSurvive_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("known");
        QTest::addColumn<QByteArray>("unknown");
        Brush brush;
        brush.set_id("b1");
        brush.set_width(12.5f);
        // Field 1000 as a varint, and field 60 as length-delimited text.
        QTest::newRow("Brush") << "Brush" << bytesOf(brush)
                               << QByteArray("\xc0\x3e\x07\xe2\x03\x02hi", 8);
        PlacePhotoAction photo;
        photo.set_layerid("l");
        photo.set_width(3);
        // Fields 5 and 6 (floats) were written by older writers.
        QTest::newRow("PlacePhotoAction fields 5 and 6")
            << "PlacePhotoAction" << bytesOf(photo)
            << QByteArray("\x2d\x00\x00\x80\x3f\x35\x00\x00\x00\x40", 10);
    }
    void unknownFieldsSurvive() {
        QFETCH(QString, type);
        QFETCH(QByteArray, known);
        QFETCH(QByteArray, unknown);
        const Descriptor* d =
            google::protobuf::DescriptorPool::generated_pool()->FindMessageTypeByName(
                type.toStdString());
        auto m = newMessage(d);
        const QByteArray input = known + unknown;
        QVERIFY(m->ParseFromArray(input.constData(), input.size()));
        // Parsing keeps unknown fields and serialization writes them after the known ones in the
        // same order, so the output equals the input byte for byte.
        QCOMPARE(bytesOf(*m), input);
        auto copy = newMessage(d);
        copy->CopyFrom(*m);
        // CopyFrom carries the unknown fields too.
        QCOMPARE(bytesOf(*copy), input);
    }

    void foreignAnySurvives() {
        google::protobuf::Any foreign;
        // This type URL names no type in the pool, so the Any can only be carried as opaque bytes.
        foreign.set_type_url("type.googleapis.com/SomeNewerAction");
        foreign.set_value(std::string("\x08\x01\x12\x01x", 5));
        DrawData doc;
        *doc.add_allactions() = foreign;
        PaintMsg wrapper;
        *wrapper.mutable_msg() = foreign;
        // The same foreign Any is stored both bare and nested in a PaintMsg envelope, covering
        // both places a history entry may hold it.
        doc.add_allactions()->PackFrom(wrapper);
        DrawData back;
        QVERIFY(back.ParseFromString(doc.SerializeAsString()));
        {
            google::protobuf::LogSilencer quiet;  // the differencer notes the unknown type
            // The silencer ends at the closing brace, so only the differencer's note about the
            // unknown type is muted.
            QVERIFY(google::protobuf::util::MessageDifferencer::Equals(doc, back));
        }
        QCOMPARE(bytesOf(back), bytesOf(doc));
        // The bare foreign entry is expected to classify as Unknown; the wrapped one is expected
        // to unwrap with wrapped set and its type URL and payload unchanged.
        QCOMPARE(recordTypeOf(back.allactions(0)), RecordType::Unknown);
        UnwrappedEntry entry;
        QVERIFY(unwrapHistoryEntry(back.allactions(1), &entry));
        QVERIFY(entry.wrapped);
        QCOMPARE(entry.type, RecordType::Unknown);
        QCOMPARE(entry.record.type_url(), foreign.type_url());
        QCOMPARE(entry.record.value(), foreign.value());
    }

    void invalidUtf8FailsTheParse_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("bad");
        QTest::addColumn<QByteArray>("good");
        // Each row pairs bad and good inputs of equal length that differ only in the string's
        // bytes; the good parse proves the framing is right, so only the UTF-8 check can reject
        // the bad one.
        QTest::newRow("Brush.id") << "Brush" << QByteArray("\x0a\x02\xff\xfe", 4)
                                  << QByteArray("\x0a\x02\xc3\xa9", 4);
        QTest::newRow("DrawLine.layerId")
            << "DrawLine" << QByteArray("\x12\x02\xc3\x28", 4) << QByteArray("\x12\x02\x61\x28", 4);
        QTest::newRow("LayerInfo.name")
            << "LayerInfo" << QByteArray("\x42\x01\x80", 3) << QByteArray("\x42\x01\x41", 3);
        QTest::newRow("UserInfo.nick")
            << "UserInfo" << QByteArray("\x1a\x01\xc0", 3) << QByteArray("\x1a\x01\x20", 3);
        QTest::newRow("GifFrameData map key")
            << "GifFrameData" << QByteArray("\x12\x03\x0a\x01\xff", 5)
            << QByteArray("\x12\x03\x0a\x01\x7f", 5);
        QTest::newRow("ModifyLayerNameAct.name")
            << "ModifyLayerNameAct" << QByteArray("\x12\x02\xed\xa0", 4)
            << QByteArray("\x12\x02\xc2\xa0", 4);
        QTest::newRow("DraftFileInfo.filePath")
            << "DraftFileInfo" << QByteArray("\x0a\x02/\xfe", 4) << QByteArray("\x0a\x02/a", 4);
    }
    void invalidUtf8FailsTheParse() {
        QFETCH(QString, type);
        QFETCH(QByteArray, bad);
        QFETCH(QByteArray, good);
        const Descriptor* d =
            google::protobuf::DescriptorPool::generated_pool()->FindMessageTypeByName(
                type.toStdString());
        QVERIFY(d);
        auto m = newMessage(d);
        QVERIFY(m->ParseFromArray(good.constData(), good.size()));
        // The silencer stays active until the function returns, muting the parse error that the
        // bad input logs.
        google::protobuf::LogSilencer quiet;
        QVERIFY(!m->ParseFromArray(bad.constData(), bad.size()));
    }

    // protoc, the outside tool, reads our bytes with the same schemas: each
    // layer of a history entry as the history stores it decodes as expected.
    void protocDecodesAHistoryEntry() {
        const QString protoc = QStandardPaths::findExecutable(QStringLiteral("protoc"));
        if (protoc.isEmpty()) {
            // protoc is looked up on PATH; without it the test is skipped, not failed.
            QSKIP("protoc is not installed");
        }
        DrawLine line;
        DrawPoint* p = line.add_points();
        p->set_x(1.5f);
        p->set_y(-2);
        p->set_pressure(50);
        line.set_layerid("0b4c2f3e-9a1d-4e5f-8a7b-6c5d4e3f2a1b");
        line.set_penid("-1946392870");
        line.set_linetype(DrawLine::ELLIPSE);
        line.set_randomseed(123456);
        line.set_ver(6);
        line.mutable_mirror()->set_mirrortype(4);
        line.mutable_mirror()->set_sectioncount(6);
        // As the decoded envelope below shows, this wraps the line with user id 77, key 3 and
        // frame id 2.
        const google::protobuf::Any entry = wrapRecord(line, 77, 3, 2);

        const auto decode = [&protoc](const char* type, const std::string& bytes) {
            // The schema directory comes from the build as ZOV_SCHEMA_DIR, so protoc reads the
            // same .proto files that generated this code.
            return protocDecode(protoc, QStringLiteral(ZOV_SCHEMA_DIR), type, bytes);
        };

        // Each layer is decoded in turn: the outer Any, then the PaintMsg envelope in its value,
        // then the DrawLine record inside the envelope's msg.
        const QString outer = decode("google.protobuf.Any", entry.SerializeAsString());
        QVERIFY2(outer.startsWith(QStringLiteral("type_url: \"type.googleapis.com/PaintMsg\"\n")),
                 qPrintable(outer));

        const QString envelope = decode("PaintMsg", entry.value());
        QVERIFY2(
            envelope.startsWith(QStringLiteral("userId: 77\nkey: 3\nmsg {\n"
                                               "  type_url: \"type.googleapis.com/DrawLine\"\n")),
            qPrintable(envelope));
        // frameId is checked after the closing brace of msg, so it is written after the nested
        // record.
        QVERIFY2(envelope.endsWith(QStringLiteral("}\nframeId: 2\n")), qPrintable(envelope));

        PaintMsg msg;
        QVERIFY(msg.ParseFromString(entry.value()));
        const QString record = decode("DrawLine", msg.msg().value());
        // protoc prints fields in field-number order and enums by name; 1.5 and -2 are exact in a
        // float, so the text form is stable.
        const QString expected = QStringLiteral(
            "points {\n"
            "  x: 1.5\n"
            "  y: -2\n"
            "  pressure: 50\n"
            "}\n"
            "layerId: \"0b4c2f3e-9a1d-4e5f-8a7b-6c5d4e3f2a1b\"\n"
            "penId: \"-1946392870\"\n"
            "lineType: ELLIPSE\n"
            "randomSeed: 123456\n"
            "ver: 6\n"
            "mirror {\n"
            "  mirrorType: 4\n"
            "  sectionCount: 6\n"
            "}\n");
        QCOMPARE(record, expected);
    }
};

// QTEST_GUILESS_MAIN runs the slots without a GUI application; the moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
