#pragma once

#include <QSurfaceFormat>

// The surface format of the GL benchmarks, set before the application
// object: desktop GL 3.0 with the deprecated functions (Mesa hands out a core
// profile otherwise), an alpha channel, and no wait for the screen's refresh.
inline void useBenchGlFormat() {
    QSurfaceFormat format;
    format.setVersion(3, 0);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setOption(QSurfaceFormat::DeprecatedFunctions);
    format.setAlphaBufferSize(8);
    format.setSwapInterval(0);
    QSurfaceFormat::setDefaultFormat(format);
}
