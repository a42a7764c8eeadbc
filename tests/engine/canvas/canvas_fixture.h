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
#include "engine/protobuf/BrushModel.pb.h"

// A shown side × side canvas on a draft of its own in `home`
// ("drafts/d<n>", n counted by `folder`), set up and without layers: the
// cases build their own stacks. With `roomUserLimit` above 0 it is a team
// room canvas whose room seats that many (they share the layer budget).
// Null when the window or its GL view never appeared.
inline std::unique_ptr<CoreFunctionWidget> makeTestCanvas(const QTemporaryDir& home, int side,
                                                          int* folder, int roomUserLimit = 0) {
    ImageDraftParams params(side, side, 300, QString());
    params.teamRoom = roomUserLimit > 0;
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
    if (roomUserLimit > 0) {
        canvas->setRoomUserLimit(roomUserLimit);
    }
    canvas->setupCanvas(side, side, 7, false);
    {
        GlContextGuard guard(canvas.get());
        canvas->compositor()->clear();
    }
    return canvas;
}

// A round, hard brush without images of the given width and colour.
inline Brush testRoundBrush(float width, QRgb color) {
    Brush b;
    b.set_id("round");
    b.set_width(width);
    b.set_smallwidth(width);
    b.set_maxwidth(1000);
    b.set_alpha(1);
    b.set_brushflow(1);
    b.set_smallbrushflow(1);
    b.set_roundness(1);
    b.set_hardness(0.9f);
    b.set_spacing(0.1f);
    b.set_ver(6);
    b.set_color(int(color));
    return b;
}
