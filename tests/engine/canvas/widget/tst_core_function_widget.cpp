// The canvas widget under Xvfb: a team-room canvas with a hand-built stack
// for three members (blend modes, clip groups with a hidden base, middle and
// top, the background, the onion skin) composed and read back against a CPU
// reference, and a current work's blend programs under a stroke, a filter
// preview and a transform preview over a clip group; the nesting of context
// use, the colour before set-up, marking, and the view navigation vectors
// (wheel, levels, drag zoom, the absolute zoom's range, rotation, flip,
// scroll round trip, pull-back).

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/canvas/canvas_fixture.h"
#include "engine/canvas/compose/layer_compositor.h"
#include "engine/canvas/compose/member_name_tag.h"
#include "engine/canvas/members/canvas_member_table.h"
#include "engine/canvas/members/member_paint_state.h"
#include "engine/canvas/view/canvas_view.h"
#include "engine/canvas/widget/core_function_widget.h"
#include "engine/canvas/widget/gl_context_guard.h"
#include "engine/protobuf/BrushModel.pb.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "engine/protobuf/LayerAction.pb.h"
#include "engine/render/brush_registry.h"
#include "engine/render/gl_test_context.h"
#include "engine/render/layer.h"
#include "engine/render/paint_surface.h"
#include "engine/render/vertex_array_pool.h"
#include "support/fresh_data_home.h"

