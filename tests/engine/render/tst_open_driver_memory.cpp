#include <QFile>
#include <QtTest>
#include <cstdlib>
#include <cstring>

#include "engine/render/driver_memory.h"

namespace {

// The flags the kernel keeps for the mapping that holds `address` ("hg":
// marked for transparent huge pages); empty when none is found.
QByteArray mappingFlags(const void* address) {
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly)) {
        return QByteArray();
    }
    const quintptr a = quintptr(address);
    bool inside = false;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        // A mapping starts with its range "from-to perms …"; its fields
        // ("Size:", …, "VmFlags:") follow.
        const QByteArray first = line.left(line.indexOf(' '));
        const int dash = first.indexOf('-');
        if (dash > 0 && !first.contains(':')) {
            bool ok1 = false, ok2 = false;
            const quintptr from = quintptr(first.left(dash).toULongLong(&ok1, 16));
            const quintptr to = quintptr(first.mid(dash + 1).toULongLong(&ok2, 16));
            inside = ok1 && ok2 && a >= from && a < to;
        } else if (inside && line.startsWith("VmFlags:")) {
            return line.mid(8).trimmed();
        }
    }
    return QByteArray();
}

}  // namespace

// Large aligned allocations (how the OpenGL driver asks for texture
// storage) are marked for huge pages once the advice is on, and only then;
// they stay ordinary memory to use and free.
class TstOpenDriverMemory : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
#if !ZOV_DRIVER_MEMORY_ADVICE
        QSKIP("huge-page advice is for Linux builds without a sanitizer");
#endif
        if (!QFile::exists(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"))) {
            QSKIP("this kernel has no transparent huge pages");
        }
    }

    void largeAlignedAllocations_data() {
        QTest::addColumn<bool>("advise");
        QTest::addColumn<int>("megabytes");
        QTest::addColumn<bool>("marked");
        QTest::newRow("a layer's texture, advice on") << true << 64 << true;
        QTest::newRow("the smallest advised size") << true << 8 << true;
        QTest::newRow("advice off") << false << 64 << false;
        QTest::newRow("small, advice on") << true << 1 << false;
    }
    void largeAlignedAllocations() {
        QFETCH(bool, advise);
        QFETCH(int, megabytes);
        QFETCH(bool, marked);
        driver_memory::adviseHugePages(advise);
        QCOMPARE(driver_memory::advisingHugePages(), advise);
        const size_t size = size_t(megabytes) << 20;
        void* p = nullptr;
        QCOMPARE(posix_memalign(&p, 64, size), 0);
        QVERIFY(p);
        QCOMPARE(quintptr(p) % 64, quintptr(0));
        std::memset(p, 0x33, size);
        QCOMPARE(static_cast<unsigned char*>(p)[size - 1], static_cast<unsigned char>(0x33));
        // A whole 2 MiB page inside the allocation.
        constexpr quintptr kHuge = quintptr(2) << 20;
        const void* inner = reinterpret_cast<const void*>((quintptr(p) + kHuge - 1) & ~(kHuge - 1));
        const QByteArray flags = mappingFlags(megabytes >= 8 ? inner : p);
        QVERIFY2(!flags.isEmpty(), "no mapping found for the allocation");
        QCOMPARE(flags.split(' ').contains("hg"), marked);
        std::free(p);
        driver_memory::adviseHugePages(false);
    }
};

QTEST_GUILESS_MAIN(TstOpenDriverMemory)
#include "tst_open_driver_memory.moc"
