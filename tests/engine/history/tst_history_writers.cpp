/*
 * Runs each ActionManager record writer on a fresh draft and checks the history entry it returns.
 * For every writer it checks the envelope that unwrapHistoryEntry takes apart, the record's type
 * name and its fields as protobuf short debug text, the entry's rect and number, and which of the
 * member's lists (all, undo, fixed, transfer) hold the entry. initTestCase builds the GL context,
 * a 16 × 8 canvas view and two layers once, and init gives each test function a new scratch draft.
 * Further tests check the photo ids of picture transforms and the strokes a selection transform
 * takes in. A last test checks that the external protoc tool decodes a written entry with the
 * project's schemas.
 */
#include <google/protobuf/any.pb.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/dynamic_message.h>

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

#include "engine/history/action_fragment.h"
#include "engine/history/action_manager.h"
#include "engine/history/history_record_packing.h"
#include "engine/history/member_history.h"
#include "engine/history/paint_cache_manager.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "engine/protobuf/LayerAction.pb.h"
#include "engine/protobuf/history_entry.h"
#include "engine/render/canvas_view_fixture.h"
#include "engine/render/gl_fixture.h"
#include "engine/render/layer.h"
#include "engine/render/vertex_array_pool.h"
#include "history_fixture.h"
#include "support/protoc_decode.h"

namespace {

constexpr int kKey = 3;  // the local member of the room
// The user id and frame id passed to every wrapped writer in the table; writerRecords reads them
// back from the unwrapped envelope.
constexpr int kUser = 7;
constexpr int kFrame = 2;

// The record of an entry as text, every set field in field order.
QString recordText(const google::protobuf::Any& record) {
    const std::string url = record.type_url();
    // The message name is the text after the last '/' of the type URL. With no '/', rfind gives
    // npos, npos + 1 wraps to 0, and the whole URL is taken.
    const std::string name = url.substr(url.rfind('/') + 1);
    const google::protobuf::Descriptor* type =
        google::protobuf::DescriptorPool::generated_pool()->FindMessageTypeByName(name);
    // A type that is not in the generated pool yields a marker text instead of a failure, so a
    // failed comparison still shows the name.
    if (!type) {
        return QStringLiteral("<unknown %1>").arg(QString::fromStdString(name));
    }
    std::unique_ptr<google::protobuf::Message> msg(
        google::protobuf::MessageFactory::generated_factory()->GetPrototype(type)->New());
    // Bytes that do not parse as that type also give a marker text instead of a partial record.
    if (!msg->ParseFromString(record.value())) {
        return QStringLiteral("<damaged>");
    }
    // ShortDebugString prints the set fields on one line in field-number order, which is the form
    // the table's expected texts are written in.
    return QString::fromStdString(msg->ShortDebugString());
}

// Moves one layer from group oldGroup with type MASK_TOP to newGroup with Mask_NONE. In clipText a
// newGroupId of 0 and the Mask_NONE type are both absent from the printed fields.
ClipMaskAction::ClipMaskLayerInfo clipInfo(const char* id, int oldGroup, int newGroup) {
    ClipMaskAction::ClipMaskLayerInfo info;
    info.set_layerid(id);
    info.set_oldgroupid(oldGroup);
    info.set_oldtype(LayerInfo::MASK_TOP);
    info.set_newgroupid(newGroup);
    info.set_newtype(LayerInfo::Mask_NONE);
    return info;
}

// Allocates a DeformationParams and hands the raw pointer to the deformation writers; the expected
// text shows it as deforParams { right: 10 bottom: 20 type: Free }.
DeformationParams* params() {
    auto* p = new DeformationParams;
    p->set_right(10);
    p->set_bottom(20);
    p->set_type(Free);
    return p;
}

// A table row that takes text literals for its QString columns.
struct Row {
    // The row that QTest::newRow returned, held by reference so that each << appends to that same
    // row.
    QTestData& data;
    template <typename T>
    Row& operator<<(const T& value) {
        data << value;
        return *this;
    }
    // Character-array literals pick this overload over the generic one and become QString, because
    // QTestData checks each value against its column's declared type.
    template <int N>
    Row& operator<<(const char (&text)[N]) {
        data << QString::fromUtf8(text);
        return *this;
    }
};

}  // namespace

