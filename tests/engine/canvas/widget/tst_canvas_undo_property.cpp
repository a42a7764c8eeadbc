// The canvas's history as a property under Xvfb: a seeded random sequence of
// strokes, fills, layer operations, property changes, flips, canvas size
// changes and transforms, with undo and redo interleaved, must keep the
// history and the canvas in step. Each undo gives back the layers as they
// were before the entry it takes (each redo as they were after it), every
// operation that changes something undoable files exactly one entry,
// undoing everything gives back the blank canvas and redoing everything the
// final one, bit for bit, twice round. Steps come while history files may
// still be written: the user's are then refused without a change, replayed
// ones (a member's recorded undo or redo) are never refused and never move
// the picture count.
//
// Visibility, the alpha lock and the background's visibility are filed as
// fixed entries that undo never reverses: they are compared only where the
// history promises them (a redone layer gets them back; the background keeps
// its last visibility) and are changed only on layers the sequence made.
// The sequences stay below the member's entry limit, but one, which passes
// it: its oldest entries become permanent and undoing everything stops
// after them.
//
// A failure prints the seed and the operation log. To replay one sequence:
//   ZOV_UNDO_PROPERTY_SEED=<seed> [ZOV_UNDO_PROPERTY_STEPS=<steps>]
//   [ZOV_UNDO_PROPERTY_PAST_LIMIT=1] tst_canvas_undo_property
// (run through ctest, or with XDG_CACHE_HOME of its own: the history cache
// folder is shared by every canvas test of the same cache home).

#include <QApplication>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QSurfaceFormat>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <set>

#include "engine/canvas/canvas_fixture.h"
#include "engine/canvas/compose/layer_compositor.h"
#include "engine/canvas/members/canvas_member_table.h"
#include "engine/canvas/members/member_paint_state.h"
#include "engine/canvas/widget/core_function_widget.h"
#include "engine/canvas/widget/gl_context_guard.h"
#include "engine/history/action_fragment.h"
#include "engine/history/action_manager.h"
#include "engine/history/draft_data.h"
#include "engine/history/member_history.h"
#include "engine/history/paint_cache_manager.h"
#include "engine/history/paint_data_helper.h"
#include "engine/protobuf/BrushModel.pb.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "engine/protobuf/LayerAction.pb.h"
#include "engine/protobuf/history_entry.h"
#include "engine/render/brush_registry.h"
#include "engine/render/layer.h"
#include "engine/render/paint_surface.h"
#include "engine/render/vertex_array_pool.h"
#include "foundation/setting.h"
#include "support/fresh_data_home.h"

namespace {

constexpr int kSide = 40;
constexpr int kUser = 7;
constexpr int kMaxLayers = 6;
constexpr int kSteps = 200;
constexpr int kStepsPastLimit = 240;
// Undo and redo entries a member keeps before the oldest become permanent.
constexpr int kEntryLimit = PaintCacheManager::kMaxEntries;

void settle() {
    PaintDataHelper::instance()->waitForIdle();
}

MemberHistory* local(CoreFunctionWidget* canvas) {
    return canvas->history()->userRecord(0);
}

// What the history restores (`lines`) and what it never reverses (`fixed`:
// each layer's visibility and alpha lock, the background's visibility).
struct Picture {
    QStringList lines;
    QStringList fixed;
    bool bgHidden = false;
    int pictures = 0;  // the draft's count of placed pictures
};

Picture pictureOf(CoreFunctionWidget* canvas) {
    Picture p;
    p.lines << QStringLiteral("canvas %1x%2 background %3")
                   .arg(canvas->canvasWidth())
                   .arg(canvas->canvasHeight())
                   .arg(canvas->backgroundColor(), 8, 16);
    p.pictures = canvas->draftData()->workDrawData()->piccount();
    p.bgHidden = canvas->isBackgroundHidden();
    GlContextGuard guard(canvas);
    for (Layer* layer : *canvas->compositor()->layers(0)) {
        std::unique_ptr<uchar[]> px(layer->readPixelsIn(nullptr));
        const QByteArray bytes(reinterpret_cast<const char*>(px.get()),
                               px ? layer->width() * layer->height() * 4 : 0);
        LayerInfo info = *layer->info();
        info.clear_visible();
        info.clear_islockalpha();
        p.lines << QString::fromStdString(info.ShortDebugString()) +
                       QStringLiteral(" blend %1 px %2")
                           .arg(layer->blendMode())
                           .arg(QString::fromLatin1(
                               QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex()));
        p.fixed << QStringLiteral("%1 visible %2 lockAlpha %3")
                       .arg(QString::fromStdString(layer->id()))
                       .arg(layer->isVisible())
                       .arg(layer->isLockAlpha());
    }
    return p;
}

// The first lines where two lists differ, for the failure message.
QString diffOf(const QStringList& got, const QStringList& want) {
    QStringList out;
    for (int i = 0; i < std::max(got.size(), want.size()) && out.size() < 6; ++i) {
        const QString g = got.value(i, QStringLiteral("(none)"));
        const QString w = want.value(i, QStringLiteral("(none)"));
        if (g != w) {
            out << QStringLiteral("  line %1\n    got:  %2\n    want: %3").arg(i).arg(g, w);
        }
    }
    return out.join('\n');
}

QString typeOf(const ActionFragment* entry) {
    if (!entry || !entry->action()) {
        return QStringLiteral("(no action)");
    }
    UnwrappedEntry unwrapped;
    unwrapHistoryEntry(*entry->action(), &unwrapped);
    return QString::fromLatin1(recordTypeName(unwrapped.type));
}

QString shortId(const Layer* layer) {
    return layer ? QString::fromStdString(layer->id()).left(8) : QStringLiteral("-");
}

// One random sequence on one canvas, with the expected pictures of the
// entries on the undo and redo lists.
class Sequence {
public:
    // `historyPercent`: how many steps are an undo or a redo. Past the
    // entry limit the oldest entries become permanent, as the history
    // writer's notices ask between steps.
    Sequence(CoreFunctionWidget* canvas, Brush* brush, quint32 seed, int historyPercent,
             bool pastLimit)
        : canvas_(canvas),
          brush_(brush),
          rng_(seed),
          historyPercent_(historyPercent),
          pastLimit_(pastLimit) {}

