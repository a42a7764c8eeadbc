#pragma once

#include <QList>
#include <QSize>
#include <QString>

// The machine description of the system report, read from /proc, the mounted
// volumes and the screens.
namespace system_info {

// "model name" of the first processor in /proc/cpuinfo; empty when missing.
QString processorName(const QString& cpuinfoPath = QStringLiteral("/proc/cpuinfo"));
// "可用 %1 GB / 共 %2 GB" from MemAvailable and MemTotal of /proc/meminfo, in
// units of 1024³ bytes with two decimals.
QString memoryInfoText(const QString& meminfoPath = QStringLiteral("/proc/meminfo"));
// One "(%1像素 x %2像素) x %3个" per distinct size in order of first
// occurrence, joined by "、 "; empty without screens.
QString screensInfoText(const QList<QSize>& screens);
// The sizes of the application's screens in device pixels.
QList<QSize> screenSizes();
QString screenScaleInfoText(int logicalWidth, int physicalWidth, int scalePercent);
// For every mounted device volume whose space can be read: "%1 %2/%3       "
// (mount point, free and total size in 1024³ bytes with one decimal and "G").
QString disksInfoText();

// GL_RENDERER of the desktop OpenGL the program draws with (e.g. "llvmpipe
// (LLVM 15.0.6, 256 bits)"): of the current context, or of a throw-away one
// when none is current. Empty when no context can be made. Kept once known.
QString openGLRendererName();

// The canvas always draws with desktop OpenGL and tablets always come through
// the window system's own input; the painter's renderer and tablet interface
// choices are stored, but only Windows has Direct3D 11 / Windows Ink / WinTab
// to honour them.
#ifdef Q_OS_WIN
constexpr bool kPlatformChoicesApply = true;
#else
constexpr bool kPlatformChoicesApply = false;
#endif
// The note shown beside those choices where they have no effect.
QString platformChoiceNote();

}  // namespace system_info
