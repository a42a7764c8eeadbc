#pragma once

#include "foundation/setting.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "engine/canvas/compose/layer_compositor.h"
#include "engine/canvas/widget/core_function_widget.h"
#include "engine/canvas/widget/gl_context_guard.h"
#include "engine/history/action_manager.h"
#include "engine/history/draft_data.h"
#include "engine/history/image_draft_params.h"
#include "engine/protobuf/BrushModel.pb.h"
#include "engine/render/vertex_array_pool.h"

// Shows the canvas in a 64 × 64 window and waits for its GL view. False when
// the window or the view never appeared.
inline bool showTestCanvas(CoreFunctionWidget* canvas) {
    canvas->setAttribute(Qt::WA_DeleteOnClose, false);
    canvas->resize(64, 64);
    canvas->show();
    if (!QTest::qWaitForWindowExposed(canvas))
        return false;
    for (int i = 0; i < 100 && !canvas->view(); ++i)
        QTest::qWait(50);
    return canvas->view() != nullptr;
}

// Gives a shown canvas a new draft named `name` in `dataPath` (created) and
// sets it up at side × side, without layers and without history (the blank
// draft's first layer and its entry go with the draft it replaces).
inline void adoptTestDraft(CoreFunctionWidget* canvas, const QString& dataPath, const QString& name,
                           int side) {
    auto draft = DraftData::create(nullptr, name);
    QDir().mkpath(dataPath);
    draft->setDataPath(dataPath);
    canvas->adoptDraftData(std::move(draft));
    canvas->setupCanvas(side, side, 7, false);
    canvas->history()->resetUserStacks();
    GlContextGuard guard(canvas);
    canvas->compositor()->clear();
}

// A new empty layer on top of the member's stack, made its current layer.
inline Layer* appendCurrentTestLayer(CoreFunctionWidget* canvas, int key = 0) {
    GlContextGuard guard(canvas);
    Layer* layer =
        canvas->compositor()->appendNewLayer(key, VertexArrayPool::instance(), QString());
    canvas->compositor()->setCurrentLayer(key, layer);
    return layer;
}

// The user a room canvas is made for when nobody is signed in.
constexpr int kRoomTestUser = 4242;

// A shown side × side canvas on a draft of its own in `home`
// ("drafts/d<n>", n counted by `folder`), set up and without layers: the
// cases build their own stacks. With `roomUserLimit` above 0 it is a team
// room canvas whose room seats that many (they share the layer budget).
// Null when the window or its GL view never appeared.
inline std::unique_ptr<CoreFunctionWidget> makeTestCanvas(const QTemporaryDir& home, int side,
                                                          int* folder, int roomUserLimit = 0) {
    ImageDraftParams params(side, side, 300, QString());
    params.teamRoom = roomUserLimit > 0;
    // A room seats a signed-in user: without one, the room canvas is made for
    // a stand-in user, who gets the local seat (key 0) of the room's data.
    Setting* settings = Setting::instance();
    const int signedIn = settings->user.id;
    const int seated = signedIn != 0 ? signedIn : kRoomTestUser;
    if (roomUserLimit > 0) {
        settings->user.id = seated;
    }
    auto canvas = std::make_unique<CoreFunctionWidget>(params);
    settings->user.id = signedIn;
    if (!showTestCanvas(canvas.get()))
        return nullptr;
    ++*folder;
    if (roomUserLimit > 0) {
        canvas->setRoomUserLimit(roomUserLimit);
        canvas->setRoomMemberUser(0, seated);
    }
    adoptTestDraft(canvas.get(), home.filePath(QStringLiteral("drafts/d%1").arg(*folder)),
                   QStringLiteral("d%1").arg(*folder), side);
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