    QStringList log;
    QString failure;
    int trimmedCount() const { return trimmed_; }

    bool setUp() {
        GlContextGuard guard(canvas_);
        LayerCompositor* comp = canvas_->compositor();
        // Two layers that the history never made: the blank canvas.
        Layer* bottom = comp->appendNewLayer(0, VertexArrayPool::instance(), QString());
        Layer* top = comp->appendNewLayer(0, VertexArrayPool::instance(), QString());
        if (!bottom || !top) {
            return fail(QStringLiteral("no layers"));
        }
        paintBlock(bottom, IntRect(0, 0, kSide, kSide), 0xFFF0E0D0u);
        paintBlock(bottom, IntRect(5, 5, 25, 18), 0x3366CCFFu);
        paintBlock(top, IntRect(12, 20, 34, 36), 0x20102040u);
        canvas_->assignNextLayerNo(bottom, 0);
        canvas_->assignNextLayerNo(top, 0);
        comp->setCurrentLayer(0, top);
        // Earlier pictures, so that the count never stops at 0 whatever
        // order replayed and user steps come in.
        canvas_->draftData()->workDrawData()->set_piccount(1000);
        for (Layer* layer : *comp->layers(0)) {
            initialIds_.insert(layer->id());
        }
        settle();
        blank_ = current();
        return true;
    }

    bool run(int steps) {
        for (int i = 0; i < steps; ++i) {
            if (!step(i)) {
                return false;
            }
        }
        return true;
    }

    // Everything undone gives the blank canvas (the background keeps its
    // last visibility), everything redone the final one; twice round.
    bool roundTrips() {
        settle();
        if (!syncWithHistory(QStringLiteral("before the round trips"))) {
            return false;
        }
        const Picture final = current();
        // Entries undone in the sequence stay on the redo list.
        const int kept = local(canvas_)->redo.size();
        for (int round = 0; round < 2; ++round) {
            const int entries = local(canvas_)->undo.size();
            for (int i = 0; i < entries; ++i) {
                if (!stepHistory(true, QStringLiteral("round %1 undo all %2/%3")
                                           .arg(round + 1)
                                           .arg(i + 1)
                                           .arg(entries))) {
                    return false;
                }
            }
            // The history writer may still trim (its notices come after each
            // write, and an entry filed without a write waits for the next).
            settle();
            if (!syncWithHistory(QStringLiteral("after undoing everything"))) {
                return false;
            }
            if (!local(canvas_)->undo.isEmpty() || canvas_->history()->canUndoUser(0)) {
                return fail(QStringLiteral("entries left after undoing everything"));
            }
            Picture blank = blank_;
            blank.bgHidden = final.bgHidden;
            if (trimmed_ > 0) {
                // The oldest entries are permanent now: undoing everything
                // stops after them. Their records went to the draft's history.
                blank = floor_;
                const int permanent = canvas_->draftData()->workDrawData()->allactions_size();
                if (permanent < trimmed_) {
                    return fail(QStringLiteral("%1 entries trimmed, %2 records kept")
                                    .arg(trimmed_)
                                    .arg(permanent));
                }
            }
            if (!expect(blank, QStringLiteral("blank canvas after undoing everything"),
                        trimmed_ == 0)) {
                return false;
            }
            const int undone = local(canvas_)->redo.size() - kept;
            for (int i = 0; i < undone; ++i) {
                if (!stepHistory(false, QStringLiteral("round %1 redo all %2/%3")
                                            .arg(round + 1)
                                            .arg(i + 1)
                                            .arg(undone))) {
                    return false;
                }
            }
            if (local(canvas_)->redo.size() != kept) {
                return fail(QStringLiteral("redo list of %1 after redoing everything, want %2")
                                .arg(local(canvas_)->redo.size())
                                .arg(kept));
            }
            if (!expect(final, QStringLiteral("final canvas after redoing everything"), true)) {
                return false;
            }
        }
        return true;
    }

private:
    struct Expected {
        Picture before;
        Picture after;
        QString what;
        qint32 number = 0;  // the entry's
    };

