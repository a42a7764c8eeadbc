#pragma once

#include <string>

// h = h * 31 + b over the bytes, each taken as a signed 8-bit value, in 32-bit
// arithmetic that wraps around, starting from 0. Pen ids of recorded strokes
// are this hash of the serialised brush, so the exact result is part of the
// stored drafts and of what team room members exchange.
int stringHash31(const std::string& bytes);
