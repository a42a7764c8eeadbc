#include "foundation/string_hash.h"

#include <cstdint>

int stringHash31(const std::string& bytes) {
    // Unsigned arithmetic wraps by definition; signed overflow would not.
    uint32_t h = 0;
    for (const char c : bytes) {
        h = h * 31u + uint32_t(int32_t(static_cast<signed char>(c)));
    }
    return int(int32_t(h));
}
