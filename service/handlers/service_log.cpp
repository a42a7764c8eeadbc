/*
 * Stamps each line with the local time, as "YYYY-MM-DD HH:MM:SS", and writes it to standard error.
 * The mutex is held only around the write and flush, so two calls never interleave their text.
 */
#include "service/handlers/service_log.h"

#include <cstdio>
#include <ctime>

namespace zov::service {

void ServiceLog::line(const std::string& text) {
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
    std::lock_guard<std::mutex> lock(mutex_);
    std::fprintf(stderr, "%s %s\n", stamp, text.c_str());
    std::fflush(stderr);
}

}  // namespace zov::service