using Writer = std::function<ActionFragment*(ActionManager&, DraftData*)>;
// Registering Writer and IntRect with the meta-type system lets them be table columns and be read
// back with QFETCH.
Q_DECLARE_METATYPE(Writer)
Q_DECLARE_METATYPE(IntRect)

class TstHistoryWriters : public QObject {
    Q_OBJECT
    QTemporaryDir home_;
    // Created in initTestCase and destroyed in cleanupTestCase only after the layers and view
    // built on it have been released.
    GlFixture gl_;
    std::unique_ptr<CanvasView> view_;
    // Given to both layers when they are created; it is declared before them, so the layers are
    // destroyed first.
    VertexArrayPool pool_;
    std::unique_ptr<Layer> upper_;
    std::unique_ptr<Layer> lower_;
    // Replaced in init before every test function, so each test writes into its own draft under a
    // new uuid.
    std::unique_ptr<DraftData> draft_;

private Q_SLOTS:
    // The scratch homes are pointed into the temporary dir and the GL context is created before
    // the view and layers are built. The layer settings made here come back in the expected texts:
    // the upper layer's opacity 0.5 and blend mode 3, and the lower layer's opacity 0.25 and its
    // 16 × 8 size.
    void initTestCase() {
        QVERIFY(home_.isValid());
        useScratchHomes(home_);
        QVERIFY(gl_.create());
        view_ = canvasViewOf(16, 8);
        upper_.reset(Layer::create(view_.get(), nullptr, &pool_));
        upper_->setId("aaaaaaaa-0000-0000-0000-000000000001");
        upper_->setName("up");
        upper_->setOpacity(0.5f);
        upper_->setBlendMode(3);
        upper_->setVisible(false);
        lower_.reset(Layer::create(view_.get(), nullptr, &pool_));
        lower_->setId("bbbbbbbb-0000-0000-0000-000000000002");
        lower_->setOpacity(0.25f);
        lower_->setSize(16, 8);
    }
    // Layers and view are released before the GL context is destroyed.
    void cleanupTestCase() {
        upper_.reset();
        lower_.reset();
        view_.reset();
        gl_.destroy();
    }
    void init() {
        draft_ = scratchDraft(home_, QUuid::createUuid().toString(QUuid::WithoutBraces));
    }

