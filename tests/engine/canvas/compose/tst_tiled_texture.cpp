/*
 * Exercises TiledTexture and its TileTexture tiles against a real GL context. TiledTexture splits
 * an area into tiles of at most 248 x 248 in row-major order. markDirty() flags the tiles a
 * rectangle overlaps. updateTiles() copies each tile's part of a source texture only when the
 * source matches the area size. draw() renders the copied tiles into the bound framebuffer,
 * optionally mirrored or inside a scissor box. The drawn() helper reads the result back in GL rows
 * for comparison with texel(). The tests also check that filtering stays nearest at every scale
 * and that resize() reuses full tiles.
 */
#include <QtTest>
#include <algorithm>
#include <memory>

#include "engine/canvas/compose/tile_texture.h"
#include "engine/canvas/compose/tiled_texture.h"
#include "engine/canvas/deformation_fixture.h"
#include "engine/render/gl_fixture.h"
#include "engine/render/programs/blit_program.h"
#include "engine/render/programs/program_cache.h"
#include "engine/render/render_texture.h"

namespace {

// Neither side is a multiple of 248, so the edge tiles are partial. 500 = 248 + 248 + 4 and 300 =
// 248 + 52, giving 3 x 2 tiles.
constexpr int kW = 500;
constexpr int kH = 300;

// Texel (x, row) of the source in GL rows: every texel distinct enough.
QRgb texel(int x, int row) {
    // Red steps by 7 per column and green by 5 per row, each wrapping at 256, and blue is x + row.
    // For example, (10, 3) gives 70, 15, 13.
    return qRgba((x * 7) % 256, (row * 5) % 256, (x + row) % 256, 255);
}

std::unique_ptr<RenderTexture> sourceTexture() {
    // Premultiplied with alpha 255, so the stored bytes equal texel() exactly.
    QImage image(kW, kH, QImage::Format_RGBA8888_Premultiplied);
    for (int row = 0; row < kH; ++row) {
        for (int x = 0; x < kW; ++x) {
            // Image row r is uploaded as GL row r.
            image.setPixel(x, row, texel(x, row));
        }
    }
    return std::make_unique<RenderTexture>(image);
}

// Compares four bytes in R, G, B, A order with the expected colour.
bool sameTexel(const uchar* p, QRgb expected) {
    return p[0] == qRed(expected) && p[1] == qGreen(expected) && p[2] == qBlue(expected) &&
           p[3] == qAlpha(expected);
}

}  // namespace

Q_DECLARE_METATYPE(IntRect)

class TestTiledTexture : public QObject {
    Q_OBJECT

    GlFixture gl_;
    std::unique_ptr<CanvasView> view_;

    // Binds the texture to query one parameter, then binds 0, so the query leaves no binding for
    // later GL calls.
    GLint textureParameter(GLuint texture, GLenum name) {
        GLint value = 0;
        QOpenGLFunctions* f = gl_.gl();
        f->glBindTexture(GL_TEXTURE_2D, texture);
        f->glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
        f->glBindTexture(GL_TEXTURE_2D, 0);
        return value;
    }

