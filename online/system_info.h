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

}  // namespace system_info