namespace {

// Side of the square canvas used by composeThreeMembers and markingRectangles: 16 by 16 pixels, so
// one read-back picture is 16 × 16 × 4 = 1024 bytes.
constexpr int kCanvas = 16;

// One layer of the hand-built stack: a rectangle of one straight colour.
struct Spec {
    // Covered pixels run from left up to but not including right, and from top up to but not
    // including bottom, as the texel lambda in referenceMember tests them.
    IntRect rect;
    // Straight (not premultiplied) ARGB; premul and solid premultiply it before use.
    quint32 argb;
    // Selects a case of blendFixed: 0 normal, 1 multiply, 2 screen, 3 linear dodge.
    int mode = 0;
    float opacity = 1.0f;
    bool visible = true;
    // 0 is a free layer, 3 the base of a clip group, 2 a middle member and 1 the top member, which
    // closes the group in both references.
    int clip = 0;
    // Marks the member's current layer, which is the only layer the onion skin leaves at full
    // strength.
    bool current = false;
};

using Px = std::array<float, 4>;  // premultiplied, 0..1

// Example: 0x80FF0000 has alpha 128/255 ≈ 0.502, so red becomes 1 × 0.502 and green and blue stay
// 0.
Px premul(quint32 argb) {
    const float a = qAlpha(argb) / 255.0f;
    return {qRed(argb) / 255.0f * a, qGreen(argb) / 255.0f * a, qBlue(argb) / 255.0f * a, a};
}

// Rounds each channel to the nearest of 256 levels, the way an 8-bit texture stores it, so the
// reference rounds at the same steps as the GPU. Example: 0.5 × 255 = 127.5 rounds to 128, giving
// about 0.502. The clamp absorbs the overflow of linear dodge.
Px quantize(Px p) {
    for (float& c : p) {
        c = std::round(std::clamp(c, 0.0f, 1.0f) * 255.0f) / 255.0f;
    }
    return p;
}

// Scales all four channels, alpha included, which is how an opacity applies to premultiplied
// colour.
Px scaled(Px p, float k) {
    for (float& c : p) {
        c *= k;
    }
    return p;
}

// The fixed-function blend of a layer blend mode, with the source weighed by
// the destination's alpha when `destAlpha`.
Px blendFixed(int mode, const Px& s, const Px& d, bool destAlpha) {
    Px r;
    // With destAlpha the source counts only as far as the destination is covered. This is how
    // clipped members are drawn into the scratch (kind 2 in referenceMember).
    const float w = destAlpha ? d[3] : 1.0f;
    for (int c = 0; c < 3; ++c) {
        switch (mode) {
            case 1:
                // Multiply: source times destination, plus the destination where the source is
                // transparent. `w` is not used, so destAlpha has no effect in this mode.
                r[c] = s[c] * d[c] + d[c] * (1 - s[3]);
                break;
            case 2:
                // Screen on premultiplied channels: the destination is kept in proportion to one
                // minus the source channel.
                r[c] = s[c] * w + d[c] * (1 - s[c]);
                break;
            case 3:
                // Linear dodge adds the source to the destination. Sums above 1 are cut back by
                // quantize.
                r[c] = s[c] * w + d[c];
                break;
            default:
                // Normal source-over. Example: s = {0.5, 0, 0, 0.5} over opaque white gives red
                // 0.5 + 1 × 0.5 = 1 and green 0 + 0.5 = 0.5, with alpha 1.
                r[c] = s[c] * w + d[c] * (1 - s[3]);
        }
    }
    // Under multiply the alpha works out to s·d + d·(1 − s) = d, so the destination's coverage is
    // unchanged.
    r[3] = (mode == 1 ? s[3] * d[3] : s[3] * w) + d[3] * (1 - s[3]);
    return quantize(r);
}

// The CPU reference of one member's picture at one pixel: the background
// (transparent in a team room), then the stack as the compositor draws it.
Px referenceMember(const QVector<Spec>& stack, int x, int y, bool onion, float onionOpacity) {
    // `composite` starts transparent because a team room's member pictures have no background.
    // `scratch` holds the open clip group, and `base` points at that group's base while the group
    // is open.
    Px composite{0, 0, 0, 0};
    Px scratch{0, 0, 0, 0};
    const Spec* base = nullptr;
    // Texels are quantized just as solid writes the layer bytes, so the GPU and the CPU start from
    // the same values.
    auto texel = [&](const Spec& s) {
        const bool in =
            x >= s.rect.left && x < s.rect.right && y >= s.rect.top && y < s.rect.bottom;
        return in ? quantize(premul(s.argb)) : Px{0, 0, 0, 0};
    };
    // Draws the finished group with the base's mode at the base's opacity, only when the base is
    // visible. It always ends the group, even when nothing is drawn.
    auto close = [&]() {
        if (base && base->visible) {
            composite =
                blendFixed(base->mode, quantize(scaled(scratch, base->opacity)), composite, false);
        }
        base = nullptr;
    };
    for (const Spec& s : stack) {
        // The onion skin fades every layer except the current one.
        const float f = (onion && !s.current) ? onionOpacity : 1.0f;
        bool toScratch = s.clip != 0;
        // kind 0 copies the base into the scratch, kind 1 blends a free layer over the composite,
        // and kind 2 blends a member into the scratch weighted by its alpha.
        int kind = s.clip == 3 ? 0 : (s.clip == 0 ? 1 : 2);
        // The base is recorded before the visibility checks, so a hidden base still opens the
        // group that its members must skip.
        if (s.clip == 3) {
            base = &s;
        }
        if (base) {
            // A hidden layer inside a visible group is skipped, but a hidden top still closes the
            // group. Member 0 depends on this: its group is drawn although its top is hidden.
            if (!s.visible) {
                if (s.clip == 1) {
                    close();
                }
                continue;
            }
            // Under a hidden base every member is dropped, and the top ends the group without
            // drawing it. Member 1 therefore reduces to its first layer alone.
            if (!base->visible) {
                if (s.clip == 1) {
                    base = nullptr;
                }
                continue;
            }
        } else if (toScratch || !s.visible) {
            continue;
        }
        Px& dest = toScratch ? scratch : composite;
        const Px t = texel(s);
        if (kind == 0) {
            // The base replaces the scratch, with the onion factor but without its own opacity,
            // which close applies to the whole group.
            dest = quantize(scaled(t, f));
        } else {
            // Every other layer carries its own opacity times the onion factor.
            dest = blendFixed(s.mode, quantize(scaled(t, s.opacity * f)), dest, kind == 2);
        }
        // The top is drawn first and then closes, so it is part of the group it ends.
        if (s.clip == 1) {
            close();
        }
    }
    return composite;
}

// Three members: blend modes and a group whose top is hidden; a group whose
// base is hidden; a group whose middle is hidden.
QVector<QVector<Spec>> threeMembers() {
    // The index of each inner vector is the member key that composeThreeMembers gives it.
    QVector<QVector<Spec>> m(3);
    m[0] = {
        {IntRect(0, 0, 10, 12), 0xFFC83214u, 0, 1.0f, true, 0, false},
        {IntRect(4, 2, 16, 14), 0xB450A0F0u, 1, 0.8f, true, 0, true},   // multiply
        {IntRect(2, 6, 12, 16), 0x8040C040u, 2, 1.0f, true, 0, false},  // screen
        {IntRect(8, 0, 14, 9), 0x60303060u, 3, 0.9f, true, 0, false},   // linear dodge
        {IntRect(1, 1, 6, 6), 0xFF2020A0u, 0, 0.7f, true, 3, false},    // base
        {IntRect(3, 3, 12, 12), 0xC0F0F000u, 0, 1.0f, true, 2, false},  // middle
        {IntRect(0, 4, 9, 9), 0xFF00FF80u, 0, 1.0f, false, 1, false},   // hidden top
    };
    m[1] = {
        {IntRect(10, 10, 16, 16), 0x90806040u, 0, 0.6f, true, 0, true},
        {IntRect(0, 0, 16, 16), 0xFF0000FFu, 0, 1.0f, false, 3, false},  // hidden base
        {IntRect(0, 0, 16, 16), 0xFFFF0000u, 0, 1.0f, true, 2, false},
        {IntRect(0, 0, 16, 16), 0xFF00FF00u, 0, 1.0f, true, 1, false},
    };
    // Member 2's base is drawn only when its top closes the group: screen at 0.5 over a
    // transparent composite. The hidden middle is skipped along the way.
    m[2] = {
        {IntRect(5, 5, 15, 15), 0xFF3060C0u, 2, 0.5f, true, 3, true},    // base, screen, 0.5
        {IntRect(0, 0, 16, 16), 0xFFFFFFFFu, 0, 1.0f, false, 2, false},  // hidden middle
        {IntRect(8, 0, 16, 10), 0x80FF4000u, 0, 0.75f, true, 1, false},  // top
    };
    return m;
}

// Returns a heap buffer of width × height RGBA bytes filled with one premultiplied, quantized
// colour. Row order does not matter because every pixel is the same.
uchar* solid(const IntRect& r, quint32 argb) {
    const Px p = quantize(premul(argb));
    const int n = r.width() * r.height();
    auto* buffer = new uchar[size_t(n) * 4];
    for (int i = 0; i < n; ++i) {
        for (int c = 0; c < 4; ++c) {
            // quantize leaves whole multiples of 1/255, so lround recovers the exact byte.
            buffer[i * 4 + c] = uchar(std::lround(p[c] * 255.0f));
        }
    }
    return buffer;
}

// The blend programs of a current work on premultiplied colour: the source
// s over the backdrop b by the separable mode (0 normal, 1 multiply, 2
// screen), clipped to the backdrop's alpha when locked.
Px blendShader(int mode, const Px& s, const Px& b, bool lock) {
    // Each channel is unpremultiplied, mixed by the mode, then recombined as source-only,
    // backdrop-only and overlap terms. Example, multiply: s = {0.5, 0, 0, 0.5} over opaque white
    // gives red 0 + 0.5 + 0.5 × 1 × 1 = 1, green 0.5 and alpha 1.
    Px r;
    for (int c = 0; c < 3; ++c) {
        // A fully transparent pixel has no colour of its own, so it counts as 0 and avoids
        // dividing by zero.
        const float cs = s[3] > 0 ? std::clamp(s[c] / s[3], 0.0f, 1.0f) : 0.0f;
        const float cb = b[3] > 0 ? std::clamp(b[c] / b[3], 0.0f, 1.0f) : 0.0f;
        const float mixed = mode == 1 ? cb * cs : mode == 2 ? cb + cs - cb * cs : cs;
        const float m = s[3] * b[3] * std::clamp(mixed, 0.0f, 1.0f);
        // When locked the source-only term is dropped, so nothing is painted where the backdrop is
        // empty.
        r[c] = lock ? b[c] * (1 - s[3]) + m : s[c] * (1 - b[3]) + b[c] * (1 - s[3]) + m;
    }
    // Locked, the alpha stays the backdrop's. Otherwise it is the union s + b − s·b.
    r[3] = lock ? b[3] : s[3] + b[3] - s[3] * b[3];
    return quantize(r);
}

// One layer of a current work's stack as read back: GL rows, premultiplied.
struct ReadLayer {
    // Flat RGBA bytes in the row order readPixels returns them.
    QVector<uchar> px;
    int mode = 0;
    float opacity = 1.0f;
    int clip = 0;
    // `i` is a pixel index (row × side + column), not a byte offset.
    Px at(int i) const {
        return {px[i * 4] / 255.0f, px[i * 4 + 1] / 255.0f, px[i * 4 + 2] / 255.0f,
                px[i * 4 + 3] / 255.0f};
    }
};

// Copies side × side × 4 bytes out of the returned array, which the unique_ptr then deletes with
// delete[].
QVector<uchar> readBack(PaintSurface* surface, int side) {
    std::unique_ptr<uchar[]> pixels(surface->readPixels());
    return QVector<uchar>(pixels.get(), pixels.get() + side * side * 4);
}

// The CPU reference of a current work's composition (every mode by its
// blend program) at pixel i: the background, free layers over it, a clip
// group in its scratch (the base copied, the members clipped to it) drawn
// over by the base's mode at the base's opacity.
Px referenceCurrentWork(const QVector<ReadLayer>& stack, const Px& background, int i) {
    // Unlike referenceMember there is no visibility handling and no onion factor, and the
    // composite starts from the background.
    Px composite = background;
    Px scratch{0, 0, 0, 0};
    const ReadLayer* base = nullptr;
    for (const ReadLayer& l : stack) {
        const Px p = l.at(i);
        if (l.clip == 3) {
            base = &l;
            // The base is copied as it is; its opacity is applied only when the group is drawn.
            scratch = p;
            continue;
        }
        if (l.clip != 0) {
            // Members blend locked into the scratch, so they show only where the base has
            // coverage.
            scratch = blendShader(l.mode, quantize(scaled(p, l.opacity)), scratch, true);
            // A top with no open base still changes the scratch, but nothing reaches the
            // composite.
            if (l.clip == 1 && base) {
                composite = blendShader(base->mode, quantize(scaled(scratch, base->opacity)),
                                        composite, false);
                base = nullptr;
            }
            continue;
        }
        composite = blendShader(l.mode, quantize(scaled(p, l.opacity)), composite, false);
    }
    return composite;
}

// Counts notifications and keeps the last view state, so listeners can check how many times a zoom
// change was announced and with which scale.
class CountingListener : public NotifyCanvasTransform {
public:
    void viewChanged(const CanvasViewState& state) override {
        ++calls;
        last = state;
    }
    int calls = 0;
    CanvasViewState last;
};

}  // namespace

