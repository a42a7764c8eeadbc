// The replay's record dispatcher: one recorded record, applied to the canvas
// with the operation the live editor used for that kind of change. Records
// are tested in a fixed order of kinds; the first that matches is applied.

#include "engine/canvas/replay/replay_dispatch.h"

#include <QDebug>
#include <QFileInfo>
#include <QList>
#include <QRegularExpression>
#include <array>
#include <cmath>
#include <limits>

#include "engine/canvas/compose/layer_compositor.h"
#include "engine/canvas/members/canvas_member_table.h"
#include "engine/canvas/members/member_paint_state.h"
#include "engine/canvas/widget/core_function_widget.h"
#include "engine/history/draft_data.h"
#include "engine/history/replay_manager.h"
#include "engine/protobuf/BrushModel.pb.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "engine/protobuf/LayerAction.pb.h"
#include "engine/protobuf/history_entry.h"
#include "engine/protobuf/record_validators.h"
#include "engine/render/brush_registry.h"

namespace {

using google::protobuf::Any;

// The six vertices (x, y, 0) of the two triangles (p1, p2, p3) and
// (p3, p2, p4) of a four-point area in replay pixels: what the placed-picture
// operations draw into.
using Quad = std::array<float, 18>;

// A corner in replay pixels; it defaults to the origin.
struct QuadPoint {
    float x = 0;
    float y = 0;
};

// Lays the four corners out as the two triangles named above. The z entries stay 0 because the
// array is value-initialised, so p2 and p3 are the shared diagonal.
Quad quadOf(QuadPoint p1, QuadPoint p2, QuadPoint p3, QuadPoint p4) {
    const QuadPoint order[6] = {p1, p2, p3, p3, p2, p4};
    Quad quad{};
    for (int i = 0; i < 6; ++i) {
        quad[size_t(3 * i)] = order[i].x;
        quad[size_t(3 * i + 1)] = order[i].y;
    }
    return quad;
}

// One NaN or infinity among the 18 values rejects the whole quad; every placement row tests this
// before drawing.
bool isFinite(const Quad& quad) {
    for (float v : quad) {
        if (!std::isfinite(v)) {
            return false;
        }
    }
    return true;
}

// A recorded coordinate truncated to int; false for one no int holds.
bool truncToInt(float value, int* out) {
    // float(INT_MAX) is 2^31, so the >= test keeps the conversion within int range. Truncation is
    // toward zero: -7.9 gives -7, and 3e9 is rejected.
    if (!std::isfinite(value) || value <= float(std::numeric_limits<int>::min()) ||
        value >= float(std::numeric_limits<int>::max())) {
        return false;
    }
    *out = int(value);
    return true;
}

// Older records name their picture with the folder in front ("photos\x.png");
// what is left must be a bare file name.
// Older records name the photos folder too; the lookup takes the bare name.
QString bareName(const std::string& imagePath) {
    static const QRegularExpression folder(QStringLiteral("photos[/\\\\]"),
                                           QRegularExpression::CaseInsensitiveOption);
    QString name = QString::fromStdString(imagePath);
    name.remove(folder);
    return name;
}

bool isSafePictureName(const std::string& imagePath) {
    // The check runs on the name after the folder is stripped, which is the same name photoFile
    // looks up.
    return validators::isSafeFileName(bareName(imagePath));
}

ClipMaskInfoList clipListOf(
    const google::protobuf::RepeatedPtrField<ClipMaskAction::ClipMaskLayerInfo>& infos) {
    // Copies the record's repeated clip entries into the list type that the canvas calls take.
    return ClipMaskInfoList(infos.begin(), infos.end());
}

// One record being applied, with the context it runs in.
class Dispatch {
public:
    // record is held by reference, so it must outlive the Dispatch; replayDispatch builds and uses
    // one within a single expression.
    Dispatch(CoreFunctionWidget* canvas, ReplayManager& manager, const Any& record)
        : canvas_(canvas), manager_(manager), record_(record) {}

    // True when a stroke was started: it schedules its own steps.
    bool apply();

private:
    bool enterContext();

    template <typename T>
    void run(void (Dispatch::*row)(const T&)) {
        T action;
        if (!inner_.UnpackTo(&action)) {
            qWarning() << "replayDispatch: a record that does not parse was passed over";
            return;
        }
        (this->*row)(action);
    }

