// zov-service: the online service of our own (app API and room server on one
// listener). Usage and the seed file are described in README.md.
#include "service/server/service.h"
#include "service/storage/seed_loader.h"
#include "service/storage/sqlite_storage.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <sys/stat.h>
#include <cstdio>
#include <cstring>
#include <string>

using namespace zov::service;

namespace {

// Printed to standard error both for --help, which then exits 0, and for any unknown or incomplete
// option, which then exits 2.
void usage() {
    std::fprintf(
        stderr,
        "usage: zov-service [--data DIR] [--listen HOST:PORT] [--cert FILE --key FILE]\n"
        "                   [--threads N] [--token-lifetime SECONDS] [--sts-lifetime SECONDS]\n"
        "                   [--history-archive N]\n"
        "                   [--room-lifetime SECONDS]\n"
        "       zov-service [--data DIR] --set-member PHONE VIPID\n"
        "  --data DIR        data folder (default: the user's data location + /zov-service)\n"
        "  --listen HOST:PORT  address to serve (default 127.0.0.1:8888; port 0 picks one)\n"
        "  --cert, --key     PEM certificate chain and key: serve https\n"
        "  --history-archive N  pack a room's paint into a history file every N chunks\n"
        "                    (default 1000; 0: keep all inline)\n"
        "  --set-member PHONE VIPID  make the account of PHONE a member (VIPID > 0, 3 yearly)\n"
        "                    or not (0), then end\n");
}

// Splits HOST:PORT and returns false on malformed text; host may already be overwritten when it
// fails. A bracketed host is taken whole, so "[::1]:8888" gives host "::1" and port 8888. An
// unbracketed one splits at its last colon, so "localhost:0" gives port 0.
bool splitHostPort(const std::string& text, std::string& host, unsigned short& port) {
    std::size_t colon;
    if (!text.empty() && text[0] == '[') {
        const std::size_t close = text.find(']');
        // The bracket must close and be followed at once by a colon, so "[::1]" and "[::1]8888"
        // are both refused.
        if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':')
            return false;
        host = text.substr(1, close - 1);
        colon = close + 1;
    } else {
        colon = text.rfind(':');
        if (colon == std::string::npos)
            return false;
        host = text.substr(0, colon);
    }
    // The port text must parse as a decimal in 0..65535 and the host must be non-empty, so ":8888"
    // and "host:70000" both fail.
    const auto p = parseDecimal(text.substr(colon + 1));
    if (host.empty() || !p || *p < 0 || *p > 65535)
        return false;
    port = static_cast<unsigned short>(*p);
    return true;
}

// The data folder used without --data: Qt's generic writable data location, or ~/.local/share when
// Qt reports none, with /zov-service appended.
QString defaultDataDir() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/zov-service");
}

}  // namespace