    bool fail(const QString& message) {
        failure = message;
        return false;
    }

    // Premultiplied RGBA, as the layers hold it.
    static void paintBlock(Layer* layer, const IntRect& r, quint32 rgba) {
        const int n = r.width() * r.height();
        auto* px = new uchar[size_t(n) * 4];
        for (int i = 0; i < n; ++i) {
            px[i * 4 + 0] = uchar(rgba >> 24);
            px[i * 4 + 1] = uchar(rgba >> 16);
            px[i * 4 + 2] = uchar(rgba >> 8);
            px[i * 4 + 3] = uchar(rgba);
        }
        layer->writePixelsIn(px, &r);
        layer->addDirtyRect(&r, true);
    }

    int bounded(int n) { return int(rng_.bounded(quint32(n))); }
    bool chance(int percent) { return bounded(100) < percent; }

    // A premultiplied ARGB colour, opaque more often than not.
    quint32 color() {
        const quint32 a = chance(70) ? 255u : 64u + quint32(bounded(160));
        auto c = [&]() { return quint32(bounded(256)) * a / 255u; };
        return a << 24 | c() << 16 | c() << 8 | c();
    }

    QList<Layer*> layers() const { return *canvas_->compositor()->layers(0); }
    int layerCount() const { return canvas_->compositor()->layers(0)->size(); }

    Layer* pickLayer() {
        const QList<Layer*> all = layers();
        return all.value(bounded(all.size()));
    }

    // A layer the sequence made (fixed properties may change there only).
    Layer* pickMadeLayer() {
        QList<Layer*> made;
        for (Layer* layer : layers()) {
            if (initialIds_.count(layer->id()) == 0) {
                made << layer;
            }
        }
        return made.isEmpty() ? nullptr : made.value(bounded(made.size()));
    }

    void makeCurrent(Layer* layer) { canvas_->compositor()->setCurrentLayer(0, layer); }

    QString layerText(Layer* layer) const {
        return QStringLiteral("%1#%2").arg(shortId(layer)).arg(layers().indexOf(layer));
    }

    IntRect randomRect() {
        const int l = bounded(canvas_->canvasWidth() + 6) - 6;
        const int t = bounded(canvas_->canvasHeight() + 6) - 6;
        return IntRect(l, t, l + 2 + bounded(20), t + 2 + bounded(20));
    }

    // The canvas as the user's steps would have left it.
    Picture current() const {
        Picture p = pictureOf(canvas_);
        p.pictures -= pictureDrift_;
        return p;
    }

    bool expect(const Picture& want, const QString& what, bool whole) {
        const Picture got = current();
        if (got.lines != want.lines) {
            return fail(what + ":\n" + diffOf(got.lines, want.lines));
        }
        if (got.pictures != want.pictures) {
            return fail(
                what +
                QStringLiteral(": %1 pictures, want %2").arg(got.pictures).arg(want.pictures));
        }
        if (whole && got.fixed != want.fixed) {
            return fail(what + " (visibility and alpha locks):\n" + diffOf(got.fixed, want.fixed));
        }
        if (whole && got.bgHidden != want.bgHidden) {
            return fail(what + QStringLiteral(": background hidden %1, want %2")
                                   .arg(got.bgHidden)
                                   .arg(want.bgHidden));
        }
        return true;
    }

    // Delivers the history writer's notices (the trimming of the entries
    // past the limit) and, now and then, the canvas's repaints; then checks
    // that the lists hold the model's entries: the undo list may have lost
    // its oldest ones, nothing else.
    bool syncWithHistory(const QString& what) {
        if (pastLimit_ || ++syncs_ % 8 == 0) {
            QCoreApplication::processEvents();
        }
        MemberHistory* h = local(canvas_);
        const int drop = done_.size() - h->undo.size();
        bool same = drop >= 0 && undone_.size() == h->redo.size();
        for (int i = 0; same && i < h->undo.size(); ++i) {
            same = done_.at(drop + i).number == h->undo.at(i)->number();
        }
        for (int i = 0; same && i < h->redo.size(); ++i) {
            same = undone_.at(i).number == h->redo.at(i)->number();
        }
        if (!same) {
            return fail(what + QStringLiteral(": the history lists (%1 undo, %2 redo) are not "
                                              "the model's (%3, %4)")
                                   .arg(h->undo.size())
                                   .arg(h->redo.size())
                                   .arg(done_.size())
                                   .arg(undone_.size()));
        }
        if (drop > 0) {
            // Only past the limit, and only as many as it takes.
            const int left = h->undo.size() + h->redo.size();
            if (!pastLimit_ || (left != kEntryLimit && !h->undo.isEmpty())) {
                return fail(what +
                            QStringLiteral(": %1 entries trimmed, %2 left").arg(drop).arg(left));
            }
            floor_ = done_.at(drop - 1).after;
            done_.erase(done_.begin(), done_.begin() + drop);
            trimmed_ += drop;
            log << QStringLiteral("     %1 oldest entries made permanent").arg(drop);
        }
        return true;
    }

