// Build step: writes "v.dat" for the program folder from the version numbers
// the build passes, with the program's own record writer.
#include <QCoreApplication>
#include <QSaveFile>
#include <QStringList>

#include <cstdio>

#include "online/version_record.h"

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // arguments() puts the program name first, so five values need six entries.
    if (args.size() != 6) {
        std::fprintf(stderr, "usage: zov_version_record <code> <major> <minor> <patch> <output>\n");
        return 2;
    }
    version_record::Version v;
    // All four flags start false. A failed toInt leaves its flag false and the field 0, so any
    // value that is not a decimal integer exits with 2 before anything is written.
    bool ok[4] = {};
    v.code = args.at(1).toInt(&ok[0]);
    v.major = args.at(2).toInt(&ok[1]);
    v.minor = args.at(3).toInt(&ok[2]);
    v.patch = args.at(4).toInt(&ok[3]);
    for (bool b : ok) {
        if (!b) {
            std::fprintf(stderr, "zov_version_record: the numbers must be decimal integers\n");
            return 2;
        }
    }
    QSaveFile out(args.at(5));
    const QByteArray bytes = version_record::encode(v);
    // QSaveFile writes to a side file and renames it only at commit. A short write skips commit,
    // so an existing output keeps its old bytes.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        std::fprintf(stderr, "zov_version_record: cannot write %s\n", qPrintable(args.at(5)));
        return 1;
    }
    return 0;
}
