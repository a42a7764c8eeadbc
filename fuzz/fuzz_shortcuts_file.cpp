// "shortcuts": the shortcut table file as Shortcuts::load reads it over the
// defaults, every record turned into its display text, and the table written
// back and read again.
//
// Run it with -detect_leaks=0 and ASAN_OPTIONS=detect_leaks=0 (the check at
// exit): Qt 5.15's JSON reader leaks the earlier value of an object member
// that is repeated with an array or object as that value ([{"a": {}, "a": {}}]),
// a few hundred bytes per repeat, bounded by the file size limit.
#include <QByteArray>
#include <cstdint>
#include <cstdlib>

#include "app/shortcut_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > size_t(shortcut_table::kMaxFileBytes) + 1) {
        return 0;  // load reads no further than this
    }
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size));
    const ShortcutMap& defaults = shortcut_table::defaults();
    ShortcutMap map = defaults;
    const bool read = shortcut_table::read(bytes, &map);

    // A refused file changes nothing; an accepted one keeps every default id.
    if (!read && map != defaults) {
        std::abort();
    }
    for (auto it = defaults.constBegin(); it != defaults.constEnd(); ++it) {
        if (!map.contains(it.key())) {
            std::abort();
        }
    }
    for (const ShortcutKeys& keys : map) {
        shortcut_table::keyText(keys);
    }
    shortcut_table::Conflict conflict;
    if (shortcut_table::findConflict(map, &conflict)) {
        shortcut_table::conflictText(conflict);
    }

    // What save writes, load reads back as the same table.
    const QByteArray written = shortcut_table::write(map);
    if (written.size() <= shortcut_table::kMaxFileBytes) {
        ShortcutMap again;
        if (!shortcut_table::read(written, &again) || again != map) {
            std::abort();
        }
    }
    return 0;
}