    // One undo or redo. Mostly the user's: half the time it goes at once,
    // and while history files are still being written it must be refused
    // without a change, then accepted once the writer is idle. Otherwise a
    // member's recorded step replayed, which never waits to be asked again
    // and never moves the picture count.
    bool stepHistory(bool undo, const QString& what) {
        if (!syncWithHistory(what)) {
            return false;
        }
        MemberHistory* h = local(canvas_);
        const int undoSize = h->undo.size();
        const int redoSize = h->redo.size();
        const int allSize = h->all.size();
        const qint32 newestFiled = h->all.isEmpty() ? 0 : h->all.last()->number();
        const Picture before = current();
        const bool possible = undo ? undoSize > 0 : redoSize > 0;
        ActionFragment* entry = possible ? (undo ? h->undo.last() : h->redo.last()) : nullptr;
        const QString type = typeOf(entry);
        const bool replaying = chance(20);
        const bool counted = isCountedPicture(entry);
        if (!replaying && chance(50)) {
            settle();
        }
        bool ok = undo ? canvas_->undo(0, !replaying, replaying)
                       : canvas_->redo(0, !replaying, replaying);
        QString note = replaying ? QStringLiteral(" (replayed)") : QString();
        if (!ok && replaying) {
            return fail(what + ": a replayed step was refused");
        }
        if (!ok) {
            note = QStringLiteral(" (refused while writing)");
            if (h->undo.size() != undoSize || h->redo.size() != redoSize ||
                h->all.size() != allSize) {
                return fail(what + ": a refused step changed the lists");
            }
            if (!expect(before, what + ": a refused step changed the canvas", true)) {
                return false;
            }
            settle();
            ok = undo ? canvas_->undo(0, true, false) : canvas_->redo(0, true, false);
            if (!ok) {
                return fail(what + ": refused with the writer idle");
            }
        }
        if (replaying && counted) {
            pictureDrift_ += undo ? 1 : -1;
        }
        log << QStringLiteral("%1 %2%3").arg(what, possible ? type : QStringLiteral("(nothing)"),
                                             note);
        if (!possible) {
            if (h->all.size() != allSize) {
                return fail(what + ": a step with nothing to do filed a marker");
            }
            return expect(before, what + ": nothing to do", true);
        }
        // The writes of the step may have trimmed the oldest entries
        // (synchronous ones right inside it): the lists are checked against
        // the model by entry number.
        const ActionFragment* marker = h->all.isEmpty() ? nullptr : h->all.last();
        if (!marker || marker->number() <= newestFiled ||
            marker->undoRedoMarker != (undo ? 1 : 2)) {
            return fail(what + ": no marker entry");
        }
        const Expected e = undo ? done_.takeLast() : undone_.takeLast();
        (undo ? undone_ : done_).append(e);
        if (!syncWithHistory(what + ": the entry did not move between the lists")) {
            return false;
        }
        const bool same = expect(undo ? e.before : e.after, what + " of " + e.what, false);
        if (!same) {
            failure += "\n" + filesOf(entry);
        }
        return same;
    }

    // A placed picture, which the user's undo and redo count.
    static bool isCountedPicture(const ActionFragment* entry) {
        UnwrappedEntry unwrapped;
        if (!entry || !entry->action() || !unwrapHistoryEntry(*entry->action(), &unwrapped)) {
            return false;
        }
        DeformationAction deformation;
        PlacePhotoAction photo;
        PlacePhotoActionV2 photoV2;
        if (unwrapped.record.UnpackTo(&deformation)) {
            return deformation.type() == 0;
        }
        if (unwrapped.record.UnpackTo(&photo)) {
            return photo.type() == 0;
        }
        return unwrapped.record.UnpackTo(&photoV2) && photoV2.type() == 0;
    }

    QString filesOf(const ActionFragment* entry) const {
        const IntRect& r = entry->rect();
        QStringList out{QStringLiteral("entry %1 rect %2,%3,%4,%5")
                            .arg(entry->number())
                            .arg(r.left)
                            .arg(r.top)
                            .arg(r.right)
                            .arg(r.bottom)};
        QStringList names{entry->dataFileName(), entry->oldDataFileName()};
        names += entry->dataFileNames();
        names += entry->oldDataFileNames();
        for (const QString& name : names) {
            const QFileInfo info(canvas_->historyFolder() + "/" + name);
            out << QStringLiteral("  %1 %2").arg(name).arg(info.exists() ? info.size() : -1);
        }
        return out.join('\n');
    }

