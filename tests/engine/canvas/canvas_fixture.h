#pragma once

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "engine/canvas/core_function_widget.h"
#include "engine/canvas/gl_context_guard.h"
#include "engine/canvas/layer_compositor.h"
#include "engine/history/draft_data.h"
#include "engine/history/image_draft_params.h"

// A shown side × side canvas on a draft of its own in `home`
// ("drafts/d<n>", n counted by `folder`), set up and without layers: the
// cases build their own stacks. Null when the window or its GL view never
// appeared. `teamRoom` makes a team room's canvas (no room joined).
inline std::unique_ptr<CoreFunctionWidget> makeTestCanvas(const QTemporaryDir& home, int side,
                                                          int* folder, bool teamRoom = false) {
    ImageDraftParams params(side, side, 300, QString());
    params.teamRoom = teamRoom;
    auto canvas = std::make_unique<CoreFunctionWidget>(params);
    canvas->setAttribute(Qt::WA_DeleteOnClose, false);
    canvas->resize(64, 64);
    canvas->show();
    if (!QTest::qWaitForWindowExposed(canvas.get()))
        return nullptr;
    for (int i = 0; i < 100 && !canvas->view(); ++i)
        QTest::qWait(50);
    if (!canvas->view())
        return nullptr;
    ++*folder;
    auto draft = DraftData::create(nullptr, QStringLiteral("d%1").arg(*folder));
    const QString path = home.filePath(QStringLiteral("drafts/d%1").arg(*folder));
    QDir().mkpath(path);
    draft->setDataPath(path);
    canvas->adoptDraftData(std::move(draft));
    canvas->setupCanvas(side, side, 7, false);
    {
        GlContextGuard guard(canvas.get());
        canvas->compositor()->clear();
    }
    return canvas;
}