    // Each writer's record, field by field, and how its entry is filed. The
    // manager is a room's, every writer asked to number: "numbered" says
    // whether the entry got a transfer number.
    void writerRecords_data() {
        // The columns are the writer call, the record's type name, whether an envelope with key,
        // user and frame wraps the record, the field text, the entry's rect, and whether the entry
        // is in the member's undo, fixed and transfer lists.
        QTest::addColumn<Writer>("writer");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("wrapped");
        QTest::addColumn<QString>("fields");
        QTest::addColumn<IntRect>("rect");
        QTest::addColumn<bool>("undoable");
        QTest::addColumn<bool>("fixed");
        QTest::addColumn<bool>("numbered");

        Layer& up = *upper_;
        Layer& low = *lower_;
        // The upper layer's info as debug text, spliced into the rows whose record embeds a
        // layerInfo copy (delete and merge down).
        const QString upInfo = QString::fromStdString(up.info()->ShortDebugString());
        const QString lowInfo = QString::fromStdString(low.info()->ShortDebugString());
        // Shared by the copy, delete, reorder and clip-mask rows; clipText is their expected
        // printed form.
        const ClipMaskInfoList clips{clipInfo("c1", 1, 0), clipInfo("c2", 1, 2)};
        const QString clipText = QStringLiteral(
            "clipMasklayerInfos { layerId: \"c1\" oldGroupId: 1 oldType: MASK_TOP } "
            "clipMasklayerInfos { layerId: \"c2\" oldGroupId: 1 oldType: MASK_TOP newGroupId: 2 }");
        const QString upId = QStringLiteral("\"aaaaaaaa-0000-0000-0000-000000000001\"");
        const QString lowId = QStringLiteral("\"bbbbbbbb-0000-0000-0000-000000000002\"");
        // The rect expected back from writers that take one; none, a default IntRect, is expected
        // from writers that record no area.
        const IntRect r(1, 2, 5, 6);
        const IntRect none;
        // Wraps each new row in Row so that text literals can go into the QString columns.
        const auto row = [](const char* name) { return Row{QTest::newRow(name)}; };

        DrawLine line;
        line.set_layerid("L");
        line.set_randomseed(9);
        // A stroke is undoable and numbered, and its entry keeps the rect passed in.
        row("addPaintAction") << Writer([line, r](ActionManager& m, DraftData* d) {
            return m.addPaintAction(kKey, kUser, kFrame, d, line, &r, true);
        }) << "DrawLine" << true
                              << "layerId: \"L\" randomSeed: 9" << r << true << false << true;
        row("recordAddLayer") << Writer([&up](ActionManager& m, DraftData* d) {
            return m.recordAddLayer(d, up, "src", kKey, kUser, kFrame, true);
        }) << "AddLayerAction" << true
                              << "layerId: " + upId + " srcLayerId: \"src\"" << none << true
                              << false << true;
        // With an empty source id the record has no srcLayerId, and the entry goes to the fixed
        // list instead of the undo list.
        row("recordAddLayer first") << Writer([&up](ActionManager& m, DraftData* d) {
            return m.recordAddLayer(d, up, "", kKey, kUser, kFrame, true);
        }) << "AddLayerAction" << true
                                    << "layerId: " + upId << none << false << true << true;
        // ver: 4 is the writer's version argument.
        row("recordCopyLayer") << Writer([&up, clips](ActionManager& m, DraftData* d) {
            return m.recordCopyLayer(kKey, kUser, kFrame, d, up, "src", clips, 4, true);
        }) << "CopyLayerAction" << true
                               << "layerId: " + upId + " srcLayerId: \"src\" " + clipText +
                                      " ver: 4"
                               << none << true << false << true;
        // srcLayerId holds the "below" argument; the record embeds the deleted layer's whole
        // layerInfo and the entry keeps the rect.
        row("recordDeleteLayer") << Writer([&up, clips, r](ActionManager& m, DraftData* d) {
            return m.recordDeleteLayer(kKey, kUser, kFrame, d, up, "below", clips, r, true);
        }) << "DeleteLayerAction" << true
                                 << "layerId: " + upId + " srcLayerId: \"below\" layerInfo { " +
                                        upInfo + " } " + clipText
                                 << r << true << false << true;
        // Only srcLayerIndex: 2 appears; the second index, 0, leaves no text.
        row("recordReorderLayer") << Writer([clips](ActionManager& m, DraftData* d) {
            return m.recordReorderLayer(kKey, kUser, kFrame, d, 2, 0, clips, true);
        }) << "ReorderLayerAction" << true
                                  << "srcLayerIndex: 2 " + clipText << none << true << false
                                  << true;
        row("recordClearLayer") << Writer([&low, r](ActionManager& m, DraftData* d) {
            return m.recordClearLayer(kKey, kUser, kFrame, d, low, r, true);
        }) << "ClearLayerAction" << true
                                << "layerId: " + lowId << r << true << false << true;
        // Transform kinds 2 (layer) and 3 (selection) keep no picture.
        row("recordDeformation layer") << Writer([&low, r](ActionManager& m, DraftData* d) {
            // layerOpacity 0.25 is read from the lower layer, not passed in; the points and params
            // become the points and deforParams submessages.
            return m.recordDeformation(kKey, kUser, kFrame, d, low, 2,
                                       {DPoint(1.5, 2), DPoint(3, 4.25)}, params(), true, "new", 5,
                                       r, true);
        }) << "DeformationAction" << true
                                       << "layerId: " + lowId +
                                              " type: 2 layerOpacity: 0.25 version: 5 newLayer: "
                                              "true newLayerId: \"new\" points { x: 1.5 y: 2 } "
                                              "points { x: 3 y: 4.25 } deforParams { right: 10 "
                                              "bottom: 20 type: Free }"
                                       << r << true << false << true;
        // opacity: 0.5 comes from the layer and srcOpacity: 1 from the argument.
        row("recordLayerOpacity") << Writer([&up](ActionManager& m, DraftData* d) {
            return m.recordLayerOpacity(kKey, kUser, kFrame, d, up, 1.0f, true);
        }) << "ChangeLayerOpacityAction"
                                  << true << "layerId: " + upId + " opacity: 0.5 srcOpacity: 1"
                                  << none << true << false << true;
        // srcBlendMode takes the argument 1 and dstBlendMode the layer's own 3.
        row("recordLayerBlendMode") << Writer([&up](ActionManager& m, DraftData* d) {
            return m.recordLayerBlendMode(kKey, kUser, kFrame, d, up, 1, true);
        }) << "ChangeLayerBlendModelAction"
                                    << true
                                    << "layerId: " + upId + " srcBlendMode: 1 dstBlendMode: 3"
                                    << none << true << false << true;
        // Like the alpha lock below, the entry goes to the fixed list, not the undo list, and is
        // still numbered.
        row("recordHideShow") << Writer([&up](ActionManager& m, DraftData* d) {
            return m.recordHideShow(kKey, kUser, kFrame, d, up, true);
        }) << "HideShowAction" << true
                              << "layerId: " + upId + " isHide: true" << none << false << true
                              << true;
        row("recordLockLayerAlpha") << Writer([&up](ActionManager& m, DraftData* d) {
            return m.recordLockLayerAlpha(kKey, kUser, kFrame, d, up, true, true);
        }) << "LockLayerAlphaAction" << true
                                    << "layerId: " + upId + " isLock: true" << none << false << true
                                    << true;
        // This writer takes a bare layer id instead of a Layer.
        row("recordFlip") << Writer([](ActionManager& m, DraftData* d) {
            return m.recordFlip(kKey, kUser, kFrame, d, "F", 1, true);
        }) << "FlipAction" << true
                          << "layerId: \"F\" type: 1" << none << true << false << true;
        // dstLayerAlpha 0.25 is the lower layer's opacity, and the upper layer's info is embedded
        // whole.
        row("recordMergeLayerDown") << Writer([&up, &low](ActionManager& m, DraftData* d) {
            return m.recordMergeLayerDown(kKey, kUser, kFrame, d, up, low, 3, true);
        }) << "MergeLayerDownAction" << true
                                    << "srcLayerId: " + upId + " dstLayerId: " + lowId +
                                           " layerInfo { " + upInfo +
                                           " } dstLayerAlpha: 0.25 version: 3"
                                    << none << true << false << true;
        row("recordClipMask") << Writer([clips](ActionManager& m, DraftData* d) {
            return m.recordClipMask(kKey, kUser, kFrame, d, clips, true);
        }) << "ClipMaskAction" << true
                              << clipText << none << true << false << true;
        // The two colours appear exactly as passed, old then new.
        row("recordBgColor") << Writer([](ActionManager& m, DraftData* d) {
            return m.recordBgColor(kKey, kUser, kFrame, d, -1, -16777216, true);
        }) << "ChangeBgColorAction"
                             << true << "oldColor: -1 newColor: -16777216" << none << true << false
                             << true;
        // The entry goes to the fixed list.
        row("recordBgVisible") << Writer([](ActionManager& m, DraftData* d) {
            return m.recordBgVisible(kKey, kUser, kFrame, d, true, true);
        }) << "ChangeBgVisibleAction"
                               << true << "isVisible: true" << none << false << true << true;
        // Of the 16 arguments, the text shows x 2.5, y 3, the bounds 1, 2, 4, 5, newColor -256,
        // sampleForAll and ver 2, and the entry keeps r.
        row("recordPaintPot") << Writer([&low, r](ActionManager& m, DraftData* d) {
            return m.recordPaintPot(kKey, kUser, kFrame, d, low, r, 2.5f, 3, 1, 2, 4, 5, -256, true,
                                    2, true);
        }) << "PaintPotAction" << true
                              << "layerId: " + lowId +
                                     " x: 2.5 y: 3 newColor: -256 minX: 1 minY: 2 maxX: 4 maxY: 5 "
                                     "sampleForAll: true ver: 2"
                              << r << true << false << true;
        // Filed under the local key whatever member changed it; direct.
        row("recordCanvasSize")
            << Writer([](ActionManager& m, DraftData* d) {
                   // The record has no envelope even though it is filed under kKey. The enum
                   // arguments 1 and 7 print by name as One_One and SELF_DEFINE.
                   return m.recordCanvasSize(d, 10, 20, 30, 40, 1, 2, 3, 4, 5, 6, 1, 7, true, true);
               })
            << "ChangeCanvasSize" << false
            << "oldWidth: 10 oldHeight: 20 newWidth: 30 newHeight: 40 "
               "srcStartX: 1 srcStartY: 2 imgWidth: 3 imgHeight: 4 dstStartX: 5 "
               "dstStartY: 6 oldRateType: One_One newRateType: SELF_DEFINE "
               "image: true"
            << none << true << false << true;
        // The whole layer, whatever part the filter changed.
        row("recordFilter") << Writer([&low](ActionManager& m, DraftData* d) {
            // The filter's params go into an Any, which the expected text prints in expanded form
            // under its type URL.
            FilterAction::MosaicParams mosaic;
            mosaic.set_size(6);
            auto* p = new google::protobuf::Any;
            p->PackFrom(mosaic);
            return m.recordFilter(kKey, kUser, kFrame, d, low, FilterAction::MOSAIC, p, true);
        }) << "FilterAction" << true
                            << "layerId: " + lowId +
                                   " type: MOSAIC params { "
                                   "[type.googleapis.com/FilterAction.MosaicParams] { size: 6 "
                                   "} }"
                            << IntRect(0, 0, 16, 8) << true << false << true;
        row("recordLayerName") << Writer([](ActionManager& m, DraftData* d) {
            // No user, frame or numbering flag is passed. The entry goes to the fixed list without
            // a transfer number, and the name's UTF-8 bytes print octal-escaped.
            return m.recordLayerName(kKey, kUser, kFrame, d, "N", "名字");
        }) << "ModifyLayerNameAct"
                               << true
                               << QStringLiteral(
                                      "layerId: \"N\" name: \"\\345\\220\\215\\345\\255\\227\"")
                               << none << false << true << false;
        row("recordAddFrame") << Writer([](ActionManager& m, DraftData* d) {
            // Frame writers take only the key; in every frame row the record is unwrapped and
            // undoable, and the entry is not numbered.
            return m.recordAddFrame(kKey, d, 4, 3, true);
        }) << "AddFrameAction" << false
                              << "frameId: 4 srcFrameId: 3 bgVisible: true" << none << true << false
                              << false;
        // The map entries print in key order, "a" before "x", though they were set in the other
        // order; bgVisible false leaves no field.
        row("recordDeleteFrame") << Writer([](ActionManager& m, DraftData* d) {
            VisLayerMap map;
            map["x"].set_opacity(0.5f);
            map["a"].set_visible(true);
            return m.recordDeleteFrame(kKey, d, map, 4, 3, false);
        }) << "DeleteFrameAction" << false
                                 << "frameId: 4 srcFrameId: 3 visLayersInfo { key: \"a\" value { "
                                    "visible: true } } visLayersInfo { key: \"x\" value { opacity: "
                                    "0.5 } }"
                                 << none << true << false << false;
        row("recordDeleteFrames") << Writer([](ActionManager& m, DraftData* d) {
            VisLayerMap map;
            map["a"].set_visible(true);
            // Each TakenFrameRecord becomes one delFrameActs entry; the null map, zero and false
            // of the second leave only frameId: 5.
            return m.recordDeleteFrames(
                kKey, d, 2,
                {TakenFrameRecord{&map, 1, 2, true}, TakenFrameRecord{nullptr, 0, 5, false}});
        }) << "DeleteFrameActions" << false
                                  << "selFrameId: 2 delFrameActs { frameId: 2 srcFrameId: 1 "
                                     "visLayersInfo { key: \"a\" value { visible: true } } "
                                     "bgVisible: true } delFrameActs { frameId: 5 }"
                                  << none << true << false << false;
        row("recordReorderFrame") << Writer([](ActionManager& m, DraftData* d) {
            return m.recordReorderFrame(kKey, d, 3, 1);
        }) << "ReorderFrameAction" << false
                                  << "srcIndex: 3 dstIndex: 1" << none << true << false << false;
        row("recordLayerVisibleInAllFrames")
            << Writer([](ActionManager& m, DraftData* d) {
                   // The frame ids keep the given order, 3 then 1.
                   return m.recordLayerVisibleInAllFrames(kKey, d, "V", {3, 1}, true);
               })
            << "LayerVisibleInAllFramesAction" << false
            << "layerId: \"V\" frameIds: 3 frameIds: 1 visible: true" << none << true << false
            << false;
        row("recordLayerToFrame") << Writer([](ActionManager& m, DraftData* d) {
            // Both actions are raw allocations passed to the writer in the list.
            auto* a = new AddFrameAction;
            a->set_frameid(6);
            auto* b = new AddFrameAction;
            b->set_frameid(7);
            b->set_bgvisible(true);
            return m.recordLayerToFrame(kKey, d, {a, b}, 5);
        }) << "LayerToFrameAction" << false
                                  << "srcFrameId: 5 frames { frameId: 6 } frames { frameId: 7 "
                                     "bgVisible: true }"
                                  << none << true << false << false;
        row("recordCopyFrames") << Writer([](ActionManager& m, DraftData* d) {
            return m.recordCopyFrames(kKey, d, {2, 9}, 1, true);
        }) << "CopyFramesAction" << false
                                << "frames { frameId: 2 } frames { frameId: 9 } srcFrameId: 1 "
                                   "bgVisible: true"
                                << none << true << false << false;
        Q_UNUSED(lowInfo);
    }
    void writerRecords() {
        QFETCH(Writer, writer);
        QFETCH(QString, type);
        QFETCH(bool, wrapped);
        QFETCH(QString, fields);
        QFETCH(IntRect, rect);
        QFETCH(bool, undoable);
        QFETCH(bool, fixed);
        QFETCH(bool, numbered);

        // This manager is built with true and the local key, unlike the manager (false, 0) of the
        // tests below.
        ActionManager m(true, kKey);
        m.nextNumber();  // numbers continue from the manager's counter
        ActionFragment* entry = writer(m, draft_.get());
        QVERIFY(entry);
        // The counter was advanced once before the writer ran, so the entry gets number 2.
        QCOMPARE(entry->number(), 2);
        QVERIFY(entry->action());

        UnwrappedEntry u;
        // unwrapHistoryEntry splits the stored Any into the envelope fields and the inner record.
        QVERIFY(unwrapHistoryEntry(*entry->action(), &u));
        QCOMPARE(u.wrapped, wrapped);
        // Key, user and frame exist only in the envelope, so these checks are skipped for
        // unwrapped records.
        if (wrapped) {
            QCOMPARE(u.key, kKey);
            QCOMPARE(u.userId, kUser);
            QCOMPARE(u.frameId, kFrame);
        }
        QCOMPARE(QString::fromLatin1(recordTypeName(u.type)), type);
        QCOMPARE(recordText(u.record), fields);
        QCOMPARE(entry->rect(), rect);

        // Every row is looked up under kKey, including recordCanvasSize, which is not given a key.
        const MemberHistory* member = m.findUserRecord(kKey);
        QVERIFY(member);
        // all holds exactly this one entry, so the writer filed nothing else.
        QCOMPARE(member->all, QList<ActionFragment*>{entry});
        QCOMPARE(member->undo.contains(entry), undoable);
        QCOMPARE(member->fixed.contains(entry), fixed);
        QCOMPARE(member->transfer.contains(entry), numbered);
        // The first numbered entry gets transfer number 1; an unnumbered entry keeps 0.
        QCOMPARE(entry->transferNumber, numbered ? 1 : 0);
    }