    // --- Operations ---------------------------------------------------------
    // Each returns a description for the log; an empty one when it was not
    // possible here (another is drawn).

    QString stroke() {
        Layer* layer = pickLayer();
        makeCurrent(layer);
        const quint32 c = color();
        const bool eraser = chance(20);
        brush_->set_eraser(eraser);
        brush_->set_color(int(c));
        brush_->set_alpha(chance(50) ? 1.0f : 0.5f);
        BrushRegistry::instance()->setMemberBrush(0, brush_);
        {
            GlContextGuard guard(canvas_);
            canvas_->memberTable()->state(0)->strokeBuffer->fill(c);
        }
        const IntRect r = randomRect();
        DrawLine* line = canvas_->strokeInProgress();
        line->Clear();
        line->set_layerid(layer->id());
        line->set_randomseed(int(rng_.generate()));
        line->set_ver(6);
        DrawPoint* p = line->add_points();
        p->set_x(float(r.left + r.right) / 2);
        p->set_y(float(r.top + r.bottom) / 2);
        canvas_->strokeRect() = r;
        canvas_->submitLine(0);
        return QStringLiteral("stroke %1 rect %2,%3,%4,%5 colour %6 alpha %7%8")
            .arg(layerText(layer))
            .arg(r.left)
            .arg(r.top)
            .arg(r.right)
            .arg(r.bottom)
            .arg(c, 8, 16, QLatin1Char('0'))
            .arg(double(brush_->alpha()))
            .arg(eraser ? " eraser" : "");
    }

    QString fill() {
        Layer* layer = pickLayer();
        makeCurrent(layer);
        const int x = bounded(canvas_->canvasWidth());
        const int y = bounded(canvas_->canvasHeight());
        const quint32 argb = 0xFF000000u | (rng_.generate() & 0xFFFFFFu);
        const bool all = chance(25);
        canvas_->floodFill(nullptr, 0, kUser, 0, layer, x, y, 0, 0, canvas_->canvasWidth(),
                           canvas_->canvasHeight(), argb, all, true, 3, true);
        return QStringLiteral("fill %1 at %2,%3 colour %4%5")
            .arg(layerText(layer))
            .arg(x)
            .arg(y)
            .arg(argb, 8, 16, QLatin1Char('0'))
            .arg(all ? " sampling all" : "");
    }

    QString addLayer() {
        if (layerCount() >= kMaxLayers) {
            return QString();
        }
        Layer* above = pickLayer();
        makeCurrent(above);
        canvas_->addLayer(0, kUser, 0, QString(), true);
        return QStringLiteral("add above %1 -> %2")
            .arg(layerText(above), layerText(canvas_->currentLayerOf(0)));
    }

    QString copyLayer() {
        if (layerCount() >= kMaxLayers) {
            return QString();
        }
        Layer* source = pickLayer();
        makeCurrent(source);
        Layer* copy = canvas_->copyLayer(0, kUser, 0, QString(), source, true, 1, true);
        return QStringLiteral("copy %1 -> %2").arg(layerText(source), layerText(copy));
    }

    QString deleteLayer() {
        if (layerCount() < 2) {
            return QString();
        }
        Layer* layer = pickLayer();
        const QString text = layerText(layer);
        makeCurrent(layer);
        canvas_->deleteLayer(0, kUser, 0, nullptr, true, false, layer, true, true);
        return QStringLiteral("delete %1").arg(text);
    }

    QString mergeDown() {
        if (layerCount() < 2) {
            return QString();
        }
        Layer* upper = layers().at(1 + bounded(layerCount() - 1));
        const QString text = layerText(upper);
        makeCurrent(upper);
        canvas_->mergeLayerDown(0, kUser, 0, nullptr, false, upper, nullptr, 1, true, true);
        return QStringLiteral("merge down %1").arg(text);
    }

    QString moveLayer() {
        if (layerCount() < 2) {
            return QString();
        }
        const int from = bounded(layerCount());
        int to = bounded(layerCount() - 1);
        if (to >= from) {
            ++to;
        }
        canvas_->moveLayer(0, kUser, 0, nullptr, nullptr, false, from, to, false, true, true);
        return QStringLiteral("move %1 -> %2").arg(from).arg(to);
    }

    QString clearLayer() {
        Layer* layer = pickLayer();
        makeCurrent(layer);
        canvas_->clearLayer(0, kUser, 0, layer, true, true);
        return QStringLiteral("clear %1").arg(layerText(layer));
    }

    QString clipMask() {
        if (layerCount() < 2) {
            return QString();
        }
        Layer* layer = layers().at(1 + bounded(layerCount() - 1));
        const bool set = chance(65);
        makeCurrent(layer);
        canvas_->setClipMask(0, kUser, 0, nullptr, nullptr, false, layer, set, true, true);
        return QStringLiteral("clip mask %1 %2").arg(set ? "set" : "clear", layerText(layer));
    }

