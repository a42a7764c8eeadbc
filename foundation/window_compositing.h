#pragma once

#include <optional>

// Whether the display composites windows. A translucent top-level window and
// the soft shadow drawn into its transparent margin need a compositing
// manager; without one (a plain X11 session) the transparent pixels reach the
// screen as black. Every frameless window asks here before it turns
// translucent. Asked of the display once (the owner of the "_NET_WM_CM_S<n>"
// selection of the default screen on X11; other platforms composite always).
bool windowCompositing();

// Tests: force the answer; std::nullopt asks the display again.
void setWindowCompositingOverride(std::optional<bool> composited);