    // Asks the manager for the member's layer. findLayer below asks the compositor directly and
    // checks the id first.
    Layer* layerFor(const std::string& id) { return manager_.layerFor(key_, id); }
    Layer* findLayer(const std::string& id) const;
    // Makes layer the current layer of the record's member.
    void makeCurrent(Layer* layer) { canvas_->setCurrentLayerOf(layer, key_); }
    Brush* brushOf(const std::string& penId) const;
    // False when the picture is not to be drawn (its file is missing);
    // an empty path means the placeholder (a record naming no usable
    // picture still marks where it was placed).
    bool photoFile(const std::string& imagePath, QString* path) const;
    // A picture or the layer itself drawn into the quad, by the placement
    // type, for the records that carry no placement record of their own.
    void placeInQuad(Layer* layer, const std::string& imagePath, int type, const Quad& quad,
                     int version);
    // True when the file's digest matches the recorded md5; the path is made absolute before the
    // comparison.
    bool digestMatches(const QString& path, const std::string& md5) const {
        return !ReplayManager::fileDigestDiffers(QFileInfo(path).absoluteFilePath(),
                                                 QString::fromStdString(md5));
    }

    // The rows, in the order their kinds are tested.
    void drawLine(const DrawLine& a);
    void addLayer(const AddLayerAction& a);
    void copyLayer(const CopyLayerAction& a);
    void deleteLayer(const DeleteLayerAction& a);
    void clearLayer(const ClearLayerAction& a);
    void placePhoto(const PlacePhotoAction& a);
    void placePhotoV2(const PlacePhotoActionV2& a);
    void deformation(const DeformationAction& a);
    void placePhotoV3(const PlacePhotoActionV3& a);
    void reorderLayer(const ReorderLayerAction& a);
    void layerOpacity(const ChangeLayerOpacityAction& a);
    void layerBlendMode(const ChangeLayerBlendModelAction& a);
    void hideShow(const HideShowAction& a);
    void flip(const FlipAction& a);
    void mergeLayerDown(const MergeLayerDownAction& a);
    void lockLayerAlpha(const LockLayerAlphaAction& a);
    void bgColor(const ChangeBgColorAction& a);
    void bgVisible(const ChangeBgVisibleAction& a);
    void selectionMove(const LayerSelectionMove& a);
    void selectionMoveV2(const LayerSelectionMoveV2& a);
    void selectionDeformation(const LayerSelectionDeformation& a);
    void paintPot(const PaintPotAction& a);
    void canvasSize(const ChangeCanvasSize& a);
    void filter(const FilterAction& a);
    void clipMask(const ClipMaskAction& a);
    void redoUndo(const RedoUndoMsg& a);
    void renameLayer(const ModifyLayerNameAct& a);
    void addFrame(const AddFrameAction& a);
    void deleteFrame(const DeleteFrameAction& a);
    void deleteFrames(const DeleteFrameActions& a);
    void onionSkin(const SwitchTouguangtaiAction& a);
    void reorderFrame(const ReorderFrameAction& a);
    void layerVisibleInAllFrames(const LayerVisibleInAllFramesAction& a);
    void layersToFrames(const LayerToFrameAction& a);
    void copyFrames(const CopyFramesAction& a);

