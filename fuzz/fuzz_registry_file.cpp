// "registry.ini": the file as Registry reads it, and a change written over it.
// After the write the changed value reads back, and a value that read before
// still reads the same.
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

#include "platform/registry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir dir;
    if (!dir.isValid()) {
        std::abort();
    }
    const QString path = dir.filePath(QStringLiteral("registry.ini"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            std::abort();
        }
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }

    Registry reg(path);
    const QVariant before =
        reg.value(Registry::CurrentUser, QStringLiteral("A"), QStringLiteral("x"));
    reg.keyExists(Registry::ClassesRoot, QStringLiteral(".zov"));
    reg.stringValue(Registry::LocalMachine, QStringLiteral("SOFTWARE\\Korvanest"), QString());

    const QString text = QStringLiteral("v") + QChar(0) + QStringLiteral("\"\\\n");
    if (reg.setString(Registry::CurrentUser, QStringLiteral("Fuzz"), QStringLiteral("n"), text)) {
        if (reg.stringValue(Registry::CurrentUser, QStringLiteral("Fuzz"), QStringLiteral("n")) !=
            text) {
            std::abort();
        }
        if (reg.value(Registry::CurrentUser, QStringLiteral("A"), QStringLiteral("x")) != before) {
            std::abort();
        }
    }
    reg.removeKey(Registry::CurrentUser, QStringLiteral("A"));
    return 0;
}
