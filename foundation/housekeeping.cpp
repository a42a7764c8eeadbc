/*
 * Holds the registered Housekeeping host in an atomic pointer, so any thread can read or replace
 * it.
 */
#include "foundation/housekeeping.h"

#include <atomic>

namespace {
std::atomic<Housekeeping*> g_host{nullptr};
}

Housekeeping* Housekeeping::host() {
    return g_host.load();
}

void Housekeeping::setHost(Housekeeping* host) {
    g_host.store(host);
}