class TestCoreFunctionWidget : public QObject {
    Q_OBJECT

private:
    QTemporaryDir home_;

    // Returns null when the window is never exposed or no view appears. The test then fails at
    // QVERIFY(canvas) instead of crashing.
    std::unique_ptr<CoreFunctionWidget> makeCanvas(bool team, int w = 64, int h = 64) {
        ImageDraftParams params(w, h, 300, QString());
        params.teamRoom = team;
        auto canvas = std::make_unique<CoreFunctionWidget>(params);
        // The unique_ptr owns the widget, so Qt must not delete it on close as well.
        canvas->setAttribute(Qt::WA_DeleteOnClose, false);
        canvas->resize(w, h);
        canvas->show();
        if (!QTest::qWaitForWindowExposed(canvas.get())) {
            return nullptr;
        }
        // Polls up to 100 × 50 ms, about five seconds, for the view to be created.
        for (int i = 0; i < 100 && !canvas->view(); ++i) {
            QTest::qWait(50);
        }
        return canvas->view() ? std::move(canvas) : nullptr;
    }

private Q_SLOTS:
    // Runs once before every test; the temporary directory lives as long as the test object.
    void initTestCase() {
        QVERIFY(home_.isValid());
        freshDataHome(home_);
    }

    void workspaceColourBeforeSetUp() {
        auto canvas = makeCanvas(false);
        QVERIFY(canvas);
        const QImage frame = canvas->grabFramebuffer();
        // Only RGB is compared, because the alpha of the grabbed frame is not part of the check.
        QCOMPARE(frame.pixel(10, 10) & 0xFFFFFFu, CoreFunctionWidget::kWorkspaceColor & 0xFFFFFFu);
    }

