/*
 * Keeps one process-wide mask pointer: setMainWindow replaces it and mainWindow reads it.
 */
#include "engine/canvas/notices/waiting_mask.h"

namespace {

WaitingMask* g_mainWindowMask = nullptr;

}  // namespace

WaitingMask* WaitingMask::mainWindow() {
    return g_mainWindowMask;
}

void WaitingMask::setMainWindow(WaitingMask* mask) {
    g_mainWindowMask = mask;
}
