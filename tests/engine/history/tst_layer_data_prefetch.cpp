#include <lz4.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <cstring>
#include <vector>

#include "engine/history/layer_data_prefetch.h"

namespace {

QByteArray be32(qint32 v) {
    QByteArray b(4, '\0');
    b[0] = char(quint32(v) >> 24);
    b[1] = char(quint32(v) >> 16);
    b[2] = char(quint32(v) >> 8);
    b[3] = char(quint32(v));
    return b;
}

// Bytes that depend on the band and its position, so a band read into the
// wrong layer or place shows.
QByteArray pattern(int w, int h, int seed) {
    QByteArray px(w * h * 4, Qt::Uninitialized);
    for (int i = 0; i < px.size(); ++i) {
        px[i] = char((i / 4 % 97) * 3 + seed * 7 + (i % 4 == 3 ? 200 : 0));
    }
    return px;
}

QByteArray header(qint32 w, qint32 h, const char* tag = "zov") {
    QByteArray b(tag);
    b += be32(2) + be32(w) + be32(h) + QByteArray(1, '\1');
    b += QByteArray(100 - b.size(), '\0');
    return b;
}

QByteArray lz4(const QByteArray& raw) {
    QByteArray out(LZ4_compressBound(raw.size()), '\0');
    out.resize(LZ4_compress_default(raw.constData(), out.data(), raw.size(), out.size()));
    return out;
}

QByteArray block(const QByteArray& raw, qint32 x, qint32 y, qint32 w, qint32 h) {
    const QByteArray packed = lz4(raw);
    return be32(raw.size()) + be32(packed.size()) + be32(x) + be32(y) + be32(w) + be32(h) + packed;
}

struct Band {
    int x, y, w, h;
    QByteArray pixels;
};

bool writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

}  // namespace

// The kinds of file a layer may have, each with the bands a reader must give.
struct Case {
    QString name;
    QByteArray bytes;  // empty: no file
    std::vector<Band> expected;
    bool header = true;
    bool tagged = true;
    bool sizeMatches = true;
};