    void nestedGuardsSwitchTheContextOnce() {
        auto canvas = makeCanvas(false);
        QVERIFY(canvas);
        // Releasing the context first makes the outer guard make it current itself, so it is also
        // the guard that must release it.
        canvas->doneCurrent();
        QVERIFY(!QOpenGLContext::currentContext());
        {
            GlContextGuard outer(canvas.get());
            QOpenGLContext* context = QOpenGLContext::currentContext();
            QVERIFY(context);
            {
                GlContextGuard inner(canvas.get());
                // glDepth counts the open guards; only the outermost one switches the context.
                QCOMPARE(canvas->glDepth(), 2);
            }
            // The inner end left the context current for the outer section.
            QCOMPARE(QOpenGLContext::currentContext(), context);
            QCOMPARE(canvas->glDepth(), 1);
        }
        // Leaving the outer guard brings the depth to 0 and releases the context it made current.
        QCOMPARE(canvas->glDepth(), 0);
        QVERIFY(!QOpenGLContext::currentContext());
    }

    void composeThreeMembers_data() {
        QTest::addColumn<bool>("onion");
        QTest::newRow("blend modes and clip groups") << false;
        QTest::newRow("onion skin at 0.5") << true;
    }
    void composeThreeMembers() {
        QFETCH(bool, onion);
        const float onionOpacity = 0.5f;
        auto canvas = makeCanvas(true);
        QVERIFY(canvas);
        // Every later read assumes a kCanvas × kCanvas canvas.
        canvas->setupCanvas(kCanvas, kCanvas, 7, false);
        QVERIFY(canvas->canvasReady());
        const QVector<QVector<Spec>> members = threeMembers();
        {
            GlContextGuard guard(canvas.get());
            LayerCompositor* compositor = canvas->compositor();
            for (int key = 0; key < members.size(); ++key) {
                // Each key gets its member state before any of its layers is appended.
                canvas->ensureMemberState(
                    MemberInfo{key, QStringLiteral("画师%1").arg(key), 100 + key});
                for (const Spec& s : members[key]) {
                    // Layers are appended in Spec order, the order referenceMember walks.
                    Layer* layer = compositor->appendNewLayer(key, VertexArrayPool::instance(), {});
                    QVERIFY(layer);
                    layer->setBlendMode(s.mode);
                    layer->setOpacity(s.opacity);
                    layer->setVisible(s.visible);
                    layer->setClipMaskType(s.clip);
                    // All clipped layers share group id 1; the base and top types alone separate
                    // one group from the next.
                    layer->setClipMaskGroupId(s.clip ? 1 : 0);
                    QVERIFY(layer->writePixelsIn(solid(s.rect, s.argb), &s.rect));
                    // Only layers marked current escape the onion fade, which matches the factor f
                    // in referenceMember.
                    if (s.current) {
                        compositor->setCurrentLayer(key, layer);
                    }
                }
            }
        }
        canvas->setOnionSkin(onion, onionOpacity);
        canvas->refreshAll();
        canvas->grabFramebuffer();  // one frame: compose, then the screen

        CanvasMemberTable* table = canvas->memberTable();
        // The frame has consumed every pending mark, so the pictures read below are complete.
        QVERIFY(table->state(0)->pendingRect.isEmpty());
        GlContextGuard guard(canvas.get());
        // Each member's own picture.
        for (int key = 0; key < members.size(); ++key) {
            Layer* display = table->state(key)->displayLayer;
            // In a team room each member composes into its own display layer, apart from the
            // canvas layer.
            QVERIFY(display && display != table->canvasLayer);
            std::unique_ptr<uchar[]> pixels(display->surface()->readPixels());
            QVector<uchar> actual(pixels.get(), pixels.get() + kCanvas * kCanvas * 4);
            QVector<uchar> expected(actual.size());
            for (int row = 0; row < kCanvas; ++row) {
                // Example: row 0 of the read-back is y = 15 in the reference.
                const int y = kCanvas - 1 - row;  // GL rows, bottom first
                for (int x = 0; x < kCanvas; ++x) {
                    const Px p = referenceMember(members[key], x, y, onion, onionOpacity);
                    for (int c = 0; c < 4; ++c) {
                        expected[(row * kCanvas + x) * 4 + c] = uchar(std::lround(p[c] * 255));
                    }
                }
            }
            QString message;
            // Each channel may differ by up to 2 levels.
            QVERIFY2(sameWithin(expected, actual, kCanvas, kCanvas, 2,
                                QStringLiteral("member%1").arg(key), &message),
                     qPrintable(message));
        }
        // The canvas: the white background, then the members in key order.
        std::unique_ptr<uchar[]> pixels(table->canvasLayer->surface()->readPixels());
        QVector<uchar> actual(pixels.get(), pixels.get() + kCanvas * kCanvas * 4);
        QVector<uchar> expected(actual.size());
        for (int row = 0; row < kCanvas; ++row) {
            const int y = kCanvas - 1 - row;
            for (int x = 0; x < kCanvas; ++x) {
                // The canvas starts from opaque white, and each member's picture is laid over it
                // with normal blending, key 0 first.
                Px p{1, 1, 1, 1};
                for (int key = 0; key < members.size(); ++key) {
                    p = blendFixed(0, referenceMember(members[key], x, y, onion, onionOpacity), p,
                                   false);
                }
                for (int c = 0; c < 4; ++c) {
                    expected[(row * kCanvas + x) * 4 + c] = uchar(std::lround(p[c] * 255));
                }
            }
        }
        QString message;
        QVERIFY2(
            sameWithin(expected, actual, kCanvas, kCanvas, 2, QStringLiteral("canvas"), &message),
            qPrintable(message));
    }

