#include <lz4.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>
#include <climits>
#include <cstring>

#include "engine/history/layer_data_bands.h"
#include "engine/history/layer_data_file.h"

Q_DECLARE_METATYPE(IntRect)
Q_DECLARE_METATYPE(LayerDataBand)

namespace {

QByteArray be32(qint32 v) {
    QByteArray b(4, '\0');
    b[0] = char(quint32(v) >> 24);
    b[1] = char(quint32(v) >> 16);
    b[2] = char(quint32(v) >> 8);
    b[3] = char(quint32(v));
    return b;
}

// A band of w × h pixels whose bytes depend on their position, so a band read
// back in the wrong place or order shows.
QByteArray pattern(int w, int h, int seed) {
    QByteArray px(w * h * 4, Qt::Uninitialized);
    for (int i = 0; i < px.size(); ++i) {
        px[i] = char((i / 4 % 97) * 3 + seed + (i % 4 == 3 ? 200 : 0));
    }
    return px;
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray header(qint32 w, qint32 h) {
    QByteArray b("zov");
    b += be32(2) + be32(w) + be32(h) + QByteArray(1, '\1');
    b += QByteArray(100 - b.size(), '\0');
    return b;
}

// One block as the writer lays it out, with any field forced.
QByteArray block(qint32 raw, const QByteArray& packed, qint32 x, qint32 y, qint32 w, qint32 h,
                 qint32 packedField = INT_MIN) {
    return be32(raw) + be32(packedField == INT_MIN ? packed.size() : packedField) + be32(x) +
           be32(y) + be32(w) + be32(h) + packed;
}

QByteArray lz4(const QByteArray& raw) {
    QByteArray out(LZ4_compressBound(raw.size()), '\0');
    const int n = LZ4_compress_default(raw.constData(), out.data(), raw.size(), out.size());
    out.resize(n);
    return out;
}

}  // namespace

class TstLayerDataFile : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

    QString path(const QString& name) { return dir_.filePath(name); }

private Q_SLOTS:
    void initTestCase() { QVERIFY(dir_.isValid()); }

    void headerBytes() {
        LayerDataFile f;
        LayerDataHeader h;
        h.tag = "not ours";  // the program's tag is written whatever this holds
        h.version = 2;
        h.width = 1000;
        h.height = 800;
        h.compressed = true;
        f.create(path("sub/folder/h"), h);  // missing folders are made
        QVERIFY(f.isOpen());
        QVERIFY(f.close());
        const QByteArray bytes = readAll(path("sub/folder/h"));
        QCOMPARE(bytes.size(), 100);
        QCOMPARE(bytes.left(3), QByteArray("zov"));
        QCOMPARE(bytes.mid(3, 13).toHex(' '), QByteArray("00 00 00 02 00 00 03 e8 00 00 03 20 01"));
        QCOMPARE(bytes.mid(16), QByteArray(84, '\0'));
    }

    void bands_data() {
        QTest::addColumn<IntRect>("rect");
        QTest::addColumn<int>("layerHeight");
        QTest::addColumn<QVector<LayerDataBand>>("expected");
        // 3000 × 6000 in a layer 8000 high: bottom = 7000, so y starts at 1000.
        QTest::newRow("3000x6000")
            << IntRect(10, 1000, 3010, 7000) << 8000
            << QVector<LayerDataBand>{
                   {10, 1000, 3000, 2500}, {10, 3500, 3000, 2500}, {10, 6000, 3000, 1000}};
        QTest::newRow("exactly one band")
            << IntRect(0, 0, 4, 2500) << 2500 << QVector<LayerDataBand>{{0, 0, 4, 2500}};
        QTest::newRow("one row at the top")
            << IntRect(5, 0, 6, 1) << 100 << QVector<LayerDataBand>{{5, 99, 1, 1}};
        QTest::newRow("empty") << IntRect(5, 5, 5, 9) << 100 << QVector<LayerDataBand>{};
        QTest::newRow("below the layer")
            << IntRect(0, 50, 4, 101) << 100 << QVector<LayerDataBand>{};
    }
    void bands() {
        QFETCH(IntRect, rect);
        QFETCH(int, layerHeight);
        QFETCH(QVector<LayerDataBand>, expected);
        QCOMPARE(layerDataBands(rect, layerHeight), expected);
    }

