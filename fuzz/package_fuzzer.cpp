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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Scratch& s = scratch();
    const QString doc = s.root + QStringLiteral("/doc.zov");
    const QString extraction = s.root + QStringLiteral("/extract");
    {
        QFile f(doc);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            return 0;
        }
        f.write(reinterpret_cast<const char*>(data), qint64(size));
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
