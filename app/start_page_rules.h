#pragma once

#include <QString>
#include <QtGlobal>

// What the start page's recent tiles show.
namespace start_page_rules {

// Tiles shown at most; the file menu lists every entry.
constexpr int kMaxTiles = 20;

// "未保存的草稿" for a draft; else the file name without ".zov", cut to its
// first 8 characters and "..." when longer.
QString tileName(const QString& path, bool isDraft);
// The local date "yyyy-MM-dd" of a time in seconds since 1970 (64-bit), or
// an empty text for 0 and below (no date line).
QString tileDate(qint64 time);

}  // namespace start_page_rules
