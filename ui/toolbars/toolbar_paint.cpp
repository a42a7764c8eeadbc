/*
 * Builds the paint bucket's option bar. It has a two-button group choosing which layers the fill
 * samples, and an opacity row. Both go straight to process-wide engine values, EngineWork's static
 * sampling setting and EngineRuntime's bucket opacity, rather than to the current work.
 */
#include "ui/toolbars/toolbar_paint.h"

#include <QPushButton>

#include "engine/api/engine_runtime.h"
#include "engine/api/work/engine_work.h"
#include "ui/kit/radio_group.h"
#include "ui/toolbars/opacity_row.h"

ToolbarPaint::ToolbarPaint(QWidget* parent)
    : Toolbar(QStringLiteral("油漆桶"), QStringLiteral(":/rc/svgs/youqitong.svg"), parent) {
    sampling_ = new RadioGroup(this, false);
    const char* kTexts[] = {"当前图层采样", "所有图层采样"};
    const char* kNames[] = {"btn-group-left", "btn-group-right"};
    for (int i = 0; i < 2; ++i) {
        auto* b = new QPushButton();
        b->setObjectName(QString::fromLatin1(kNames[i]));
        b->setFixedSize(100, 25);
        b->setFocusPolicy(Qt::NoFocus);
        // The first button starts checked.
        sampling_->addButton(b, QString::fromUtf8(kTexts[i]), QString(), QString(), QString(),
                             i == 0);
        addWidget(b);
    }
    addSpacing(20);
    EngineRuntime* runtime = EngineRuntime::instance();
    // The row reads and writes the opacity through these two lambdas, which capture the runtime
    // pointer taken once here.
    opacity_ = new OpacityRow(
        this, [runtime] { return runtime->bucketOpacity(); },
        [runtime](double v) { runtime->setBucketOpacity(v); });
    addStretch();
    connect(sampling_, &RadioGroup::oneChecked, this,
            [](int index) { EngineWork::setFillSampleAllLayers(index == 1); });
}
