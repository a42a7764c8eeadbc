// The room chat's reading of received messages (the JSON array the messaging
// library hands over, as the relay sent it): every line it gives must come out
// as HTML in which no peer text opens an element of its own.
//
// Run it with -detect_leaks=0 (Qt 5.15's JSON reader leaks repeated object
// members; see fuzz_shortcuts_file.cpp).
#include "team/chat_lines.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray json(reinterpret_cast<const char*>(data), static_cast<int>(size));
    for (const auto& line : chat_lines::fromMessages(json, QStringLiteral("room_1"))) {
        const QString html = chat_lines::html(line);
        // Our own markup has exactly one paragraph (and one anchor for members).
        if (html.count(QLatin1String("<p ")) != 1 || html.count(QLatin1String("<a ")) > 1 ||
            html.contains(QLatin1String("<img")) || html.contains(QLatin1String("<script")))
            std::abort();
    }
    return 0;
}