    QString opacity() {
        static const float values[] = {0.2f, 0.35f, 0.5f, 0.75f, 1.0f};
        Layer* layer = pickLayer();
        makeCurrent(layer);
        const float before = layer->opacity();
        const float value = values[bounded(5)];
        // As the panel's slider: live without a record, then one entry.
        canvas_->setLayerOpacity(0, kUser, layer, value, false, 0, true, false);
        canvas_->changeLayerOpacity(0, kUser, 0, layer, before, true);
        return QStringLiteral("opacity %1 %2").arg(layerText(layer)).arg(double(value));
    }

    QString blendMode() {
        Layer* layer = pickLayer();
        makeCurrent(layer);
        const int mode = bounded(13);
        canvas_->setLayerBlendMode(0, kUser, 0, layer, mode, true, true);
        return QStringLiteral("blend %1 %2").arg(layerText(layer)).arg(mode);
    }

    QString visibility() {
        Layer* layer = pickMadeLayer();
        if (!layer) {
            return QString();
        }
        const bool hide = layer->isVisible();
        canvas_->setLayerVisible(0, kUser, layer, hide, true, 0, true);
        return QStringLiteral("%1 %2").arg(hide ? "hide" : "show", layerText(layer));
    }

    QString lockAlpha() {
        Layer* layer = pickMadeLayer();
        if (!layer) {
            return QString();
        }
        const bool lock = !layer->isLockAlpha();
        canvas_->setLayerLockAlpha(0, kUser, 0, layer, lock, true, true);
        return QStringLiteral("%1 alpha %2").arg(lock ? "lock" : "unlock", layerText(layer));
    }

    QString background() {
        if (chance(30)) {
            const bool hide = !canvas_->isBackgroundHidden();
            canvas_->setBackgroundHidden(0, kUser, 0, hide, true, true);
            return QStringLiteral("background %1").arg(hide ? "hidden" : "shown");
        }
        const quint32 argb = 0xFF000000u | (rng_.generate() & 0xFFFFFFu);
        canvas_->setBackgroundColor(0, kUser, 0, argb, true, true);
        return QStringLiteral("background colour %1").arg(argb, 8, 16, QLatin1Char('0'));
    }

    // The canvas-size dialog: a new size, the content resampled or kept at
    // one of nine anchors (0 top left ... 8 bottom right).
    QString canvasSize() {
        CanvasSizeChange change;
        change.oldWidth = canvas_->canvasWidth();
        change.oldHeight = canvas_->canvasHeight();
        change.newWidth = kSide - 8 + bounded(17);
        change.newHeight = kSide - 8 + bounded(17);
        change.image = chance(40);
        const int anchor = bounded(9);
        if (!change.image) {
            auto place = [](int cell, int delta, qint32* src, qint32* dst) {
                const int shift = cell == 2 ? delta : cell == 1 ? delta / 2 : 0;
                *src = std::max(shift, 0);
                *dst = std::max(-shift, 0);
            };
            place(anchor % 3, change.oldWidth - change.newWidth, &change.srcStartX,
                  &change.dstStartX);
            place(anchor / 3, change.oldHeight - change.newHeight, &change.srcStartY,
                  &change.dstStartY);
            change.imgWidth = std::min(change.oldWidth, change.newWidth);
            change.imgHeight = std::min(change.oldHeight, change.newHeight);
        }
        canvas_->changeCanvasSize(0, kUser, change, true, true);
        return QStringLiteral("canvas %1x%2 %3")
            .arg(change.newWidth)
            .arg(change.newHeight)
            .arg(change.image ? QStringLiteral("resampled")
                              : QStringLiteral("at anchor %1").arg(anchor));
    }

    QString flip() {
        const bool whole = chance(50);
        const int type = bounded(2);
        Layer* layer = pickLayer();
        makeCurrent(layer);
        canvas_->flip(0, whole, type);
        return QStringLiteral("flip %1 %2")
            .arg(whole ? QStringLiteral("canvas") : layerText(layer))
            .arg(type == 1 ? "vertically" : "horizontally");
    }

    // The running transform turned, maybe into a new layer, and committed.
    QString commitTransform(const QString& started) {
        QString text = started;
        if (chance(40)) {
            const bool horizontal = chance(50);
            canvas_->flipDeformation(horizontal);
            text += horizontal ? " mirrored" : " upside down";
        }
        if (chance(25)) {
            // Undo and redo while the transform runs step its own handles;
            // the history lists stay as they are.
            MemberHistory* h = local(canvas_);
            const QList<ActionFragment*> undoList = h->undo;
            const QList<ActionFragment*> redoList = h->redo;
            const int all = h->all.size();
            const bool undo = chance(60);
            undo ? canvas_->undo(0, true, false) : canvas_->redo(0, true, false);
            text += undo ? " (undo inside)" : " (redo inside)";
            if (h->undo != undoList || h->redo != redoList || h->all.size() != all) {
                transformStepFault_ = true;
            }
        }
        if (chance(40) && layerCount() < kMaxLayers) {
            canvas_->setTransformAsNewLayer(true, 0, nullptr);
            text += " as a new layer";
        }
        canvas_->finishTransform(true, false);
        return text;
    }