// Exits 0 for --help, a finished --set-member or a stop, and 2 for a bad command line. Exits 1
// when the folder, seed, database, membership or listener fails. A repeated option overwrites its
// earlier value.
int main(int argc, char** argv) {
    ServiceOptions options;
    QString dataDir;
    std::string memberPhone;
    int memberVipId = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Consumes the next argument if there is one. An option given last without its value
        // leaves v null, so its branch is not taken and the chain ends in usage with status 2.
        const auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (a == "--help" || a == "-h") {
            usage();
            return 0;
        } else if (a == "--data" && (v = next())) {
            dataDir = QString::fromLocal8Bit(v);
        } else if (a == "--listen" && (v = next())) {
            if (!splitHostPort(v, options.host, options.port)) {
                std::fprintf(stderr, "zov-service: --listen wants HOST:PORT, got \"%s\"\n", v);
                return 2;
            }
        } else if (a == "--cert" && (v = next())) {
            options.certFile = v;
        } else if (a == "--key" && (v = next())) {
            options.keyFile = v;
        } else if (a == "--threads" && (v = next())) {
            const auto n = parseDecimal(v);
            // Each numeric option is range-checked while parsing, before anything is created, so a
            // bad value stops the run with no folder or database touched.
            if (!n || *n < 1 || *n > 64) {
                std::fprintf(stderr, "zov-service: --threads wants 1 to 64\n");
                return 2;
            }
            options.threads = static_cast<int>(*n);
        } else if (a == "--token-lifetime" && (v = next())) {
            const auto n = parseDecimal(v);
            if (!n || *n < 1) {
                std::fprintf(stderr, "zov-service: --token-lifetime wants a number of seconds\n");
                return 2;
            }
            options.settings.tokenLifetimeSeconds = *n;
        } else if (a == "--room-lifetime" && (v = next())) {
            // A room's time, and what one extension adds (an hour by default).
            const auto n = parseDecimal(v);
            if (!n || *n < 1 || *n > 7 * 24 * 3600) {
                std::fprintf(stderr, "zov-service: --room-lifetime wants 1 to 604800 seconds\n");
                return 2;
            }
            options.settings.roomLifetimeSeconds = *n;
        } else if (a == "--sts-lifetime" && (v = next())) {
            const auto n = parseDecimal(v);
            if (!n || *n < 1 || *n > 3600) {
                std::fprintf(stderr, "zov-service: --sts-lifetime wants 1 to 3600 seconds\n");
                return 2;
            }
            options.settings.stsLifetimeSeconds = *n;
        } else if (a == "--history-archive" && (v = next())) {
            const auto n = parseDecimal(v);
            // Zero is accepted here, unlike the other numeric options, and turns history packing
            // off.
            if (!n || *n < 0 || *n > 100000) {
                std::fprintf(stderr, "zov-service: --history-archive wants 0 to 100000\n");
                return 2;
            }
            options.settings.historyArchiveRecords = static_cast<int>(*n);
        } else if (a == "--set-member" && i + 2 < argc) {
            // Membership is granted by whoever runs the service (the design's
            // payments are not ours to stand in): records it and ends.
            memberPhone = argv[++i];
            const auto n = parseDecimal(argv[++i]);
            if (memberPhone.empty() || !n || *n < 0 || *n > 1000) {
                std::fprintf(stderr, "zov-service: --set-member wants PHONE and VIPID 0 to 1000\n");
                return 2;
            }
            // memberVipId stays -1 unless this option passed its checks, and only a value of 0 or
            // more selects member mode later.
            memberVipId = static_cast<int>(*n);
        } else {
            usage();
            return 2;
        }
    }
    if (dataDir.isEmpty())
        dataDir = defaultDataDir();

    // mkpath creates any missing parents and succeeds when the folder already exists. The folder
    // is then restricted to its owner with mode 0700.
    if (!QDir().mkpath(dataDir)) {
        std::fprintf(stderr, "zov-service: cannot create the data folder %s\n",
                     qPrintable(dataDir));
        return 1;
    }
    ::chmod(QFile::encodeName(dataDir).constData(), 0700);

    // The seed file is read and checked before the database is touched, so a
    // broken file changes nothing that was stored.
    SeedData seed;
    bool haveSeed = false;
    QFile seedFile(dataDir + QStringLiteral("/seed.json"));
    if (seedFile.exists()) {
        // An existing seed that cannot be opened, or that exceeds kMaxSeedBytes, stops the start
        // just like one that fails to parse. A missing seed.json is simply skipped.
        if (!seedFile.open(QIODevice::ReadOnly) || seedFile.size() > kMaxSeedBytes) {
            std::fprintf(stderr, "zov-service: cannot read %s\n", qPrintable(seedFile.fileName()));
            return 1;
        }
        QString error;
        if (!parseSeed(seedFile.readAll(), seed, &error)) {
            std::fprintf(stderr, "zov-service: %s: %s\n", qPrintable(seedFile.fileName()),
                         qPrintable(error));
            return 1;
        }
        haveSeed = true;
    }

    std::unique_ptr<SqliteStorage> storage;
    try {
        // Opening the database and applying the seed share one try block, so a StorageError from
        // either ends the run with status 1 before anything listens. The seed is applied at every
        // start while seed.json exists.
        storage = std::make_unique<SqliteStorage>(
            QFile::encodeName(dataDir + QStringLiteral("/service.db")).toStdString());
        if (haveSeed)
            storage->replaceSeed(seed);
    } catch (const StorageError& e) {
        std::fprintf(stderr, "zov-service: %s\n", e.what());
        return 1;
    }

    // Member mode runs after the database is open and any seed applied, changes one account and
    // exits without listening.
    if (memberVipId >= 0) {
        try {
            if (!storage->setMembership(memberPhone, memberVipId)) {
                std::fprintf(stderr, "zov-service: no account with the phone %s\n",
                             memberPhone.c_str());
                return 1;
            }
        } catch (const StorageError& e) {
            std::fprintf(stderr, "zov-service: %s\n", e.what());
            return 1;
        }
        std::printf("zov-service: %s now has vipId %d\n", memberPhone.c_str(), memberVipId);
        return 0;
    }

    options.objectsDir = QFile::encodeName(dataDir + QStringLiteral("/objects")).toStdString();
    // Installers the update record may name ("update_url":
    // "/index.php/api/update/file?name=NAME") are served from here.
    options.settings.updatesDir =
        QFile::encodeName(dataDir + QStringLiteral("/updates")).toStdString();
    // The service takes ownership of the storage, which leaves storage empty from here on.
    Service service(std::move(storage), options);
    std::string error;
    if (!service.listen(&error)) {
        std::fprintf(stderr, "zov-service: %s\n", error.c_str());
        return 1;
    }
    const bool loopback =
        options.host == "localhost" || options.host == "::1" || options.host.rfind("127.", 0) == 0;
    if (!loopback && options.certFile.empty())
        service.log().line(
            "warning: serving plain http beyond this machine; sign-in tokens and "
            "passwords travel unencrypted (give --cert and --key for https)");
    service.log().line("data folder " + QFile::encodeName(dataDir).toStdString() +
                       (haveSeed ? ", seed loaded" : ", no seed.json"));
    // The base URL goes to standard output and is flushed at once, apart from the log on standard
    // error, so a reader of stdout sees it before run is entered.
    std::printf("zov-service listening on %s\n", service.baseUrl().c_str());
    std::fflush(stdout);
    service.run(true);
    service.log().line("stopped");
    return 0;
}
