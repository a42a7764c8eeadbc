#pragma once

// Probes OpenGL with the current default surface format: can a context be
// created, is it valid, can it be made current, has it the requested colour
// space. Logs what it finds. Before any application object exists it makes a
// throw-away one for the probe.
struct GlProbeResult {
    bool succeeded = false;
    bool softwareRenderer = false;
    // The painter should be told that the graphics driver looks broken.
    bool warnDriver() const { return !succeeded || softwareRenderer; }
};

GlProbeResult probeOpenGL();

// The modal notice about the graphics driver.
void showGraphicsDriverWarning();