    // Every band comes back with its place and its exact bytes.
    void roundTrip() {
        const int W = 300, H = 5200;
        const IntRect rect(7, 3, 57, 5103);
        LayerDataFile f;
        f.create(path("rt"), {QString(), 2, W, H, true});
        QList<QByteArray> written;
        const QVector<LayerDataBand> bands = layerDataBands(rect, H);
        QCOMPARE(bands.size(), 3);
        for (const LayerDataBand& b : bands) {
            written << pattern(b.width, b.height, written.size());
            f.writeBlock(written.last().constData(), written.last().size(), b.x, b.y, b.width,
                         b.height);
        }
        QVERIFY(f.close());

        LayerDataFile r;
        std::unique_ptr<LayerDataHeader> h = r.open(path("rt"));
        QVERIFY(h);
        QCOMPARE(h->tag, QStringLiteral("zov"));
        QCOMPARE(h->version, 2);
        QCOMPARE(h->width, W);
        QCOMPARE(h->height, H);
        QVERIFY(h->compressed);
        const char* previous = nullptr;
        for (int i = 0; i < bands.size(); ++i) {
            std::unique_ptr<LayerDataBlock> b = r.readBlock();
            QVERIFY(b);
            QCOMPARE(b->x, bands[i].x);
            QCOMPARE(b->y, bands[i].y);
            QCOMPARE(b->width, bands[i].width);
            QCOMPARE(b->height, bands[i].height);
            QCOMPARE(QByteArray(b->pixels.get(), b->rawSize), written[i]);
            // Handed back, the buffer serves the next band that fits.
            QVERIFY(!previous || b->pixels.get() == previous);
            previous = b->pixels.get();
            r.recycle(std::move(b));
        }
        QVERIFY(!r.readBlock());
        r.close();
        QVERIFY(!r.isOpen());
    }

    // A layer read in bands of two sizes, all handed back, lends every band
    // of the next layer a buffer (none is fresh memory: a fresh one is just
    // the band's size, a lent one keeps the size it had), each band still
    // read exactly, whatever the lent buffers held.
    void handedBackBuffersServeEveryBand() {
        const int W = 40;
        const int heights[] = {3100, 2900};  // bands of 2500 and 600, then 2500 and 400 rows
        for (int file = 0; file < 2; ++file) {
            const int H = heights[file];
            LayerDataFile f;
            f.create(path(QStringLiteral("lend%1").arg(file)), {QString(), 2, W, H, true});
            for (const LayerDataBand& b : layerDataBands(IntRect(0, 0, W, H), H)) {
                const QByteArray px = pattern(b.width, b.height, file * 10 + b.y);
                f.writeBlock(px.constData(), px.size(), b.x, b.y, b.width, b.height);
            }
            QVERIFY(f.close());
        }
        LayerDataFile r;
        QList<qint64> lent;
        for (int file = 0; file < 2; ++file) {
            const int H = heights[file];
            QVERIFY(r.open(path(QStringLiteral("lend%1").arg(file))));
            std::vector<std::unique_ptr<LayerDataBlock>> read;
            QList<qint64> capacities;
            for (const LayerDataBand& b : layerDataBands(IntRect(0, 0, W, H), H)) {
                std::unique_ptr<LayerDataBlock> block = r.readBlock();
                QVERIFY(block);
                QCOMPARE(QByteArray(block->pixels.get(), block->rawSize),
                         pattern(b.width, b.height, file * 10 + b.y));
                capacities << block->capacity;
                read.push_back(std::move(block));
            }
            QVERIFY(!r.readBlock());
            if (file == 1) {
                QCOMPARE(capacities, lent);
            }
            for (std::unique_ptr<LayerDataBlock>& block : read) {
                lent << block->capacity;
                std::memset(block->pixels.get(), 0x5A, size_t(block->capacity));
                r.recycle(std::move(block));
            }
        }
    }

    // The tail rules: more than 24 bytes must remain, and the packed bytes
    // must fit in what remains.
    void truncatedTails() {
        const QByteArray raw = pattern(4, 2, 1);
        const QByteArray packed = lz4(raw);
        const QByteArray good = block(raw.size(), packed, 0, 0, 4, 2);

        QVERIFY(writeAll(path("t124"), header(4, 2) + block(raw.size(), QByteArray(), 0, 0, 4, 2)));
        QCOMPARE(QFileInfo(path("t124")).size(), 124);
        LayerDataFile f;
        QVERIFY(f.open(path("t124")));
        QVERIFY(!f.readBlock());

        // Packed size = remaining - 24: read.
        QVERIFY(writeAll(path("fits"), header(4, 2) + good));
        QVERIFY(f.open(path("fits")));
        QVERIFY(f.readBlock());
        // One byte more than the file holds: stop.
        QVERIFY(writeAll(path("over"),
                         header(4, 2) + block(raw.size(), packed, 0, 0, 4, 2, packed.size() + 1)));
        QVERIFY(f.open(path("over")));
        QVERIFY(!f.readBlock());
        f.close();
    }