    // Draws the tiles into a canvas-sized framebuffer and reads it (GL rows).
    // With a scissor box (x, y, width, height) when `box` is given.
    QVector<uchar> drawn(TiledTexture& tiled, bool mirrored, float scale,
                         const GLint* box = nullptr) {
        QOpenGLFunctions* f = gl_.gl();
        // A fresh kW x kH target on each call, so a read shows only this draw.
        RenderTexture target(kW, kH);
        f->glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer());
        f->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                  target.texture(), 0);
        f->glViewport(0, 0, kW, kH);
        // Blend function for premultiplied colour, matching the premultiplied source.
        f->glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        if (box) {
            f->glScissor(box[0], box[1], box[2], box[3]);
            f->glEnable(GL_SCISSOR_TEST);
        }
        tiled.draw(view_.get(), false, mirrored, nullptr, scale);
        // The scissor test is turned off and the default framebuffer rebound even when no box was
        // given, so the next draw starts unclipped.
        f->glDisable(GL_SCISSOR_TEST);
        f->glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return gl_.readTexture(target.texture(), 0, 0, kW, kH);
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(gl_.create());
        view_ = oneToOneView(kW, kH);
    }
    void cleanupTestCase() {
        view_.reset();
        gl_.destroy();
    }

    // Tiles are 248 square from the origin. last is the (left, top, right, bottom) of the
    // bottom-right tile, so 500 x 300 ends at columns 496..500 and rows 248..300. A width of 249
    // needs a second column only one pixel wide, and a zero width gives no tiles.
    void layout_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("count");
        QTest::addColumn<IntRect>("last");
        QTest::newRow("one tile") << 248 << 248 << 1 << IntRect(0, 0, 248, 248);
        QTest::newRow("a 1-pixel second column") << 249 << 248 << 2 << IntRect(248, 0, 249, 248);
        QTest::newRow("3 columns, 2 rows") << 500 << 300 << 6 << IntRect(496, 248, 500, 300);
        QTest::newRow("no area") << 0 << 300 << 0 << IntRect();
    }
    void layout() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, count);
        QFETCH(IntRect, last);
        const QVector<IntRect> rects = TiledTexture::tileRects(width, height);
        QCOMPARE(rects.size(), count);
        if (count > 0) {
            // The first tile is cut to the area when the area is smaller than a tile.
            QCOMPARE(rects.first(), IntRect(0, 0, std::min(width, 248), std::min(height, 248)));
            QCOMPARE(rects.last(), last);
        }
    }

    void layoutRowMajor() {
        // Tiles run along a row before moving down. Index 2 is the right end of row 0, and index 3
        // starts row 1 at y 248.
        const QVector<IntRect> rects = TiledTexture::tileRects(500, 300);
        QCOMPARE(rects[1], IntRect(248, 0, 496, 248));
        QCOMPARE(rects[2], IntRect(496, 0, 500, 248));
        QCOMPARE(rects[3], IntRect(0, 248, 248, 300));
        TiledTexture tiled(500, 300);
        QCOMPARE(tiled.rows(), 2);
        QCOMPARE(tiled.columns(), 3);
        QCOMPARE(tiled.tiles().size(), 6);
        // Tile textures are sized to their rectangle, not padded to 248: 500 - 496 = 4 wide, 300 -
        // 248 = 52 high.
        QCOMPARE(tiled.tiles()[2]->texture()->width(), 4);
        QCOMPARE(tiled.tiles()[5]->texture()->height(), 52);
        for (const TileTexture* tile : tiled.tiles()) {
            // A new tile is neither dirty nor holding copied pixels.
            QVERIFY(!tile->dirty() && !tile->copied());
        }
    }

    // The draw reduces a tile by its own taps on level 0 below full scale:
    // no scale samples mipmap levels, so none are made.
    void mipChoice_data() {
        QTest::addColumn<float>("scale");
        QTest::newRow("half") << 0.5f;
        QTest::newRow("1:1") << 1.0f;
        QTest::newRow("just below half") << 0.49f;
        QTest::newRow("far out") << 0.05f;
    }
    void mipChoice() {
        QFETCH(float, scale);
        // Every scale from 1:1 down to 0.05 must give nearest filtering for both minification and
        // magnification.
        const TileTexture::Filtering f = TileTexture::filteringFor(scale);
        QCOMPARE(f.minFilter, GL_NEAREST);
        QCOMPARE(f.magFilter, GL_NEAREST);
    }

    void edgeTouchDoesNotMarkDirty() {
        TiledTexture tiled(500, 300);
        // Its left edge 248 is exactly tile 0's right edge. With exclusive right edges it overlaps
        // only tile 1 among the tiles checked.
        IntRect touching(248, 0, 300, 10);
        // The list may hold a null entry next to real rectangles.
        tiled.markDirty({nullptr, &touching});
        QVERIFY(!tiled.tiles()[0]->dirty());
        QVERIFY(tiled.tiles()[1]->dirty());
        QVERIFY(!tiled.tiles()[2]->dirty());
        QVERIFY(!tiled.tiles()[4]->dirty());
    }

    void copiesOnlyFromASourceOfTheAreaSize() {
        TiledTexture tiled(500, 300);
        IntRect all(0, 0, 500, 300);
        tiled.markDirty({&all});
        auto source = sourceTexture();
        // Width 400 differs from the 500 x 300 area, so no tile is copied and all stay dirty.
        tiled.updateTiles(view_.get(), source->texture(), nullptr, 400, 300);
        for (const TileTexture* tile : tiled.tiles()) {
            QVERIFY(tile->dirty());
            QVERIFY(!tile->copied());
        }
    }

    void tilesHoldTheirPartAndDrawBack() {
        TiledTexture tiled(kW, kH);
        auto source = sourceTexture();
        IntRect all(0, 0, kW, kH);
        tiled.markDirty({&all});
        // A full update clears every tile's dirty flag and marks every tile copied.
        tiled.updateTiles(view_.get(), source->texture(), nullptr, kW, kH);
        for (const TileTexture* tile : tiled.tiles()) {
            QVERIFY(!tile->dirty());
            QVERIFY(tile->copied());
            const IntRect& r = tile->sourceRect();
            const QVector<uchar> pixels =
                gl_.readTexture(tile->texture()->texture(), 0, 0, r.width(), r.height());
            // Tile row k is source GL row (H - bottom) + k.
            for (int k = 0; k < r.height(); ++k) {
                for (int x = 0; x < r.width(); ++x) {
                    const uchar* p = pixels.constData() + 4 * (k * r.width() + x);
                    // For example, the tile (0, 248, 248, 300) has bottom 300, so its row 0 is
                    // source GL row 0. The canvas's lowest rows come first in GL.
                    QVERIFY2(sameTexel(p, texel(r.left + x, kH - r.bottom + k)),
                             qPrintable(QString("tile at %1,%2: texel %3,%4")
                                            .arg(r.left)
                                            .arg(r.top)
                                            .arg(x)
                                            .arg(k)));
                }
            }
        }
        // Drawn 1:1 the tiles give the canvas back; mirrored, reflected.
        for (const bool mirrored : {false, true}) {
            const QVector<uchar> frame = drawn(tiled, mirrored, 1.0f);
            // Every seventh row keeps the check short while still crossing both tile rows.
            for (int row = 0; row < kH; row += 7) {
                for (int x = 0; x < kW; ++x) {
                    const uchar* p = frame.constData() + 4 * (row * kW + x);
                    // Mirroring flips x only, so frame column x shows source column kW - 1 - x.
                    // For example, column 0 shows 499.
                    const int from = mirrored ? kW - 1 - x : x;
                    QVERIFY2(sameTexel(p, texel(from, row)),
                             qPrintable(QString("frame %1,%2").arg(x).arg(row)));
                }
            }
        }
    }

    void neverCopiedTilesAreSkipped() {
        TiledTexture tiled(kW, kH);
        // Drawing a TiledTexture that was never updated leaves tile 0 uncopied.
        drawn(tiled, false, 0.49f);
        QVERIFY(!tiled.tiles()[0]->copied());
        BlitProgram* program = ProgramCache::instance()->blitProgram();
        // The tile's own draw() is called with a bound blit program. It must return false when
        // nothing was copied into the tile.
        program->bind(nullptr);
        QVERIFY(!tiled.tiles()[0]->draw(view_.get(), program, false, false, 0.49f));
        program->release();
        auto source = sourceTexture();
        IntRect all(0, 0, kW, kH);
        tiled.markDirty({&all});
        tiled.updateTiles(view_.get(), source->texture(), nullptr, kW, kH);
        const GLuint first = tiled.tiles()[0]->texture()->texture();
        // At exactly half scale and just below it, drawing keeps tile 0 copied and its filters at
        // nearest.
        for (const float scale : {0.5f, 0.49f}) {
            drawn(tiled, false, scale);
            QVERIFY(tiled.tiles()[0]->copied());
            QCOMPARE(textureParameter(first, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
            QCOMPARE(textureParameter(first, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
        }
    }

    // Below half scale the tiles once drew from mipmaps built at every
    // change (glGenerateMipmap, minified with GL_LINEAR_MIPMAP_NEAREST); the
    // draw's own reduction reads level 0 only, so the picture is the same
    // without them, byte for byte.
    void lowZoomPixelsAsWithMipmaps_data() {
        QTest::addColumn<float>("scale");
        QTest::addColumn<bool>("mirrored");
        QTest::newRow("just below half") << 0.49f << false;
        QTest::newRow("a fitted 4000 x 4000 canvas") << 0.2375f << false;
        QTest::newRow("far out, mirrored") << 0.07f << true;
    }
    void lowZoomPixelsAsWithMipmaps() {
        QFETCH(float, scale);
        QFETCH(bool, mirrored);
        QOpenGLFunctions* f = gl_.gl();
        TiledTexture tiled(kW, kH);
        auto source = sourceTexture();
        IntRect all(0, 0, kW, kH);
        tiled.markDirty({&all});
        tiled.updateTiles(view_.get(), source->texture(), nullptr, kW, kH);
        // The current draw, taken before any mipmap exists on the tile textures.
        const QVector<uchar> now = drawn(tiled, mirrored, scale);

        // The same draw with every tile given its mipmaps, as it was.
        for (const TileTexture* tile : tiled.tiles()) {
            f->glBindTexture(GL_TEXTURE_2D, tile->texture()->texture());
            // Each data row makes its own TiledTexture, so these settings do not reach other rows.
            f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
            f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
            f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 5);
            f->glGenerateMipmap(GL_TEXTURE_2D);
        }
        f->glBindTexture(GL_TEXTURE_2D, 0);
        const QVector<uchar> mipmapped = drawn(tiled, mirrored, scale);
        int differing = 0;
        // Counts every differing byte over the whole frame, both reads being kW x kH in the same
        // layout.
        for (int i = 0; i < now.size(); ++i) {
            differing += now[i] != mipmapped[i] ? 1 : 0;
        }
        QCOMPARE(differing, 0);
        // Something was drawn: the picture is not the empty target.
        QVERIFY(std::any_of(now.cbegin(), now.cend(), [](uchar c) { return c != 0; }));
    }

    // A stroke step redraws the screen inside a scissor box: tiles outside it
    // are not drawn (they would change no pixel) and the box shows the same
    // pixels as an unscissored draw.
    void scissoredDrawSkipsTilesOutsideTheBox_data() {
        QTest::addColumn<bool>("mirrored");
        QTest::addColumn<int>("shownTile");
        // GL rows 0 to 52 are canvas rows 248 to 300, the second tile row.
        QTest::newRow("plain") << false << 3;
        QTest::newRow("mirrored") << true << 4;  // canvas x 470 to 490
    }
    void scissoredDrawSkipsTilesOutsideTheBox() {
        QFETCH(bool, mirrored);
        QFETCH(int, shownTile);
        TiledTexture tiled(kW, kH);
        auto source = sourceTexture();
        IntRect all(0, 0, kW, kH);
        tiled.markDirty({&all});
        tiled.updateTiles(view_.get(), source->texture(), nullptr, kW, kH);
        // A 20 x 20 box at (10, 10) in GL window coordinates.
        const GLint box[4] = {10, 10, 20, 20};
        const QVector<uchar> boxed = drawn(tiled, mirrored, 0.49f, box);
        // Only one tile meets the box. shownTiles() lists what the last draw drew.
        QCOMPARE(tiled.shownTiles().size(), 1);
        QCOMPARE(tiled.shownTiles().first(), tiled.tiles()[shownTile]);
        // The same draw without a scissor, used as the reference for the pixels inside the box.
        const QVector<uchar> whole = drawn(tiled, mirrored, 0.49f);
        for (int row = box[1]; row < box[1] + box[3]; ++row) {
            for (int x = box[0]; x < box[0] + box[2]; ++x) {
                // Byte offset of pixel (x, row) in the RGBA frame, which is read in GL rows.
                const int at = 4 * (row * kW + x);
                QVERIFY2(std::equal(boxed.constData() + at, boxed.constData() + at + 4,
                                    whole.constData() + at),
                         qPrintable(QString("pixel %1,%2").arg(x).arg(row)));
            }
        }
    }

    void resizeReusesFullTiles() {
        // 600 = 248 + 248 + 104, so there are 3 x 3 tiles, with the full ones at indices 0, 1, 3
        // and 4.
        TiledTexture tiled(600, 600);
        QCOMPARE(tiled.tiles().size(), 9);
        QSet<GLuint> full;
        for (int i : {0, 1, 3, 4}) {
            full.insert(tiled.tiles()[i]->texture()->texture());
        }
        const GLuint corner = tiled.tiles()[8]->texture()->texture();
        // Resizing to the same size keeps even the partial corner tile's texture.
        tiled.resize(600, 600);
        QCOMPARE(tiled.tiles()[8]->texture()->texture(), corner);
        // 500 still needs three columns and three rows, the last 4 wide, so the count stays 9 and
        // the full tiles keep their textures.
        tiled.resize(500, 500);
        QCOMPARE(tiled.tiles().size(), 9);
        QSet<GLuint> reused;
        for (int i : {0, 1, 3, 4}) {
            reused.insert(tiled.tiles()[i]->texture()->texture());
            QCOMPARE(tiled.tiles()[i]->width(), 248);
        }
        QCOMPARE(reused, full);
        // No tile is left over in the spare list after this resize.
        QVERIFY(tiled.spareTiles().isEmpty());
        // The corner tile now covers only 496..500 on each axis.
        QCOMPARE(tiled.tiles()[8]->sourceRect(), IntRect(496, 496, 500, 500));
        QCOMPARE(tiled.width(), 500);
    }
};

QTEST_MAIN(TestTiledTexture)
#include "tst_tiled_texture.moc"