    // Pictures (0) and text (1) keep their image under the entry's photo id,
    // a new one for each entry.
    void transformsOfPicturesNamePhotos() {
        ActionManager m(false, 0);
        QStringList paths;
        // Type 0 comes twice, to show that a repeated kind still gets a new photo id.
        for (int type : {0, 1, 0}) {
            ActionFragment* e = m.recordDeformation(0, 1, 0, draft_.get(), *lower_, type, {},
                                                    nullptr, false, QString(), 1, IntRect(), false);
            UnwrappedEntry u;
            QVERIFY(unwrapHistoryEntry(*e->action(), &u));
            DeformationAction d;
            QVERIFY(u.record.UnpackTo(&d));
            // The record's imagePath is the same string as the entry's photoId.
            QCOMPARE(QString::fromStdString(d.imagepath()), e->photoId());
            QCOMPARE(d.type(), type);
            paths << e->photoId();
        }
        QCOMPARE(paths.size(), 3);
        QVERIFY(paths[0] != paths[1] && paths[1] != paths[2] && paths[0] != paths[2]);
    }

    // A selection transform carries the strokes drawn during the selection,
    // in number order, and the transform's own record.
    void selectionDeformationTakesSessionStrokes() {
        ActionManager m(false, 0);
        DrawLine a;
        a.set_layerid("first");
        DrawLine b;
        b.set_layerid("second");
        // These two strokes are what the selection transform below takes into allActions, in the
        // order they were added.
        m.addLocalAction(draft_.get(), a, IntRect(0, 0, 2, 2));
        m.addLocalAction(draft_.get(), b, IntRect(0, 0, 2, 2));
        const IntRect r(0, 0, 9, 9);
        ActionFragment* e =
            m.recordSelectionDeformation(0, 1, 0, draft_.get(), true, *lower_, 3, {DPoint(1, 1)},
                                         params(), false, "", 2, r, false);
        QCOMPARE(e->rect(), r);
        // The manager's current rect becomes the transform's rect.
        QCOMPARE(m.currentRect(), r);
        UnwrappedEntry u;
        QVERIFY(unwrapHistoryEntry(*e->action(), &u));
        LayerSelectionDeformation sel;
        QVERIFY(u.record.UnpackTo(&sel));
        // copy reflects the true argument passed to recordSelectionDeformation.
        QVERIFY(sel.copy());
        QCOMPARE(sel.allactions_size(), 2);
        DrawLine first;
        QVERIFY(sel.allactions(0).UnpackTo(&first));
        QCOMPARE(first.layerid(), std::string("first"));
        QCOMPARE(sel.moveparams().type(), 3);
        QVERIFY(sel.moveparams().imagepath().empty());
        QCOMPARE(sel.moveparams().points_size(), 1);
        // The front entry of the selection undo list carries no action of its own.
        QVERIFY(!m.selectionUndo().first()->action());
        m.clearLocal(historyCacheDir(), draft_->makePhotosPath());
    }

