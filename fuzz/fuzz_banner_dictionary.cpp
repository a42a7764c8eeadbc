// The online service's dictionary reply as the start page's banner strip
// reads it: the reply object, the "banners" entry's JSON text inside it, and
// every link and picture address taken from there. Whatever comes back, each
// banner kept must have a web link and a picture address without a query.
//
// Run it with -detect_leaks=0 (Qt 5.15's JSON reader leaks repeated object
// members; see fuzz_shortcuts_file.cpp).
#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdint>
#include <cstdlib>

#include "app/banner_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) {
        return 0;
    }
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size));
    const QJsonObject reply = QJsonDocument::fromJson(bytes).object();
    for (const banner_rules::Banner& b : banner_rules::bannersOf(reply)) {
        if (!banner_rules::isWebLink(b.link) || b.picture.contains(QLatin1Char('?'))) {
            std::abort();
        }
    }
    return 0;
}
