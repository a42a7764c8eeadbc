/*
 * Stands in for the timer and canvas that a replay drives, so a test can step the replay and then
 * inspect what it asked for. FakeReplayTimer queues each requested callback instead of waiting,
 * and the test releases the callbacks in order with runNext or runAll. FakeReplayCanvas records
 * most requests as text lines in calls, which count tallies by prefix. It keeps context depth,
 * tools and stroking per member in public fields, and hands out a real ActionManager as the
 * history.
 */
#pragma once

#include <QList>
#include <QMap>
#include <QStringList>
#include <functional>

#include "engine/history/action_manager.h"
#include "engine/history/replay_canvas.h"
#include "engine/history/replay_timer.h"

// Pending single shots, run when the test says: pacing needs no real waiting.
class FakeReplayTimer : public ReplayTimer {
public:
    // One queued request; its delay and coarse flag are kept only for inspection and never change
    // the run order.
    struct Shot {
        int delayMs = 0;
        bool coarse = false;
        std::function<void()> step;
    };
    void singleShot(int delayMs, bool coarse, std::function<void()> step) override {
        // Requests run first in, first out whatever their delay, so a 0 ms shot queued after a 500
        // ms one still runs second.
        shots.append({delayMs, coarse, std::move(step)});
    }
    // Runs the oldest pending shot; false when none is pending.
    bool runNext() {
        if (shots.isEmpty()) {
            return false;
        }
        // The shot leaves the queue before step runs, so step can queue further shots without
        // disturbing it.
        Shot s = shots.takeFirst();
        s.step();
        return true;
    }
    // Runs shots until none is left (at most `limit`); the number run.
    int runAll(int limit = 100000) {
        int n = 0;
        // The limit is checked before running, so with limit 3 and a step that requeues itself,
        // runAll returns 3 and leaves one shot pending.
        while (n < limit && runNext()) {
            ++n;
        }
        return n;
    }
    // Delays of the shots still pending, oldest first.
    QList<int> delays() const {
        QList<int> out;
        for (const Shot& s : shots) {
            out << s.delayMs;
        }
        return out;
    }
    QList<Shot> shots;
};

// Records what the replay asks of the canvas. Surfaces are null unless a test
// gives them; the history is a real ActionManager.
class FakeReplayCanvas : public ReplayCanvas {
public:
    // Each enter/leave pair moves depth up and back, so a test can check that the calls balanced
    // out to 0.
    void enterContext() override { ++depth; }
    void leaveContext() override { --depth; }
    void setRedrawStep(int n) override { redrawStep = n; }
    // Returns counter, which only the test changes; setRedrawStep merely records its argument.
    int redrawCounter() const override { return counter; }
    void refreshAll() override { calls << "refreshAll"; }
    bool isSeparateView() const override { return separateView; }
    int localMemberKey() const override { return localKey; }
    int signedInUserId() const override { return me; }
    // A member without stored tools gets a default-constructed MemberTools.
    MemberTools memberTools(int key) const override { return tools.value(key); }
    void setMemberTools(int key, const MemberTools& t) override {
        tools[key] = t;
        calls << QStringLiteral("setMemberTools %1").arg(key);
    }
    PaintSurface* memberSurface(int, StrokeSurface which) override {
        // Keyed by the StrokeSurface value alone, so all members share the same surfaces; unset
        // ones come back null.
        return surfaces.value(int(which), nullptr);
    }
    void setMemberStroking(int key, bool on) override { stroking[key] = on; }
    void composeMirroredRegion(int, const MirrorInfo*, const IntRect&, const IntRect&) override {
        ++composes;
    }
    // Returns the rectangle unchanged, so no clamping happens in tests.
    IntRect clampToCanvas(const IntRect& r) const override { return r; }
    void refreshRegion(const IntRect&, int key) override {
        calls << QStringLiteral("refreshRegion %1").arg(key);
    }
    void drawMemberStroke(int key, const Brush*, const IntRect&, int lineType,
                          ActionFragment* entry) override {
        // Records whether an entry was passed as 1 or 0; for example, key 2, line type 1 and no
        // entry give "drawMemberStroke 2 1 0".
        calls << QStringLiteral("drawMemberStroke %1 %2 %3")
                     .arg(key)
                     .arg(lineType)
                     .arg(entry ? 1 : 0);
        // Lets a test act during a stroke draw, after the call has been recorded.
        if (onMerge) {
            onMerge();
        }
    }
    void setMemberCursorPos(int userId, float x, float y) override {
        calls << QStringLiteral("cursor %1 %2 %3").arg(userId).arg(double(x)).arg(double(y));
    }
    // Every caller gets the same manager, which this canvas owns.
    ActionManager* history() override { return &manager; }
    void storeLayerSnapshot(int key, ActionFragment*, const IntRect&) override {
        calls << QStringLiteral("storeLayerSnapshot %1").arg(key);
    }
    void postAutoSave() override { calls << "postAutoSave"; }
    Layer* findLayer(int key, const std::string& id) override {
        calls << QStringLiteral("findLayer %1 %2").arg(key).arg(QString::fromStdString(id));
        // Ids not in layers give null.
        return layers.value(QString::fromStdString(id), nullptr);
    }
    Layer* appendLayer(int key, const std::string& id) override {
        calls << QStringLiteral("appendLayer %1 %2").arg(key).arg(QString::fromStdString(id));
        // Returns the same pointer on every call; it is null unless a test sets appended.
        return appended;
    }
    void endSelection(int key) override { calls << QStringLiteral("endSelection %1").arg(key); }
    void clearLayers() override { calls << "clearLayers"; }
    void setupCanvas(int w, int h, int rateType) override {
        calls << QStringLiteral("setupCanvas %1 %2 %3").arg(w).arg(h).arg(rateType);
    }

    // Prefix matching counts every lookup for "findLayer" whatever the key, and "refreshRegion 2"
    // also matches key 20.
    int count(const QString& prefix) const {
        int n = 0;
        for (const QString& c : calls) {
            n += c.startsWith(prefix) ? 1 : 0;
        }
        return n;
    }

    int depth = 0;
    int redrawStep = 0;
    int counter = 0;
    bool separateView = false;
    int localKey = 0;
    int me = 7;
    QMap<int, MemberTools> tools;
    QMap<int, PaintSurface*> surfaces;
    QMap<int, bool> stroking;
    int composes = 0;
    QStringList calls;
    // Built as ActionManager(false, 0), the arguments the action-manager tests use for history
    // outside a room.
    ActionManager manager{false, 0};
    std::function<void()> onMerge;
    // Layers findLayer knows by id, and what appendLayer answers.
    QMap<QString, Layer*> layers;
    Layer* appended = nullptr;
};