    QString placePicture() {
        Layer* layer = pickLayer();
        makeCurrent(layer);
        const int kind = bounded(2);
        const int w = 6 + bounded(20);
        const int h = 6 + bounded(20);
        auto picture = std::make_unique<QImage>(w, h, QImage::Format_ARGB32_Premultiplied);
        picture->fill(Qt::transparent);
        {
            QPainter painter(picture.get());
            for (int i = 0; i < 3; ++i) {
                painter.fillRect(bounded(w), bounded(h), 1 + bounded(w), 1 + bounded(h),
                                 QColor::fromRgba(0xFF000000u | rng_.generate()));
            }
        }
        if (!canvas_->importImage(std::move(picture), kind, true)) {
            return QStringLiteral("place %1 refused").arg(kind == 0 ? "picture" : "text");
        }
        return commitTransform(QStringLiteral("place %1 %2x%3 on %4")
                                   .arg(kind == 0 ? "picture" : "text")
                                   .arg(w)
                                   .arg(h)
                                   .arg(layerText(layer)));
    }

    QString transformLayer() {
        Layer* layer = pickLayer();
        makeCurrent(layer);
        if (!canvas_->startTransformSelection()) {
            return QStringLiteral("transform %1 refused (empty)").arg(layerText(layer));
        }
        return commitTransform(QStringLiteral("transform %1").arg(layerText(layer)));
    }

    // A rectangle selected with the lasso (the overlay erased there, one
    // selection stroke), then copied or cut and committed.
    QString moveSelection() {
        Layer* layer = pickLayer();
        makeCurrent(layer);
        IntRect r = randomRect();
        canvas_->clampToCanvas(r);
        if (r.isEmpty()) {
            return QString();
        }
        canvas_->beginSelection(0);
        {
            GlContextGuard guard(canvas_);
            const int n = r.width() * r.height();
            canvas_->memberTable()->state(0)->auxLayer->writePixelsIn(new uchar[size_t(n) * 4](),
                                                                      &r);
        }
        canvas_->history()->addLocalAction(canvas_->draftData(), DrawLine(), r);
        const int mode = bounded(2);
        if (!canvas_->setSelectionMode(mode)) {
            canvas_->finishTransform(false, false);
            return QStringLiteral("selection refused");
        }
        return commitTransform(QStringLiteral("%1 selection %2,%3,%4,%5 of %6")
                                   .arg(mode == 1 ? "cut" : "copy")
                                   .arg(r.left)
                                   .arg(r.top)
                                   .arg(r.right)
                                   .arg(r.bottom)
                                   .arg(layerText(layer)));
    }

    QString operation() {
        using Op = QString (Sequence::*)();
        struct Weighted {
            int weight;
            Op op;
        };
        static const Weighted ops[] = {
            {7, &Sequence::stroke},        {3, &Sequence::fill},
            {2, &Sequence::addLayer},      {2, &Sequence::copyLayer},
            {2, &Sequence::deleteLayer},   {2, &Sequence::mergeDown},
            {2, &Sequence::moveLayer},     {1, &Sequence::clearLayer},
            {2, &Sequence::clipMask},      {2, &Sequence::opacity},
            {2, &Sequence::blendMode},     {1, &Sequence::visibility},
            {1, &Sequence::lockAlpha},     {1, &Sequence::background},
            {2, &Sequence::flip},          {1, &Sequence::canvasSize},
            {2, &Sequence::placePicture},  {2, &Sequence::transformLayer},
            {2, &Sequence::moveSelection},
        };
        int total = 0;
        for (const Weighted& w : ops) {
            total += w.weight;
        }
        for (;;) {
            int pick = bounded(total);
            for (const Weighted& w : ops) {
                if (pick < w.weight) {
                    const QString text = (this->*w.op)();
                    if (!text.isEmpty()) {
                        return text;
                    }
                    break;
                }
                pick -= w.weight;
            }
        }
    }