    void wrongTagAndMissing() {
        QVERIFY(writeAll(path("png"), QByteArray("\x89PNG\r\n", 6) + QByteArray(200, 'x')));
        LayerDataFile f;
        std::unique_ptr<LayerDataHeader> h = f.open(path("png"));
        QVERIFY(h);
        QCOMPARE(h->tag, QString::fromLocal8Bit("\x89PN"));
        QCOMPARE(h->version, 0);
        QCOMPARE(h->width, 0);
        QCOMPARE(h->height, 0);
        QVERIFY(!h->compressed);
        QVERIFY(!f.isOpen());
        QVERIFY(!f.readBlock());

        // The tag up to its first zero byte; a file too short for a header.
        QVERIFY(writeAll(path("short"), QByteArray("zo\0", 3)));
        h = f.open(path("short"));
        QVERIFY(h);
        QCOMPARE(h->tag, QStringLiteral("zo"));
        QVERIFY(writeAll(path("short2"), header(4, 2).left(50)));
        h = f.open(path("short2"));
        QVERIFY(h);
        QCOMPARE(h->width, 0);
        QVERIFY(!f.isOpen());

        QVERIFY(!f.open(path("nothing here")));
        QVERIFY(!f.open(dir_.path()));
    }

    // Blocks are checked before use; the first bad one ends the reading even
    // when good blocks follow.
    void hostileBlocks_data() {
        QTest::addColumn<QByteArray>("bad");
        const QByteArray raw = pattern(4, 2, 3);
        const QByteArray packed = lz4(raw);
        const int n = raw.size();
        QTest::newRow("negative raw size") << block(-n, packed, 0, 0, 4, 2);
        QTest::newRow("zero raw size") << block(0, packed, 0, 0, 4, 2);
        QTest::newRow("negative packed size") << block(n, packed, 0, 0, 4, 2, -5);
        QTest::newRow("negative x") << block(n, packed, -1, 0, 4, 2);
        QTest::newRow("negative y") << block(n, packed, 0, -1, 4, 2);
        QTest::newRow("zero width") << block(n, packed, 0, 0, 0, 2);
        QTest::newRow("right of the layer") << block(n, packed, 5, 0, 4, 2);
        QTest::newRow("above the layer") << block(n, packed, 0, 7, 4, 2);
        QTest::newRow("x + width wraps") << block(n, packed, 0x7ffffffe, 0, 4, 2);
        QTest::newRow("raw size not w*h*4") << block(n, packed, 0, 0, 2, 2);
        QTest::newRow("w*h*4 wraps to raw size")
            << block(n, packed, 0, 0, 4, 2 + 0x40000000 / 4 * 2);
        QTest::newRow("garbage lz4") << block(n, QByteArray(packed.size(), '\xff'), 0, 0, 4, 2);
        // Valid LZ4 data that holds fewer bytes than announced.
        const QByteArray small = lz4(pattern(4, 1, 3));
        QTest::newRow("decompresses short") << block(n, small, 0, 0, 4, 2);
    }
    void hostileBlocks() {
        QFETCH(QByteArray, bad);
        const QByteArray raw = pattern(4, 2, 3);
        const QByteArray good = block(raw.size(), lz4(raw), 0, 0, 4, 2);
        // A layer 8 × 8: good block, bad block, good block.
        QVERIFY(writeAll(path("hostile"), header(8, 8) + good + bad + good));
        LayerDataFile f;
        QVERIFY(f.open(path("hostile")));
        std::unique_ptr<LayerDataBlock> first = f.readBlock();
        QVERIFY(first);
        QCOMPARE(QByteArray(first->pixels.get(), first->rawSize), raw);
        QVERIFY(!f.readBlock());
        QVERIFY(!f.readBlock());
    }

    // Sizes whose product leaves 64 bits in a layer as large as a header allows.
    void hugeBandSizes() {
        const QByteArray raw = pattern(4, 2, 3);
        QVERIFY(writeAll(path("huge"), header(INT_MAX, INT_MAX) + block(raw.size(), lz4(raw), 0, 0,
                                                                        0x7ffffff0, 0x7ffffff0)));
        LayerDataFile f;
        QVERIFY(f.open(path("huge")));
        QVERIFY(!f.readBlock());
    }

