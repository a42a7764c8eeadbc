// The ".zov" reader (both forms) on arbitrary files: whatever the bytes, the
// import ends cleanly, writes only inside the draft folder it was given, and
// leaves no extraction folder behind.
#include <cstdint>
#include <cstdlib>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "engine/history/document_draft_matcher.h"
#include "engine/history/draft_data.h"
#include "engine/history/draft_package.h"
#include "engine/history/package_header.h"
#include "foundation/file_utils.h"

namespace {

struct Scratch : DocumentDraftMatcher {
    QTemporaryDir dir;
    QString root = dir.path();
    QString dataFolder = root + QStringLiteral("/draft");
    Scratch() {
        // Settings and drafts stay inside the scratch folder.
        qputenv("XDG_DATA_HOME", QFile::encodeName(root + QStringLiteral("/home")));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(root + QStringLiteral("/home")));
        QDir().mkpath(root + QStringLiteral("/home"));
        DocumentDraftMatcher::install(this);
    }
    QString matchDraftForFile(const QString&, const QString&) override { return dataFolder; }
};

Scratch& scratch() {
    static Scratch s;
    return s;
}

}  // namespace

// Inputs that begin with "IDX" are framed as a package with a correct header:
// two bytes give the length of the member area, the rest after it is the
// index record. This lets the fuzzer reach the index and member checks
// instead of spending its time on the header sizes.
QByteArray framed(const uint8_t* data, size_t size) {
    const QByteArray in(reinterpret_cast<const char*>(data), int(size));
    if (size < 5 || !in.startsWith("IDX")) {
        return in;
    }
    const int members = qMin(int(size) - 5, (uchar(in[3]) << 8) | uchar(in[4]));
    const QByteArray memberBytes = in.mid(5, members);
    const QByteArray index = in.mid(5 + members);
    PackageHeader h;
    h.indexOffset = PackageHeader::kSize + memberBytes.size();
    h.indexLength = index.size();
    h.fileSize = h.indexOffset + h.indexLength;
    return h.toBytes() + memberBytes + index;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Scratch& s = scratch();
    const QByteArray bytes = framed(data, size);
    const QString doc = s.root + QStringLiteral("/doc.zov");
    const QString extraction = s.root + QStringLiteral("/extract");
    {
        QFile f(doc);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            return 0;
        }
        f.write(bytes);
    }
    QString error;
    auto drafts = importPackageSimple(doc, extraction, error);
    if (drafts.size() > 1 || QFileInfo::exists(extraction)) {
        std::abort();
    }
    // Nothing beside the document, the draft folder and the settings home.
    const QStringList names = QDir(s.root).entryList(QDir::AllEntries | QDir::Hidden |
                                                     QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        if (name != QLatin1String("doc.zov") && name != QLatin1String("draft") &&
            name != QLatin1String("home")) {
            std::abort();
        }
    }
    if (drafts.empty() && QFileInfo::exists(s.dataFolder)) {
        std::abort();  // a refused document wrote something
    }
    removePath(s.dataFolder);
    return 0;
}
