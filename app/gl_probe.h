#pragma once

// Probes OpenGL with Qt's built-in default format, before the program's own
// application object exists (it makes a throw-away one): can a context be
// created, is it valid, can it be made current, has it the requested colour
// space. Logs what it finds.
struct GlProbeResult {
    bool succeeded = false;
    bool softwareRenderer = false;
    // The painter should be told that the graphics driver looks broken.
    bool warnDriver() const { return !succeeded || softwareRenderer; }
};

GlProbeResult probeOpenGL();

// The modal notice about the graphics driver.
void showGraphicsDriverWarning();