    // protoc reads an entry as the history wrote it, with our schemas.
    void protocDecodesAWrittenEntry() {
        const QString protoc = QStandardPaths::findExecutable(QStringLiteral("protoc"));
        if (protoc.isEmpty()) {
            // The test is skipped rather than failed when protoc is not on PATH.
            QSKIP("protoc is not installed");
        }
        ActionManager m(false, 0);
        ActionFragment* e = m.recordPaintPot(4, 77, 2, draft_.get(), *lower_, IntRect(0, 0, 3, 3),
                                             1.5f, 2, 0, 0, 3, 3, -1, false, 1, false);
        const auto decode = [&protoc](const char* type, const std::string& bytes) {
            // ZOV_SCHEMA_DIR is a macro naming the folder of the .proto schemas.
            return protocDecode(protoc, QStringLiteral(ZOV_SCHEMA_DIR), type, bytes);
        };
        // The outer Any is decoded first; its type URL names PaintMsg.
        const QString outer = decode("google.protobuf.Any", e->action()->SerializeAsString());
        QVERIFY2(outer.startsWith(QStringLiteral("type_url: \"type.googleapis.com/PaintMsg\"\n")),
                 qPrintable(outer));
        PaintMsg msg;
        // The Any's value is a serialized PaintMsg envelope: userId 77, key 4 and frameId 2 come
        // from the recordPaintPot arguments, and the record sits in msg.
        QVERIFY(msg.ParseFromString(e->action()->value()));
        const QString envelope = decode("PaintMsg", e->action()->value());
        QVERIFY2(
            envelope.startsWith(QStringLiteral(
                "userId: 77\nkey: 4\nmsg {\n  type_url: \"type.googleapis.com/PaintPotAction\"\n")),
            qPrintable(envelope));
        QVERIFY2(envelope.endsWith(QStringLiteral("}\nframeId: 2\n")), qPrintable(envelope));
        const QString record = decode("PaintPotAction", msg.msg().value());
        // The zero bounds (minX, minY) and the false sampleForAll do not appear in protoc's
        // output.
        QCOMPARE(record, QStringLiteral("layerId: \"bbbbbbbb-0000-0000-0000-000000000002\"\n"
                                        "x: 1.5\ny: 2\nnewColor: -1\nmaxX: 3\nmaxY: 3\nver: 1\n"));
    }
};

QTEST_MAIN(TstHistoryWriters)
#include "tst_history_writers.moc"