    bool step(int index) {
        const QString at = QStringLiteral("%1:").arg(index, 3);
        if (!syncWithHistory(at)) {
            return false;
        }
        MemberHistory* h = local(canvas_);
        const int roll = bounded(100);
        // A new entry drops the redo list: below the member's entry limit
        // nothing is ever trimmed.
        if (roll < historyPercent_ * 4 / 7 || (!pastLimit_ && h->undo.size() >= kEntryLimit)) {
            return stepHistory(true, at + " undo");
        }
        if (roll < historyPercent_) {
            return stepHistory(false, at + " redo");
        }
        const qint32 newest = h->undo.isEmpty() ? 0 : h->undo.last()->number();
        const Picture before = current();
        const QString text = operation();
        log << at + " " + text;
        // The next step may come while the operation's files are written.
        if (chance(50)) {
            settle();
        }
        const Picture after = current();
        if (canvas_->activeOperation() != 0) {
            return fail(at + " " + text + ": a transform is still running");
        }
        if (transformStepFault_) {
            return fail(at + " " + text + ": a step inside the transform changed the history");
        }
        int filed = 0;
        for (const ActionFragment* entry : h->undo) {
            filed += entry->number() > newest ? 1 : 0;
        }
        if (filed == 1) {
            if (!h->redo.isEmpty()) {
                return fail(at + " " + text + ": a new entry left the redo list");
            }
            undone_.clear();
            ActionFragment* entry = h->undo.last();
            done_.append({before, after, QStringLiteral("%1 (%2)").arg(text, typeOf(entry)),
                          entry->number()});
            log.last() += " [" + typeOf(entry) + "]";
            return true;
        }
        if (filed != 0) {
            return fail(at + " " + text + QStringLiteral(": %1 undo entries filed").arg(filed));
        }
        // Nothing undoable filed: nothing undoable may have changed.
        if (after.lines != before.lines || after.pictures != before.pictures) {
            return fail(at + " " + text + ": changed the canvas without an undoable entry:\n" +
                        diffOf(after.lines, before.lines));
        }
        return true;
    }

    CoreFunctionWidget* canvas_;
    Brush* brush_;
    QRandomGenerator rng_;
    std::set<std::string> initialIds_;
    Picture blank_;
    // How far replayed steps moved the picture count from the user's steps.
    int pictureDrift_ = 0;
    const int historyPercent_;
    const bool pastLimit_;
    int trimmed_ = 0;
    bool transformStepFault_ = false;
    int syncs_ = 0;
    Picture floor_;           // the canvas after the newest permanent entry
    QList<Expected> done_;    // parallel to the member's undo list
    QList<Expected> undone_;  // parallel to its redo list
};

}  // namespace

class TestCanvasUndoProperty : public QObject {
    Q_OBJECT
    QTemporaryDir home_;
    Brush brush_;
    int folder_ = 0;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        freshDataHome(home_);
        Setting::instance()->user.id = kUser;
        brush_ = testRoundBrush(10, 0xFF0000FFu);
    }

    void init() {
        PaintCacheManager::clearAll(nullptr);
        settle();
    }

    void randomHistoryRoundTrips_data() {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("steps");
        QTest::addColumn<bool>("pastLimit");
        const QByteArray seed = qgetenv("ZOV_UNDO_PROPERTY_SEED");
        const QByteArray steps = qgetenv("ZOV_UNDO_PROPERTY_STEPS");
        const bool pastLimit = qgetenv("ZOV_UNDO_PROPERTY_PAST_LIMIT") == "1";
        if (!seed.isEmpty()) {
            const int count =
                steps.isEmpty() ? (pastLimit ? kStepsPastLimit : kSteps) : steps.toInt();
            QTest::newRow(seed.constData()) << seed.toUInt() << count << pastLimit;
            return;
        }
        for (quint32 s : {1u, 2u, 3u, 4u, 5u}) {
            QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(s))) << s << kSteps << false;
        }
        // Few undos: well past the entry limit, the oldest entries become
        // permanent and undoing everything stops after them.
        QTest::newRow("seed 6 past the entry limit") << 6u << kStepsPastLimit << true;
    }

    void randomHistoryRoundTrips() {
        QFETCH(quint32, seed);
        QFETCH(int, steps);
        QFETCH(bool, pastLimit);
        auto canvas = makeTestCanvas(home_, kSide, &folder_);
        QVERIFY(canvas);
        Sequence sequence(canvas.get(), &brush_, seed, pastLimit ? 12 : 35, pastLimit);
        const bool ok = sequence.setUp() && sequence.run(steps) && sequence.roundTrips();
        if (!ok) {
            qWarning().noquote() << QStringLiteral(
                                        "seed %1, %2 steps%3; replay with "
                                        "ZOV_UNDO_PROPERTY_SEED=%1 ZOV_UNDO_PROPERTY_STEPS=%2%4. "
                                        "Operations:\n")
                                            .arg(seed)
                                            .arg(steps)
                                            .arg(pastLimit ? " past the entry limit" : "")
                                            .arg(pastLimit ? " ZOV_UNDO_PROPERTY_PAST_LIMIT=1"
                                                           : "") +
                                        sequence.log.join('\n');
        }
        QVERIFY2(ok, qPrintable(QStringLiteral("seed %1: %2").arg(seed).arg(sequence.failure)));
        if (pastLimit) {
            QVERIFY2(sequence.trimmedCount() > 0, "the sequence never passed the entry limit");
        }
        settle();
    }
};

int main(int argc, char** argv) {
    // As the program sets it up: desktop GL 3.0 compatibility, one share group
    // for every canvas, so the process-wide programs and views serve them all.
    QSurfaceFormat format;
    format.setVersion(3, 0);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setOption(QSurfaceFormat::DeprecatedFunctions);
    format.setAlphaBufferSize(8);
    QSurfaceFormat::setDefaultFormat(format);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestCanvasUndoProperty test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_canvas_undo_property.moc"