class TstLayerDataPrefetch : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    static constexpr int kW = 64;
    static constexpr int kH = 48;

    // A file of three bands of the layer, numbered by `seed`.
    Case goodFile(int seed) {
        Case c;
        c.name = QStringLiteral("good%1").arg(seed);
        c.bytes = header(kW, kH);
        const Band bands[] = {{0, 0, kW, 16, pattern(kW, 16, seed)},
                              {0, 16, kW, 16, pattern(kW, 16, seed + 1)},
                              {8, 32, 40, 16, pattern(40, 16, seed + 2)}};
        for (const Band& b : bands) {
            c.bytes += block(b.pixels, b.x, b.y, b.w, b.h);
            c.expected.push_back(b);
        }
        return c;
    }

    std::vector<Case> cases() {
        std::vector<Case> all;
        for (int i = 0; i < 9; ++i) {
            all.push_back(goodFile(i));
        }
        // Reading stops at a damaged block; what came before it stays.
        Case damaged = goodFile(40);
        damaged.name = "damaged";
        damaged.bytes.chop(5);
        damaged.expected.pop_back();
        all.push_back(damaged);
        // A block outside the layer ends the reading too.
        Case outside = goodFile(50);
        outside.name = "outside";
        outside.bytes.insert(100 + 24 + lz4(outside.expected[0].pixels).size(),
                             block(pattern(kW, 16, 1), 0, kH - 8, kW, 16));
        outside.expected.resize(1);
        all.push_back(outside);
        Case otherSize = goodFile(60);
        otherSize.name = "other size";
        otherSize.bytes.replace(0, 100, header(kW, kH + 1));
        otherSize.expected.clear();
        otherSize.sizeMatches = false;
        all.push_back(otherSize);
        Case untagged;
        untagged.name = "untagged";
        untagged.bytes = QByteArray(kW * kH * 4, '\x11');
        untagged.tagged = false;
        untagged.sizeMatches = false;
        all.push_back(untagged);
        Case missing;
        missing.name = "missing";
        missing.header = false;
        missing.tagged = false;
        missing.sizeMatches = false;
        all.push_back(missing);
        return all;
    }

    QVector<LayerDataPrefetch::Request> write(const std::vector<Case>& all) {
        QVector<LayerDataPrefetch::Request> requests;
        for (const Case& c : all) {
            const QString path = dir_.filePath(c.name);
            if (!c.bytes.isEmpty()) {
                writeAll(path, c.bytes);
            }
            requests.append({path, kW, kH});
        }
        return requests;
    }

    static void check(const Case& c, const DecodedLayerData& d) {
        QCOMPARE(bool(d.header), c.header);
        QCOMPARE(d.tagged, c.tagged);
        if (c.header) {
            QCOMPARE(d.sizeMatches, c.sizeMatches);
        }
        QCOMPARE(int(d.blocks.size()), int(c.expected.size()));
        for (size_t i = 0; i < c.expected.size(); ++i) {
            const Band& e = c.expected[i];
            const LayerDataBlock& b = *d.blocks[i];
            QCOMPARE(QList<int>({b.x, b.y, b.width, b.height, b.rawSize}),
                     QList<int>({e.x, e.y, e.w, e.h, int(e.pixels.size())}));
            QCOMPARE(QByteArray(b.pixels.get(), b.rawSize), e.pixels);
        }
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(dir_.isValid()); }

    // Every file gives, through the workers, exactly what reading it alone
    // gives, whatever the number of layers read ahead.
    // Uploaded blocks given back (as loading does) lend their buffers to
    // later layers, which must still read exactly their own bytes: each given
    // back is scribbled over first.
    void inOrder_data() {
        QTest::addColumn<int>("ahead");
        QTest::addColumn<bool>("giveBack");
        QTest::newRow("one ahead") << 1 << false;
        QTest::newRow("three ahead") << 3 << false;
        QTest::newRow("processor threads") << 0 << false;
        QTest::newRow("more than the layers") << 64 << false;
        QTest::newRow("one ahead, blocks given back") << 1 << true;
        QTest::newRow("three ahead, blocks given back") << 3 << true;
        QTest::newRow("processor threads, blocks given back") << 0 << true;
    }
    void inOrder() {
        QFETCH(int, ahead);
        QFETCH(bool, giveBack);
        const std::vector<Case> all = cases();
        const QVector<LayerDataPrefetch::Request> requests = write(all);
        LayerDataPrefetch prefetch(requests, ahead);
        for (int i = 0; i < int(all.size()); ++i) {
            DecodedLayerData decoded = prefetch.take(i);
            check(all[size_t(i)], decoded);
            if (QTest::currentTestFailed()) {
                qWarning() << "layer" << all[size_t(i)].name;
                return;
            }
            if (giveBack) {
                for (std::unique_ptr<LayerDataBlock>& block : decoded.blocks) {
                    std::memset(block->pixels.get(), 0x5A, size_t(block->capacity));
                    prefetch.giveBack(std::move(block));
                }
            }
        }
    }

    // Whether the blocks write every pixel of the layer (then its texture is
    // made without clearing): only bands of whole rows that leave no row
    // out do.
    void blocksCoverLayer_data() {
        QTest::addColumn<QList<QRect>>("blocks");  // x, y, width, height
        QTest::addColumn<bool>("covers");
        QTest::newRow("one band") << QList<QRect>{{0, 0, kW, kH}} << true;
        QTest::newRow("bands, any order") << QList<QRect>{{0, 30, kW, 18}, {0, 0, kW, 30}} << true;
        QTest::newRow("overlapping bands") << QList<QRect>{{0, 0, kW, 30}, {0, 20, kW, 28}} << true;
        QTest::newRow("a row left out") << QList<QRect>{{0, 0, kW, 30}, {0, 31, kW, 17}} << false;
        QTest::newRow("the top row left out") << QList<QRect>{{0, 0, kW, kH - 1}} << false;
        QTest::newRow("narrower than the layer") << QList<QRect>{{0, 0, kW - 1, kH}} << false;
        QTest::newRow("off the left edge") << QList<QRect>{{1, 0, kW - 1, kH}} << false;
        QTest::newRow("a rectangle inside")
            << QList<QRect>{{0, 0, kW, 24}, {8, 24, 40, 24}} << false;
        QTest::newRow("no blocks") << QList<QRect>{} << false;
    }
    void blocksCoverLayer() {
        QFETCH(QList<QRect>, blocks);
        QFETCH(bool, covers);
        DecodedLayerData layer;
        for (const QRect& r : blocks) {
            auto block = std::make_unique<LayerDataBlock>();
            block->x = r.x();
            block->y = r.y();
            block->width = r.width();
            block->height = r.height();
            block->rawSize = r.width() * r.height() * 4;
            layer.blocks.push_back(std::move(block));
        }
        QCOMPARE(::blocksCoverLayer(layer, kW, kH), covers);
    }

    // Taken out of order or twice, a layer is read on the calling thread and
    // the rest still come.
    void outOfOrder() {
        const std::vector<Case> all = cases();
        const QVector<LayerDataPrefetch::Request> requests = write(all);
        LayerDataPrefetch prefetch(requests, 2);
        check(all[5], prefetch.take(5));
        check(all[0], prefetch.take(0));
        check(all[0], prefetch.take(0));
        for (int i = 1; i < int(all.size()); ++i) {
            check(all[size_t(i)], prefetch.take(i));
        }
    }

    // Left before everything was taken, the workers stop and nothing leaks
    // or hangs.
    void leftEarly() {
        const std::vector<Case> all = cases();
        const QVector<LayerDataPrefetch::Request> requests = write(all);
        {
            LayerDataPrefetch prefetch(requests, 2);
            check(all[0], prefetch.take(0));
        }
        LayerDataPrefetch none({});
        QCOMPARE(none.size(), 0);
        QVERIFY(!none.take(0).header);
    }
};

QTEST_GUILESS_MAIN(TstLayerDataPrefetch)
#include "tst_layer_data_prefetch.moc"
