#pragma once

#include <QCursor>
#include <QMimeData>
#include <QProcess>
#include <QSignalSpy>
#include <QStringList>

#include "engine/api/engine_layer.h"
#include "engine/history/member_history.h"
#include "engine/api/work_fixture.h"
#include "ui/panels/layers/ui_layer_list_item.h"
#include "ui/panels/layers/ui_layer_list_view.h"

// Real works for the layer panel tests: small works with named layers,
// their order and history depth read back, and a real drag of a row by the
// pointer of the display server (xdotool), so the drag runs through QDrag as
// it does for the user.
namespace layer_fixture {

using namespace work_fixture;

// A 256 x 256 work with `count` layers named L1 (bottom) ... Ln (top), shown.
inline EngineWork* makeWork(EngineRuntime* runtime, int count) {
    EngineWork* work = runtime->newWork(QStringLiteral("layers"), 256, 256, 72);
    if (!work || !show(work)) {
        return work;
    }
    for (int i = 1; i < count; ++i) {
        work->addLayer();
    }
    const QList<EngineLayer*> layers = work->layers(work->memberKey());
    for (int i = 0; i < layers.size(); ++i) {
        layers.at(layers.size() - 1 - i)->rename(QStringLiteral("L%1").arg(i + 1));
    }
    return work;
}

// Names top first.
inline QStringList names(EngineWork* work, int key = 0) {
    QStringList out;
    for (EngineLayer* layer : work->layers(key)) {
        out << layer->name();
    }
    return out;
}

inline int steps(EngineWork* work, int key = 0) {
    MemberHistory* record = work->canvasWidget()->history()->findUserRecord(key);
    return record ? record->undo.size() : 0;
}

inline void xdo(const QStringList& args) {
    QProcess::startDetached(QStringLiteral("xdotool"), args);
}

inline QStringList at(const QPoint& global) {
    return {QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y())};
}

// Presses on `from` (row widget coordinates), drags to `to` on another row
// and releases there, or presses Escape first when `escape`. Returns when
// the dragged row reported the drag's end.
inline bool realDrag(UILayerListItem* from, QPoint fromPos, QWidget* target, QPoint toPos,
                     bool escape = false) {
    QSignalSpy over(from, &UILayerListItem::dragOver);
    const QPoint a = from->mapToGlobal(fromPos);
    const QPoint b = target->mapToGlobal(toPos);
    QStringList script = at(a);
    script << QStringLiteral("sleep") << QStringLiteral("0.2") << QStringLiteral("mousedown")
           << QStringLiteral("1") << QStringLiteral("sleep") << QStringLiteral("0.2");
    script << at(a + QPoint(0, 12)) << QStringLiteral("sleep") << QStringLiteral("0.3");
    script << at(b + QPoint(0, -2)) << QStringLiteral("sleep") << QStringLiteral("0.3");
    script << at(b) << QStringLiteral("sleep") << QStringLiteral("0.3");
    if (escape) {
        script << QStringLiteral("key") << QStringLiteral("Escape") << QStringLiteral("sleep")
               << QStringLiteral("0.2");
    }
    script << QStringLiteral("mouseup") << QStringLiteral("1");
    xdo(script);
    return over.wait(8000) || over.count() > 0;
}

}  // namespace layer_fixture