    // LZ4 turns a packed byte into at most 255: a block that announces more
    // than its packed size can hold, and is sound in every other field, is
    // refused before memory is reserved for it, or a small hostile file
    // could make the open ask for up to 2 GB. A buffer reserved for a
    // refused block would stay with the reader for its next block, so a good
    // block read next must come in a buffer of its own size.
    void expansionPastLz4Bound_data() {
        QTest::addColumn<int>("width");  // of the layer; the block covers it
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("packed");
        // 1867 × 35 × 4 = 261380 = 1021 × 255 + 1024 + 1 (the bound allows
        // 1024 bytes on top of the ratio for the block's own overhead).
        QTest::newRow("one byte past the bound") << 1867 << 35 << 1021;
        QTest::newRow("16 bytes for 64 MB") << 4096 << 4096 << 16;
    }
    void expansionPastLz4Bound() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, packed);
        // What the packed bytes hold does not matter: no LZ4 data that short
        // decompresses to the raw size.
        QVERIFY(writeAll(
            path("expansion"),
            header(width, height) +
                block(width * height * 4, QByteArray(packed, '\x1f'), 0, 0, width, height)));
        const QByteArray raw = pattern(4, 2, 5);
        QVERIFY(writeAll(path("after expansion"),
                         header(8, 8) + block(raw.size(), lz4(raw), 0, 0, 4, 2)));
        LayerDataFile f;
        QVERIFY(f.open(path("expansion")));
        QVERIFY(!f.readBlock());
        QVERIFY(f.open(path("after expansion")));
        std::unique_ptr<LayerDataBlock> good = f.readBlock();
        QVERIFY(good);
        QCOMPARE(QByteArray(good->pixels.get(), good->rawSize), raw);
        QCOMPARE(good->capacity, qint64(raw.size()));
    }

    // A write that goes wrong keeps the file that was there.
    void failedWriteKeepsOldFile() {
        const QByteArray raw = pattern(4, 2, 9);
        LayerDataFile f;
        f.create(path("keep"), {QString(), 2, 8, 8, true});
        f.writeBlock(raw.constData(), raw.size(), 0, 0, 4, 2);
        QVERIFY(f.close());
        const QByteArray before = readAll(path("keep"));

        f.create(path("keep"), {QString(), 2, 8, 8, true});
        f.writeBlock(raw.constData(), raw.size(), 0, 0, 3, 2);  // size does not match
        QVERIFY(!f.close());
        QCOMPARE(readAll(path("keep")), before);
        QCOMPARE(QDir(dir_.path()).entryList(QDir::Hidden | QDir::Files).filter("keep").size(), 1);

        // A folder that cannot be made: closed, and close reports it.
        QVERIFY(writeAll(path("plainfile"), "x"));
        f.create(path("plainfile/sub/layer"), {QString(), 2, 8, 8, true});
        QVERIFY(!f.isOpen());
        f.writeBlock(raw.constData(), raw.size(), 0, 0, 4, 2);
        QVERIFY(!f.close());
    }

    // A save killed at any moment leaves the previous file or the new one,
    // whole: every band reads back.
    void killedWriteKeepsAFile() {
        const int W = 1000, H = 3000;
        const QVector<LayerDataBand> bands = layerDataBands(IntRect(0, 0, W, H), H);
        const QByteArray a = pattern(W, H, 1), b = pattern(W, H, 2);
        auto write = [&](const QByteArray& px) {
            LayerDataFile f;
            f.create(path("crash"), {QString(), 2, W, H, true});
            for (const LayerDataBand& band : bands) {
                f.writeBlock(px.constData() + qint64(band.y) * W * 4, band.width * band.height * 4,
                             band.x, band.y, band.width, band.height);
            }
            return f.close();
        };
        QVERIFY(write(a));
        for (int round = 0; round < 12; ++round) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                for (int i = 0;; ++i) {
                    write(i % 2 ? a : b);
                }
            }
            QTest::qSleep(5 + QRandomGenerator::global()->bounded(60));
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            LayerDataFile r;
            QVERIFY(r.open(path("crash")));
            QByteArray got;
            while (std::unique_ptr<LayerDataBlock> blk = r.readBlock()) {
                got += QByteArray(blk->pixels.get(), blk->rawSize);
            }
            QVERIFY(got == a || got == b);
        }
    }

    void pathFor() {
        const QString id = "6f1c2a4e-3b7d-4c1e-9a2b-0d5e6f7a8b9c";
        QCOMPARE(LayerDataFile::pathFor("/d/layers", id), "/d/layers/" + id);
        QVERIFY(LayerDataFile::pathFor("/d/layers", "../info").isEmpty());
        QVERIFY(LayerDataFile::pathFor("/d/layers", "a/b").isEmpty());
        QVERIFY(LayerDataFile::pathFor("/d/layers", QString()).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstLayerDataFile)
#include "tst_layer_data_file.moc"
