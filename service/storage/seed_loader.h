#pragma once

#include "service/storage/records.h"

#include <QByteArray>
#include <QString>

namespace zov::service {

// The lists the service serves but nobody edits through it, read from
// "seed.json" in the data folder (format in README.md, "The online service").
// Every list is optional; a present list must be an array of objects whose
// fields have the documented types. On error nothing is returned and error
// names the first fault.
bool parseSeed(const QByteArray& json, SeedData& out, QString* error);

// Upper bounds of the seed file: it is read whole at start.
constexpr qint64 kMaxSeedBytes = 16 * 1024 * 1024;
constexpr int kMaxSeedEntries = 100000;

}  // namespace zov::service