    CoreFunctionWidget* canvas_;
    ReplayManager& manager_;
    const Any& record_;  // as handed over, a room envelope included
    Any inner_;          // the record inside the envelope
    // Set by enterContext from the unwrapped entry; it stays Unknown until then.
    RecordType type_ = RecordType::Unknown;
    // The member the record applies to. For wrapped records outside team rooms it is always 0.
    int key_ = 0;
    int userId_ = 0;
    // 0 for records that came without an envelope.
    int frameId_ = 0;
    bool flag_ = false;  // file the change in the canvas history
    // Set only by drawLine, after the manager has begun the stroke; apply returns it.
    bool strokeStarted_ = false;
};

// Decides which member, user and frame the record belongs to, tells the manager, and makes sure
// that member has a paint state before any row reads it. Wrapped room records carry their own
// user, member and frame. Bare records belong to the pending deformation's member while one is
// open, and to the local painter otherwise.
bool Dispatch::enterContext() {
    UnwrappedEntry entry;
    if (!unwrapHistoryEntry(record_, &entry)) {
        qWarning() << "replayDispatch: a room record that does not parse was passed over";
        return false;
    }
    if (entry.wrapped) {
        // Outside team rooms every record is the one painter's.
        userId_ = entry.userId;
        key_ = canvas_->inTeamRoom() ? entry.key : 0;
        frameId_ = entry.frameId;
        // The canvas switches to the record's frame before the row runs, so the row edits that
        // frame.
        if (canvas_->isOtherFrame(frameId_)) {
            canvas_->setCurrentFrame(frameId_);
        }
    } else {
        frameId_ = 0;
        if (manager_.hasPendingDeformation()) {
            // A deformation's own records keep the member of the deformation.
            key_ = manager_.memberKey();
            userId_ = manager_.userId();
        } else {
            key_ = canvas_->localMemberKey();
            userId_ = canvas_->replayCanvas()->signedInUserId();
        }
    }
    // The manager learns the context first, and flag_ is then read from the manager for this
    // record.
    manager_.setRecordContext(key_, userId_, frameId_);
    flag_ = manager_.recordFlag();
    // A member seen for the first time gets a state with an empty name, so state() lookups in the
    // rows find one.
    if (!canvas_->memberTable()->state(key_)) {
        canvas_->ensureMemberState(MemberInfo{key_, QString(), userId_});
    }
    // The inner record is copied, so inner_ stays valid after entry goes out of scope.
    inner_ = entry.record;
    type_ = entry.type;
    return true;
}

bool Dispatch::apply() {
    // Failing to unwrap returns false, which makes replayDispatch schedule the next step.
    if (!enterContext()) {
        return false;
    }
    switch (type_) {
        case RecordType::DrawLine:
            run(&Dispatch::drawLine);
            break;
        case RecordType::AddLayerAction:
            run(&Dispatch::addLayer);
            break;
        case RecordType::CopyLayerAction:
            run(&Dispatch::copyLayer);
            break;
        case RecordType::DeleteLayerAction:
            run(&Dispatch::deleteLayer);
            break;
        case RecordType::ClearLayerAction:
            run(&Dispatch::clearLayer);
            break;
        case RecordType::PlacePhotoAction:
            run(&Dispatch::placePhoto);
            break;
        case RecordType::PlacePhotoActionV2:
            run(&Dispatch::placePhotoV2);
            break;
        case RecordType::DeformationAction:
            run(&Dispatch::deformation);
            break;
        case RecordType::PlacePhotoActionV3:
            run(&Dispatch::placePhotoV3);
            break;
        case RecordType::ReorderLayerAction:
            run(&Dispatch::reorderLayer);
            break;
        case RecordType::ChangeLayerOpacityAction:
            run(&Dispatch::layerOpacity);
            break;
        case RecordType::ChangeLayerBlendModelAction:
            run(&Dispatch::layerBlendMode);
            break;
        case RecordType::HideShowAction:
            run(&Dispatch::hideShow);
            break;
        case RecordType::ScaleAction:
            // A view change: nothing on the canvas.
            break;
        case RecordType::FlipAction:
            run(&Dispatch::flip);
            break;
        case RecordType::MergeLayerDownAction:
            run(&Dispatch::mergeLayerDown);
            break;
        case RecordType::LockLayerAlphaAction:
            run(&Dispatch::lockLayerAlpha);
            break;
        case RecordType::ChangeBgColorAction:
            run(&Dispatch::bgColor);
            break;
        case RecordType::ChangeBgVisibleAction:
            run(&Dispatch::bgVisible);
            break;
        case RecordType::LayerSelectionMove:
            run(&Dispatch::selectionMove);
            break;
        case RecordType::LayerSelectionMoveV2:
            run(&Dispatch::selectionMoveV2);
            break;
        case RecordType::LayerSelectionDeformation:
            run(&Dispatch::selectionDeformation);
            break;
        case RecordType::PaintPotAction:
            run(&Dispatch::paintPot);
            break;
        // Like ScaleAction, a window size record leaves the canvas as it is.
        case RecordType::WindowSizeChangeAction:
            break;
        case RecordType::ChangeCanvasSize:
            run(&Dispatch::canvasSize);
            break;
        case RecordType::FilterAction:
            run(&Dispatch::filter);
            break;
        case RecordType::ClipMaskAction:
            run(&Dispatch::clipMask);
            break;
        case RecordType::RedoUndoMsg:
            run(&Dispatch::redoUndo);
            break;
        case RecordType::ModifyLayerNameAct:
            run(&Dispatch::renameLayer);
            break;
        case RecordType::AddFrameAction:
            run(&Dispatch::addFrame);
            break;
        case RecordType::DeleteFrameAction:
            run(&Dispatch::deleteFrame);
            break;
        case RecordType::DeleteFrameActions:
            run(&Dispatch::deleteFrames);
            break;
        case RecordType::SwitchTouguangtaiAction:
            run(&Dispatch::onionSkin);
            break;
        case RecordType::ReorderFrameAction:
            run(&Dispatch::reorderFrame);
            break;
        case RecordType::LayerVisibleInAllFramesAction:
            run(&Dispatch::layerVisibleInAllFrames);
            break;
        case RecordType::LayerToFrameAction:
            run(&Dispatch::layersToFrames);
            break;
        case RecordType::CopyFramesAction:
            run(&Dispatch::copyFrames);
            break;
        default:
            // A kind this canvas does not apply: passed over.
            break;
    }
    // Only a started stroke returns true. Every other record, whether applied, skipped or
    // unparsed, lets replayDispatch move on.
    return strokeStarted_;
}

Layer* Dispatch::findLayer(const std::string& id) const {
    LayerCompositor* compositor = canvas_->compositor();
    // An id that fails the safe-id check, or a missing compositor, yields null without a lookup.
    if (!compositor || !validators::isSafeId(QString::fromStdString(id))) {
        return nullptr;
    }
    return compositor->findLayer(key_, id);
}

// Looks the pen id up first in the draft's working brush data, then in its saved brush data.
// Returns null without a draft or when neither holds the pen.
Brush* Dispatch::brushOf(const std::string& penId) const {
    DraftData* draft = canvas_->draftData();
    if (!draft) {
        return nullptr;
    }
    Brush* brush =
        draft->workBrushData() ? findBrushInfo(*draft->workBrushData(), penId.c_str()) : nullptr;
    if (!brush && draft->savedBrushData()) {
        brush = findBrushInfo(*draft->savedBrushData(), penId.c_str());
    }
    return brush;
}

bool Dispatch::photoFile(const std::string& imagePath, QString* path) const {
    // Three outcomes: true with an empty path for an empty or unsafe name (the placeholder); true
    // with the resolved path when the canvas finds the file; false when the lookup returns an
    // empty path. Example: photos/a.png is checked and looked up as a.png.
    path->clear();
    if (imagePath.empty() || !isSafePictureName(imagePath)) {
        if (!imagePath.empty()) {
            qWarning()
                << "replayDispatch: a picture name that is no file name draws the placeholder";
        }
        return true;
    }
    *path = canvas_->photoFilePath(bareName(imagePath).toStdString());
    return !path->isEmpty();
}

// ---- Strokes and the layer stack ----

void Dispatch::drawLine(const DrawLine& a) {
    if (MemberPaintState* state = canvas_->memberTable()->state(key_)) {
        // The line type is stored even when the stroke is then skipped for a missing pen or layer.
        state->workMode = a.linetype();
    }
    Brush* brush = brushOf(a.penid());
    if (!brush) {
        qWarning() << "replayDispatch: a stroke whose pen is in no brush record was passed over";
        return;
    }
    Layer* layer = layerFor(a.layerid());
    if (!layer) {
        return;
    }
    makeCurrent(layer);
    // A brush without an rgbtoalpha value gets it set to true before the stroke uses it.
    if (!brush->has_rgbtoalpha()) {
        brush->mutable_rgbtoalpha()->set_value(true);
    }
    BrushRegistry* brushes = BrushRegistry::instance();
    // Both leaf-pen line types count as lasso strokes.
    const bool lasso = a.linetype() == DrawLine_LineType_SALIXLEAF ||
                       a.linetype() == DrawLine_LineType_SALIXLEAF_SOLID;
    if (lasso) {
        // The registry owns its leaf-pen brushes.
        brushes->setMemberLeafBrush(key_, new Brush(*brush));
    } else {
        // An ordinary brush goes to the registry as the same pointer; only leaf brushes are
        // copied.
        brushes->setMemberBrush(key_, brush);
    }
    // From here the manager drives the stroke's steps, and strokeStarted_ keeps replayDispatch
    // from scheduling the next record itself.
    manager_.beginStroke(a, brush);
    strokeStarted_ = true;
}

void Dispatch::addLayer(const AddLayerAction& a) {
    canvas_->insertLayer(key_, userId_, frameId_, QString::fromStdString(a.layerid()),
                         QString::fromStdString(a.srclayerid()), flag_, false);
}

void Dispatch::copyLayer(const CopyLayerAction& a) {
    // A copy whose source layer cannot be resolved does nothing.
    if (Layer* source = layerFor(a.srclayerid())) {
        canvas_->copyLayer(key_, userId_, frameId_, QString::fromStdString(a.layerid()), source,
                           flag_, a.ver(), false);
    }
}

void Dispatch::deleteLayer(const DeleteLayerAction& a) {
    // Delete goes through findLayer, so an unsafe or unknown id drops the record before the clip
    // entries are read.
    if (Layer* layer = findLayer(a.layerid())) {
        const ClipMaskInfoList clips = clipListOf(a.clipmasklayerinfos());
        canvas_->deleteLayer(key_, userId_, frameId_, &clips, false, false, layer, flag_, false);
    }
}

void Dispatch::clearLayer(const ClearLayerAction& a) {
    if (Layer* layer = layerFor(a.layerid())) {
        canvas_->clearLayer(key_, userId_, frameId_, layer, flag_, false);
    }
}

// ---- Placed pictures and deformations ----

void Dispatch::placeInQuad(Layer* layer, const std::string& imagePath, int type, const Quad& quad,
                           int version) {
    // Types 0 and 1 draw the picture file, type 2 redraws the layer itself into the quad, and any
    // other type draws nothing here. A quad with non-finite values is logged and not drawn.
    if (!isFinite(quad)) {
        qWarning() << "replayDispatch: a placement outside any area was not drawn";
    } else if (type == 0 || type == 1) {
        QString path;
        // A false result means the named file is missing, so nothing is drawn; an empty path still
        // draws the placeholder.
        if (photoFile(imagePath, &path)) {
            canvas_->drawPhotoInQuad(key_, userId_, frameId_, nullptr, layer, path, quad.data(),
                                     version, false);
        }
    } else if (type == 2) {
        canvas_->drawLayerInQuad(key_, userId_, frameId_, nullptr, layer, quad.data(), false);
    }
}

void Dispatch::placePhoto(const PlacePhotoAction& a) {
    Layer* layer = layerFor(a.layerid());
    if (!layer) {
        return;
    }
    // The quad is built straight from the recorded rectangle with no replay scale. Example: left
    // 10, top 20, width 30, height 40 gives corners (10,20), (10,60), (40,20) and (40,60).
    const float right = a.left() + a.width();
    const float bottom = a.top() + a.height();
    const Quad quad =
        quadOf({a.left(), a.top()}, {a.left(), bottom}, {right, a.top()}, {right, bottom});
    placeInQuad(layer, a.imagepath(), a.type(), quad, a.version());
    // The layer becomes current whether or not anything was drawn.
    makeCurrent(layer);
}

void Dispatch::placePhotoV2(const PlacePhotoActionV2& a) {
    Layer* layer = layerFor(a.layerid());
    if (!layer) {
        return;
    }
    // The recorded perspective matrix maps the drawing rectangle, in
    // homogeneous coordinates, onto the placed area.
    const float w = manager_.drawWidth();
    const float h = manager_.drawHeight();
    const float scale = manager_.scale();
    // Each corner (x, y) is mapped by the numerator rows, divided by the perspective row d, then
    // multiplied by the replay scale. Example: no skew, scale factors 1, translation (5, 7),
    // perspective (0, 0, 1) and replay scale 0.5 map (100, 0) to (52.5, 3.5). A zero d gives
    // values that isFinite rejects.
    auto map = [&a, scale](float x, float y) {
        const float d = a.persp0() * x + a.persp1() * y + a.persp2();
        return QuadPoint{(a.scalex() * x + a.skewx() * y + a.transx()) / d * scale,
                         (a.skewy() * x + a.scaley() * y + a.transy()) / d * scale};
    };
    // The corner order (0,0), (0,h), (w,0), (w,h) matches placePhoto's left-top, left-bottom,
    // right-top, right-bottom.
    const Quad quad = quadOf(map(0, 0), map(0, h), map(w, 0), map(w, h));
    // The version is always 1 for this kind of record. Type 3 draws nothing in placeInQuad and is
    // handled below.
    placeInQuad(layer, a.imagepath(), a.type(), quad, 1);
    // Type 3 completes a pending selection move. The lifted pixels are placed by the matrix, and
    // the pending compound is released even when the quad cannot be used.
    if (a.type() == 3 && manager_.pendingMove()) {
        // scale > 0 guards the divisions by scale in the matrix.
        if (isFinite(quad) && scale > 0) {
            // The recorded 3 x 3 placement works in drawing pixels; at the
            // replay scale s it becomes S·M·S⁻¹, as a 4 x 4 row-major matrix.
            const float matrix[16] = {a.scalex(),
                                      a.skewx(),
                                      0,
                                      a.transx() * scale,
                                      a.skewy(),
                                      a.scaley(),
                                      0,
                                      a.transy() * scale,
                                      0,
                                      0,
                                      1,
                                      0,
                                      a.persp0() / scale,
                                      a.persp1() / scale,
                                      0,
                                      a.persp2()};
            // Example of the scaling: at scale 0.5, a recorded transx of 10 becomes 5 and a persp0
            // of 0.002 becomes 0.004, while the linear part is unchanged.
            canvas_->liftSelectedPixels(layer, matrix, manager_.pendingMove()->movetype());
        }
        manager_.releasePendingCompound();
    }
    makeCurrent(layer);
}

void Dispatch::deformation(const DeformationAction& a) {
    Layer* layer = layerFor(a.layerid());
    if (!layer) {
        return;
    }
    // Picture types are deformed only when the file is present and matches the recorded md5, or
    // when the placeholder is used; versions below 1 are raised to 1.
    if (a.type() == 0 || a.type() == 1) {
        QString path;
        if (photoFile(a.imagepath(), &path) && (path.isEmpty() || digestMatches(path, a.md5()))) {
            canvas_->deformPhotoFromRecord(&record_, key_, userId_, frameId_, &a, layer, path,
                                           std::max(1, a.version()), flag_, false);
        }
    } else if (a.type() == 2) {
        canvas_->deformLayerFromRecord(key_, userId_, frameId_, &record_, &a, layer, flag_, false);
    } else if (a.type() == 3 && manager_.pendingDeformation()) {
        canvas_->deformSelectionFromRecord(key_, userId_, frameId_,
                                           manager_.pendingDeformationRecord(), &a, layer,
                                           manager_.pendingDeformation()->copy(), flag_, false);
        manager_.releasePendingCompound();
    }
    makeCurrent(layer);
}

void Dispatch::placePhotoV3(const PlacePhotoActionV3& a) {
    Layer* layer = layerFor(a.layerid());
    if (!layer) {
        return;
    }
    // The drawing rectangle maps onto the replay's by the replay scale.
    const float s = manager_.scale();
    const Quad quad = quadOf({a.x1() * s, a.y1() * s}, {a.x2() * s, a.y2() * s},
                             {a.x3() * s, a.y3() * s}, {a.x4() * s, a.y4() * s});
    // drawable gates every draw below, but pending moves are still released when it is false.
    const bool drawable = isFinite(quad);
    if (!drawable) {
        qWarning() << "replayDispatch: a placement outside any area was not drawn";
    }
    if (a.type() == 0 || a.type() == 1) {
        QString path;
        if (drawable && photoFile(a.imagepath(), &path) &&
            (path.isEmpty() || digestMatches(path, a.md5()))) {
            canvas_->drawPhotoInQuad(key_, userId_, frameId_, &a, layer, path, quad.data(),
                                     std::max(1, a.version()), false);
        }
    } else if (a.type() == 2) {
        if (drawable) {
            canvas_->drawLayerInQuad(key_, userId_, frameId_, &a, layer, quad.data(), false);
        }
        // Type 2 also ends an open V2 move, whether or not anything was drawn.
        if (manager_.pendingMoveV2()) {
            manager_.releasePendingCompound();
        }
    } else if (a.type() == 3 && manager_.pendingMoveV2()) {
        if (drawable) {
            canvas_->drawSelectionInQuad(key_, userId_, frameId_, &a, layer, quad.data(),
                                         manager_.pendingMoveV2()->movetype(), false);
        }
        manager_.releasePendingCompound();
    }
    makeCurrent(layer);
}

// ---- Layer order and properties, background ----

void Dispatch::reorderLayer(const ReorderLayerAction& a) {
    const int from = a.srclayerindex();
    const int to = a.dstlayerindex();
    // Equal indices change nothing and file nothing.
    if (from == to) {
        return;
    }
    const QList<Layer*>* stack =
        canvas_->compositor() ? canvas_->compositor()->findLayers(key_) : nullptr;
    const int count = stack ? stack->size() : 0;
    // Both indices must fall inside the member's current stack. Example: with 3 layers, 0 to 2 is
    // applied and 1 to 3 is skipped.
    if (from < 0 || to < 0 || from >= count || to >= count) {
        qWarning() << "replayDispatch: a layer move outside the member's layers was skipped";
        return;
    }
    const ClipMaskInfoList clips = clipListOf(a.clipmasklayerinfos());
    canvas_->moveLayer(key_, userId_, frameId_, &record_, &clips, false, from, to, true, flag_,
                       false);
}

void Dispatch::layerOpacity(const ChangeLayerOpacityAction& a) {
    // Opacity and blend mode resolve the layer through the manager and are skipped when it yields
    // none.
    if (Layer* layer = layerFor(a.layerid())) {
        canvas_->setLayerOpacity(key_, userId_, layer, a.opacity(), flag_, frameId_, false, true);
    }
}

void Dispatch::layerBlendMode(const ChangeLayerBlendModelAction& a) {
    if (Layer* layer = layerFor(a.layerid())) {
        canvas_->setLayerBlendMode(key_, userId_, frameId_, layer, a.dstblendmode(), flag_, false);
    }
}

void Dispatch::hideShow(const HideShowAction& a) {
    // Hide and show go through findLayer, so an unsafe or unknown id drops the record; ishide is
    // passed straight on.
    if (Layer* layer = findLayer(a.layerid())) {
        canvas_->setLayerVisible(key_, userId_, layer, a.ishide(), flag_, frameId_, false);
    }
}

void Dispatch::flip(const FlipAction& a) {
    // An empty id flips every layer of the member.
    if (!a.layerid().empty() && !validators::isSafeId(QString::fromStdString(a.layerid()))) {
        qWarning() << "replayDispatch: a flip naming no valid layer id was dropped";
        return;
    }
    // Any nonzero type is passed as 1, and zero as 0.
    canvas_->flipLayers(key_, userId_, frameId_, flag_, a.layerid(), false, a.type() != 0 ? 1 : 0);
}

void Dispatch::mergeLayerDown(const MergeLayerDownAction& a) {
    // The canvas decides what a missing layer means.
    canvas_->mergeLayerDown(key_, userId_, frameId_, &a, false, findLayer(a.srclayerid()),
                            findLayer(a.dstlayerid()), a.version(), flag_, false);
}

void Dispatch::lockLayerAlpha(const LockLayerAlphaAction& a) {
    // The alpha lock also uses the checked lookup and is skipped for an unknown layer.
    if (Layer* layer = findLayer(a.layerid())) {
        canvas_->setLayerLockAlpha(key_, userId_, frameId_, layer, a.islock(), flag_, false);
    }
}

void Dispatch::bgColor(const ChangeBgColorAction& a) {
    // The recorded color is taken as a 32-bit QRgb value, alpha included.
    canvas_->setBackgroundColor(key_, userId_, frameId_, QRgb(quint32(a.newcolor())), flag_, false);
}

void Dispatch::bgVisible(const ChangeBgVisibleAction& a) {
    // The canvas takes a hidden flag, so the recorded visibility is inverted.
    canvas_->setBackgroundHidden(key_, userId_, frameId_, !a.isvisible(), flag_, false);
}

// ---- Selections, fill, canvas size, filters ----

void Dispatch::selectionMove(const LayerSelectionMove& a) {
    // A move record only opens the selection. The manager keeps a heap copy until a type-3
    // placePhotoV2 record uses and releases it.
    manager_.setPendingMove(new LayerSelectionMove(a));
    canvas_->beginSelection(key_);
}

void Dispatch::selectionMoveV2(const LayerSelectionMoveV2& a) {
    // The V2 move is held until a placePhotoV3 record of type 2 or 3 releases it.
    manager_.setPendingMoveV2(new LayerSelectionMoveV2(a));
    canvas_->beginSelection(key_);
}

void Dispatch::selectionDeformation(const LayerSelectionDeformation& a) {
    // The deformation also keeps a copy of the whole record, envelope included, which
    // deformation() passes to the canvas for type 3.
    manager_.setPendingDeformation(new LayerSelectionDeformation(a), new Any(record_));
    canvas_->beginSelection(key_);
}

void Dispatch::paintPot(const PaintPotAction& a) {
    int x = 0;
    int y = 0;
    // The fill is dropped before any layer lookup when either seed coordinate is rejected.
    // Example: x 12.9 seeds at 12.
    if (!truncToInt(a.x(), &x) || !truncToInt(a.y(), &y)) {
        qWarning() << "replayDispatch: a fill seed outside any canvas was dropped";
        return;
    }
    if (Layer* layer = layerFor(a.layerid())) {
        // The bounding box and color are passed as recorded; only the seed is truncated.
        canvas_->floodFill(&record_, key_, userId_, frameId_, layer, x, y, a.minx(), a.miny(),
                           a.maxx(), a.maxy(), quint32(a.newcolor()), a.sampleforall(), flag_,
                           a.ver(), false);
    }
}

void Dispatch::canvasSize(const ChangeCanvasSize& a) {
    // The record's sizes are the painter's; the replay draws at its scale.
    CanvasSizeChange change;
    // scaleTransform fills change with the record's sizes at the replay scale, and the manager's
    // current draw size is then set from the scaled result.
    CoreFunctionWidget::scaleTransform(&change, a, manager_.scale());
    canvas_->changeCanvasSize(key_, userId_, change, flag_, false);
    manager_.setCurrentDrawSize(float(change.newWidth), float(change.newHeight));
}

void Dispatch::filter(const FilterAction& a) {
    Layer* layer = layerFor(a.layerid());
    if (!layer) {
        return;
    }
    // Missing params become an empty Any.
    const Any params = a.has_params() ? a.params() : Any();
    canvas_->applyFilterAction(key_, userId_, &record_, layer, a.type(), params, flag_, false);
}

void Dispatch::clipMask(const ClipMaskAction& a) {
    const ClipMaskInfoList clips = clipListOf(a.clipmasklayerinfos());
    // No layer is looked up; the clip entries and the record describe the change.
    canvas_->setClipMask(key_, userId_, frameId_, &record_, &clips, false, nullptr, false, flag_,
                         false);
}

void Dispatch::redoUndo(const RedoUndoMsg& a) {
    // Replayed history files no numbered entry.
    if (a.undo()) {
        canvas_->undo(key_, false, true);
    } else {
        canvas_->redo(key_, false, true);
    }
}

void Dispatch::renameLayer(const ModifyLayerNameAct& a) {
    // The id is checked here because the row passes the raw id rather than a found layer.
    if (!validators::isSafeId(QString::fromStdString(a.layerid()))) {
        qWarning() << "replayDispatch: a rename naming no valid layer id was dropped";
        return;
    }
    canvas_->renameLayer(key_, userId_, a.layerid(), a.name(), flag_);
}

// ---- Animation frames ----

void Dispatch::addFrame(const AddFrameAction& a) {
    // Frame rows take the member key and the recorded frame ids, but not the user or frame context
    // that the layer rows pass.
    canvas_->addFrame(key_, a.srcframeid(), a.frameid(), nullptr, a.bgvisible(), flag_);
}

void Dispatch::deleteFrame(const DeleteFrameAction& a) {
    canvas_->deleteFrame(key_, a.frameid(), a.bgvisible(), flag_);
}

void Dispatch::deleteFrames(const DeleteFrameActions& a) {
    QList<int> frameIds;
    // Ids are collected from the nested delete records in record order.
    for (const DeleteFrameAction& frame : a.delframeacts()) {
        frameIds << frame.frameid();
    }
    canvas_->deleteFrames(key_, -1, frameIds, flag_);
}

void Dispatch::onionSkin(const SwitchTouguangtaiAction& a) {
    // Onion skin is switched without a member or flag.
    canvas_->setOnionSkinEnabled(a.on());
}

void Dispatch::reorderFrame(const ReorderFrameAction& a) {
    canvas_->reorderFrame(key_, a.srcindex(), a.dstindex(), false, flag_);
}

void Dispatch::layerVisibleInAllFrames(const LayerVisibleInAllFramesAction& a) {
    if (!validators::isSafeId(QString::fromStdString(a.layerid()))) {
        qWarning() << "replayDispatch: a frame record naming no valid layer id was dropped";
        return;
    }
    // The repeated frame ids are copied to a QList in record order.
    const QList<int> frameIds(a.frameids().begin(), a.frameids().end());
    canvas_->applyLayerVisibleInAllFrames(key_, a.layerid(), frameIds, a.visible(), flag_);
}

void Dispatch::layersToFrames(const LayerToFrameAction& a) {
    canvas_->layersToFrames(key_, a.srcframeid(), nullptr, flag_);
}

void Dispatch::copyFrames(const CopyFramesAction& a) {
    canvas_->pasteFrames(key_, a.srcframeid(), nullptr, a.bgvisible(), flag_);
}

}  // namespace

// Runs one replay step. A null canvas, or any record that does not start a stroke, makes the
// manager schedule the next step right away; a started stroke leaves scheduling to its own steps.
// The temporary Dispatch lives only for the expression.
void replayDispatch(CoreFunctionWidget* canvas, ReplayManager& manager,
                    const google::protobuf::Any& record) {
    const bool stroke = canvas && Dispatch(canvas, manager, record).apply();
    if (!stroke) {
        manager.scheduleNextStep();
    }
}