    // A current work (drafts since version 25) blends every mode with its
    // blend program. Its clip group: a multiply base and a screen member
    // over a free layer. A stroke in progress on the member, and a filter or
    // transform preview of the base (its picture in the stroke buffer, the
    // base itself hidden), all read back against the reference: the base
    // must neither vanish nor fade while it is previewed.
    void composeCurrentWork_data() {
        QTest::addColumn<QString>("operation");
        QTest::newRow("stroke on the clipped layer") << QStringLiteral("stroke");
        QTest::newRow("filter preview of the base") << QStringLiteral("filter");
        QTest::newRow("transform preview of the base") << QStringLiteral("transform");
    }
    void composeCurrentWork() {
        QFETCH(QString, operation);
        // The 32-pixel canvas sits in a 64-pixel widget.
        constexpr int kSide = 32;
        QDir().mkpath(home_.filePath(QStringLiteral("current")));
        // Giving a directory makes this a current work. It loads asynchronously, so isLoaded is
        // polled below.
        ImageDraftParams params(kSide, kSide, 300, home_.filePath(QStringLiteral("current")));
        auto canvas = std::make_unique<CoreFunctionWidget>(params);
        canvas->setAttribute(Qt::WA_DeleteOnClose, false);
        canvas->resize(64, 64);
        canvas->show();
        QVERIFY(QTest::qWaitForWindowExposed(canvas.get()));
        QTRY_VERIFY(canvas->isLoaded());
        CanvasMemberTable* table = canvas->memberTable();
        QVERIFY(table->blendSurface);  // a current work blends by program
        // The pen's colour is the ink that the stroke reference uses.
        Brush pen = testRoundBrush(5, 0xFF20C040u);
        BrushRegistry::instance()->setMemberBrush(0, &pen);

        struct Made {
            IntRect rect;
            quint32 argb;
            int mode;
            float opacity;
            int clip;
        };
        // An opaque free layer fills the canvas; the base multiplies at 0.8; the member, with clip
        // type 1, screens at 0.9 and closes the group.
        const Made made[] = {
            {IntRect(0, 0, kSide, kSide), 0xFFE0C060u, 0, 1.0f, 0},
            {IntRect(4, 4, 24, 24), 0xFF3080C0u, 1, 0.8f, 3},   // base, multiply
            {IntRect(12, 0, 32, 20), 0xC0F04020u, 2, 0.9f, 1},  // member, screen
        };
        QList<Layer*> layers;
        {
            GlContextGuard guard(canvas.get());
            LayerCompositor* compositor = canvas->compositor();
            // The stack is emptied first, because the reference assumes exactly these three
            // layers.
            compositor->clear();
            for (const Made& m : made) {
                Layer* layer = compositor->appendNewLayer(0, VertexArrayPool::instance(), {});
                QVERIFY(layer);
                layer->setBlendMode(m.mode);
                layer->setOpacity(m.opacity);
                layer->setClipMaskType(m.clip);
                layer->setClipMaskGroupId(m.clip ? 1 : 0);
                QVERIFY(layer->writePixelsIn(solid(m.rect, m.argb), &m.rect));
                layer->setDirtyRect(&m.rect, true);
                layers << layer;
            }
            // The stroke paints on the clipped member; both previews act on the base.
            compositor->setCurrentLayer(
                0, operation == QLatin1String("stroke") ? layers[2] : layers[1]);
        }

        // Positions are canvas coordinates, mapped to widget coordinates through the view.
        auto send = [&](QEvent::Type type, float x, float y) {
            const QPointF at = canvas->view()->mapToScreen(x, y);
            // A press and a move report the left button as held; a release reports the left button
            // with none still held.
            QMouseEvent e(type, at, canvas->mapToGlobal(at.toPoint()),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                          Qt::NoModifier);
            QApplication::sendEvent(canvas.get(), &e);
        };
        if (operation == QLatin1String("stroke")) {
            // Pressed and moving: the stroke is still in progress.
            send(QEvent::MouseButtonPress, 6, 14);
            for (float x = 9; x <= 27; x += 3) {
                send(QEvent::MouseMove, x, 12);
            }
        } else if (operation == QLatin1String("filter")) {
            QVERIFY(canvas->startFilterPreview(layers[1], FilterAction::OPPOSITION, nullptr));
        } else {
            QVERIFY(canvas->startTransformSelection());
        }
        canvas->refreshAll();
        canvas->grabFramebuffer();

        GlContextGuard guard(canvas.get());
        QVector<ReadLayer> stack;
        // Each layer is read from its surface as it now stands, and paired with the mode, opacity
        // and clip it was given.
        for (int k = 0; k < 3; ++k) {
            stack.append({readBack(layers[k]->surface(), kSide), made[k].mode, made[k].opacity,
                          made[k].clip});
        }
        MemberPaintState* state = table->state(0);
        if (operation == QLatin1String("stroke")) {
            // The stroke over its layer as the blend program merges it: the
            // stroke's coverage with its anti-aliased edge, in the pen's
            // colour, over the layer.
            const QVector<uchar> dabs = readBack(state->strokeBuffer, kSide);
            const QVector<uchar> edge = readBack(state->secondBuffer, kSide);
            QVERIFY(std::any_of(dabs.begin(), dabs.end(), [](uchar c) { return c != 0; }));
            const Px ink = premul(0xFF20C040u);
            ReadLayer& member = stack[2];
            for (int i = 0; i < kSide * kSide; ++i) {
                // The dab alpha and the edge alpha are combined as a union and then scaled by the
                // pen alpha. Example: dab 0.5 and edge 0.5 give 0.5 + 0.5 × 0.5 = 0.75.
                float a = dabs[i * 4 + 3] / 255.0f;
                a += edge[i * 4 + 3] / 255.0f * (1 - a);
                a *= pen.alpha();
                const Px l = member.at(i);
                for (int c = 0; c < 4; ++c) {
                    // The ink goes over the member with normal blending in premultiplied form,
                    // before the member is clipped by the reference.
                    const float v = ink[c] * a + l[c] * (1 - a);
                    member.px[i * 4 + c] = uchar(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
                }
            }
        } else if (operation == QLatin1String("filter")) {
            // The inverted base stands in for it.
            ReadLayer& base = stack[1];
            for (int i = 0; i < kSide * kSide; ++i) {
                for (int c = 0; c < 3; ++c) {
                    // Inversion in premultiplied form is alpha minus channel. Example: alpha 255
                    // and red 48 give 207; fully transparent pixels stay 0.
                    base.px[i * 4 + c] = uchar(base.px[i * 4 + 3] - base.px[i * 4 + c]);
                }
            }
        }
        // The background is transparent when hidden; otherwise it is the widget's colour,
        // premultiplied and quantized like the layers.
        const Px background = canvas->isBackgroundHidden()
                                  ? Px{0, 0, 0, 0}
                                  : quantize(premul(quint32(canvas->backgroundColor())));
        QVector<uchar> expected(kSide * kSide * 4);
        for (int i = 0; i < kSide * kSide; ++i) {
            // No row flip is needed here: every input layer and the canvas are read back in the
            // same GL order.
            const Px p = referenceCurrentWork(stack, background, i);
            for (int c = 0; c < 4; ++c) {
                expected[i * 4 + c] = uchar(std::lround(p[c] * 255));
            }
        }
        const QVector<uchar> actual = readBack(table->canvasLayer->surface(), kSide);
        QString message;
        // Each channel may differ by up to 3 levels.
        QVERIFY2(sameWithin(expected, actual, kSide, kSide, 3,
                            QStringLiteral("current-work-%1").arg(operation), &message),
                 qPrintable(message));
        if (operation == QLatin1String("stroke")) {
            // The release comes only after the comparison, so the stroke is still in progress when
            // it is read.
            send(QEvent::MouseButtonRelease, 27, 12);
        }
    }

    void markingRectangles() {
        auto canvas = makeCanvas(false);
        QVERIFY(canvas);
        canvas->setupCanvas(kCanvas, kCanvas, 7, false);
        {
            // The region phase walks the members that have a stack.
            GlContextGuard guard(canvas.get());
            // Member 0 needs at least one layer for composeRegion to mark it.
            QVERIFY(canvas->compositor()->appendNewLayer(0, VertexArrayPool::instance(), {}));
        }
        // The first frame clears any marks left from setting up the canvas.
        canvas->grabFramebuffer();
        MemberPaintState* local = canvas->memberTable()->state(0);
        QVERIFY(local->pendingRect.isEmpty());
        // Left equals right, so the rectangle has zero width and marks nothing.
        const IntRect empty(5, 5, 5, 10);
        canvas->composeRegion(&empty, 0);
        QVERIFY(local->pendingRect.isEmpty());
        const IntRect a(1, 1, 3, 3), b(6, 6, 8, 9);
        canvas->composeRegion(&a, 0);
        canvas->composeRegion(&b, 0);
        // Marks are merged into their bounding box: (1, 1, 3, 3) and (6, 6, 8, 9) give (1, 1, 8,
        // 9).
        QCOMPARE(local->pendingRect, IntRect(1, 1, 8, 9));
        canvas->composeRegion(&a, 42);  // an unknown key marks nothing
        // A null rectangle with key −1 marks the whole canvas, replacing the smaller mark.
        canvas->composeRegion(nullptr, -1);
        QCOMPARE(local->pendingRect, IntRect(0, 0, kCanvas, kCanvas));
        IntRect spill(-5, -5, 20, 20);
        // Parts outside the canvas are cut away: (−5, −5, 20, 20) becomes (0, 0, 16, 16).
        QCOMPARE(canvas->clampToCanvas(spill), IntRect(0, 0, kCanvas, kCanvas));
    }

    void memberStatesAndTags() {
        auto canvas = makeCanvas(false);
        QVERIFY(canvas);
        canvas->setupCanvas(kCanvas, kCanvas, 7, false);
        MemberPaintState* first = canvas->ensureMemberState(MemberInfo{5, QStringLiteral("甲"), 9});
        PaintSurface* buffer = first->strokeBuffer;
        // A second call with the same key returns the existing state and keeps its stroke buffer.
        MemberPaintState* again = canvas->ensureMemberState(MemberInfo{5, QStringLiteral("甲"), 9});
        QCOMPARE(again, first);
        QCOMPARE(again->strokeBuffer, buffer);
        QCOMPARE(first->displayLayer->id(), std::string("100005"));
        // Name tags are looked up by the third MemberInfo field (9), not by the key (5).
        MemberNameTag* tag = canvas->memberTable()->nameTags.value(9);
        QVERIFY(tag && tag->label);
        PaintSurface* label = tag->label.get();
        canvas->ensureMemberState(MemberInfo{5, QStringLiteral("甲"), 9});
        // A different nick updates the tag's text and keeps a label.
        QCOMPARE(tag->label.get(), label);  // the same nick keeps its label
        canvas->ensureMemberState(MemberInfo{5, QStringLiteral("乙乙乙"), 9});
        QVERIFY(tag->label);
        QCOMPARE(tag->nick, QStringLiteral("乙乙乙"));
        QVERIFY(!tag->shown);  // no stored cursor position
        // The local member draws into the canvas layer outside team rooms.
        QCOMPARE(canvas->memberTable()->state(0)->displayLayer, canvas->memberTable()->canvasLayer);
    }

    void wheel_data() {
        QTest::addColumn<QPoint>("delta");
        // 120 units is one wheel notch in Qt's angle delta.
        QTest::addColumn<int>("direction");  // 1 in, -1 out, 0 nothing
        QTest::newRow("up zooms in") << QPoint(0, 120) << 1;
        QTest::newRow("down zooms out") << QPoint(0, -120) << -1;
        QTest::newRow("sideways does nothing") << QPoint(120, 0) << 0;
    }
    void wheel() {
        QFETCH(QPoint, delta);
        QFETCH(int, direction);
        auto canvas = makeCanvas(false, 200, 100);
        QVERIFY(canvas);
        canvas->setupCanvas(400, 300, 7, false);
        // Every row starts from zoom 1, so one notch in either direction gives a known value.
        canvas->setZoom(1.0f);
        CanvasView* view = canvas->view();
        const QPointF under = view->mapToCanvas(37, 41);
        // The check at the whole pixel (37, 41) passes only if the zoom is anchored there.
        // Anchored at (37.6, 41.9), a zoom from 1 to 1.3 would move the point under (37, 41) by
        // about 0.25 canvas units.
        QWheelEvent event(QPointF(37.6, 41.9), canvas->mapToGlobal(QPoint(37, 41)), QPoint(), delta,
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(canvas.get(), &event);
        // One notch up multiplies the zoom by about 1.3 and one notch down divides it by 1.3; both
        // are compared to five decimals.
        const float expected = direction > 0 ? 1.299997f : direction < 0 ? 0.769229f : 1.0f;
        QCOMPARE(QString::number(view->zoom(), 'f', 5), QString::number(expected, 'f', 5));
        // The canvas point under the pointer stays under it.
        const QPointF after = view->mapToCanvas(37, 41);
        QVERIFY(std::hypot(after.x() - under.x(), after.y() - under.y()) < 1e-2);
    }

    void zoomLevelsAndLimits() {
        auto canvas = makeCanvas(false, 200, 100);
        QVERIFY(canvas);
        canvas->setupCanvas(400, 300, 7, false);
        // The fixed zoom ladder has 33 entries.
        QCOMPARE(int(canvas->zoomLevels().size()), 33);
        canvas->setZoom(32.0f);
        // At the maximum of 32, stepping in stays at 32.
        QCOMPARE(canvas->zoomStep(true), 32.0f);
        canvas->setZoom(0.0f);  // typed 0: held to the drag zoom's floor
        QCOMPARE(canvas->view()->zoom(), 0.01f);
        QVERIFY(std::isfinite(canvas->view()->mapToCanvas(10, 10).x()));
        // Drag zoom is held between 0.01 and 32 however far the drag goes.
        canvas->zoomByDrag(1e6f);
        QCOMPARE(canvas->view()->zoom(), 32.0f);
        canvas->zoomByDrag(-1e6f);
        QVERIFY(std::fabs(canvas->view()->zoom() - 0.01f) < 1e-6f);
        // zoomStep keeps the widget centre's canvas point.
        canvas->setZoom(1.0f);
        const QPointF centre = canvas->view()->mapToCanvas(100, 50);
        canvas->zoomStep(true);
        const QPointF after = canvas->view()->mapToCanvas(100, 50);
        QVERIFY(std::hypot(after.x() - centre.x(), after.y() - centre.y()) < 1e-2);
    }

    void rotationIsAbsolute() {
        auto canvas = makeCanvas(false, 200, 100);
        QVERIFY(canvas);
        canvas->setupCanvas(400, 300, 7, false);
        canvas->setViewFlipped(true);
        const QPointF centre = canvas->view()->mapToCanvas(100, 50);
        // Setting the same angle twice leaves the rotation at 90, not 180, and the centre point
        // stays put even on a mirrored view.
        canvas->setRotation(90);
        canvas->setRotation(90);
        QCOMPARE(canvas->view()->rotation(), 90.0f);
        const QPointF after = canvas->view()->mapToCanvas(100, 50);
        QVERIFY(std::hypot(after.x() - centre.x(), after.y() - centre.y()) < 1e-2);
    }

    void doubleFlipRedrawsOnce() {
        auto canvas = makeCanvas(false);
        QVERIFY(canvas);
        canvas->setupCanvas(kCanvas, kCanvas, 7, false);
        QSignalSpy nav(canvas.get(), &CoreFunctionWidget::refreshNavMap);
        const int before = canvas->updateRequests();
        canvas->setViewFlipped(true);
        // Flipping to the state it already has requests no second redraw and emits no second
        // navigation-map signal.
        canvas->setViewFlipped(true);
        QCOMPARE(canvas->updateRequests() - before, 1);
        QCOMPARE(nav.count(), 1);
        QVERIFY(canvas->view()->mirrored);
        // The flip is cleared before the canvas is destroyed.
        canvas->setViewFlipped(false);
    }

    void scrollRoundTrip_data() {
        QTest::addColumn<bool>("horizontal");
        QTest::addColumn<int>("value");
        QTest::newRow("horizontal") << true << 137;
        QTest::newRow("vertical") << false << 61;
    }
    void scrollRoundTrip() {
        QFETCH(bool, horizontal);
        QFETCH(int, value);
        auto canvas = makeCanvas(false, 200, 100);
        QVERIFY(canvas);
        canvas->setupCanvas(400, 300, 7, false);
        // The rotation makes the view's bounds differ from the canvas size, so the scroll values
        // must still come back from the view state.
        canvas->setRotation(30);
        canvas->scrollTo(horizontal, value);
        canvas->constrainView(false);
        const CanvasViewState& s = canvas->viewState();
        // A difference of one is allowed for rounding.
        QVERIFY(std::abs((horizontal ? s.valueh : s.valuev) - value) <= 1);
    }

    void constraintPullsBackOnlyWhenAsked() {
        auto canvas = makeCanvas(false, 200, 100);
        QVERIFY(canvas);
        canvas->setupCanvas(100, 50, 7, false);
        canvas->resetView(1);
        CanvasView* view = canvas->view();
        // Move the canvas so its box ends 30 pixels left of the widget.
        const float right = float(view->mapToScreen(100, 0).x());
        // After the pan, the right edge lies at x = −30, fully outside the widget.
        view->panBy(-(right + 30.0f), 0);
        const float before = float(view->mapToScreen(0, 0).x());
        canvas->constrainView(false);
        // Without being asked to pull back, the constraint leaves the view where it is.
        QCOMPARE(float(view->mapToScreen(0, 0).x()), before);
        canvas->constrainView(true);
        // Pulled back, the canvas moves right by exactly 30, which brings its right edge back to x
        // = 0.
        QVERIFY(std::fabs(float(view->mapToScreen(0, 0).x()) - (before + 30.0f)) < 1e-3f);
        // The pull-back marks the whole 200 × 100 widget for overlay repair.
        QCOMPARE(canvas->memberTable()->overlayRepairRect, IntRect(0, 0, 200, 100));
    }

    void listeners() {
        auto canvas = makeCanvas(false, 200, 100);
        QVERIFY(canvas);
        canvas->setupCanvas(400, 300, 7, false);
        CountingListener listener;
        // A null listener is accepted without being called.
        canvas->addTransformListener(nullptr);
        canvas->addTransformListener(&listener);
        canvas->addTransformListener(&listener);
        canvas->setZoom(2.0f);
        // With the listener added twice, one zoom change yields two calls, and the last state
        // carries the new scale.
        QCOMPARE(listener.calls, 2);
        QCOMPARE(listener.last.scale, 2.0f);
    }

    void brushOutline_data() {
        QTest::addColumn<float>("zoom");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("covered");  // width of what the overlays covered
        // At zoom 1 only the 7-pixel cross is covered; at zoom 2 the 6-pixel circle grows to 6 × 2
        // = 12.
        QTest::newRow("6 px at zoom 1: the cross only") << 1.0f << 0 << 7;
        QTest::newRow("6 px at zoom 2: the circle too") << 2.0f << 0 << 12;
        QTest::newRow("leaf pen never shows the circle") << 2.0f << 4 << 7;
    }
    void brushOutline() {
        QFETCH(float, zoom);
        QFETCH(int, mode);
        QFETCH(int, covered);
        auto canvas = makeCanvas(false, 200, 100);
        QVERIFY(canvas);
        canvas->setupCanvas(400, 300, 7, false);
        BrushRegistry* registry = BrushRegistry::instance();
        Brush brush;
        brush.set_width(6);
        Brush* savedPen = registry->memberBrush(0);
        registry->setMemberBrush(0, &brush);
        // The leaf brush is a copy of the 6-pixel brush, so mode 4 differs from mode 0 only by the
        // mode itself.
        registry->setMemberLeafBrush(0, new Brush(brush));
        canvas->setWorkMode(mode);
        canvas->setZoom(zoom);
        canvas->setPointerPosition(100, 50, true);
        canvas->grabFramebuffer();
        const IntRect r = canvas->memberTable()->overlayRect;
        // The saved brush is put back before the comparisons, which return early on failure, so
        // the restore runs either way.
        registry->setMemberBrush(0, savedPen);
        QCOMPARE(r.width(), covered);
        QCOMPARE(r.height(), covered);
    }

    void scaleTransform() {
        ChangeCanvasSize change;
        change.set_oldwidth(101);
        change.set_oldheight(-51);
        change.set_newwidth(200);
        change.set_newheight(80);
        change.set_srcstartx(3);
        change.set_dststarty(-7);
        change.set_image(true);
        CanvasSizeChange out;
        // Each value is halved and truncated toward zero: 101 → 50, −51 → −25, 200 → 100, 3 → 1,
        // −7 → −3. The image flag is copied unchanged.
        CoreFunctionWidget::scaleTransform(&out, change, 0.5f);
        QCOMPARE(out.oldWidth, 50);
        QCOMPARE(out.oldHeight, -25);  // toward zero
        QCOMPARE(out.newWidth, 100);
        QCOMPARE(out.srcStartX, 1);
        QCOMPARE(out.dstStartY, -3);
        QVERIFY(out.image);
    }
};

int main(int argc, char** argv) {
    // The default format must be set before QApplication and before any widget, so that every
    // context the canvases create gets it.
    QSurfaceFormat format;
    format.setVersion(3, 0);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setOption(QSurfaceFormat::DeprecatedFunctions);
    // An 8-bit alpha buffer keeps the alpha channel that the read-backs compare.
    format.setAlphaBufferSize(8);
    // A swap interval of 0 keeps grabFramebuffer from waiting on the display refresh.
    format.setSwapInterval(0);
    QSurfaceFormat::setDefaultFormat(format);
    // Qt requires context sharing to be requested before the application object is constructed.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestCoreFunctionWidget test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_core_function_widget.moc"
