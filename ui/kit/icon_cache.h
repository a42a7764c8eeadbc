#pragma once

#include <QIcon>
#include <QString>

// The icon of a picture in the program's resources (a path starting ":/"),
// made once and shared after that: making a QIcon from a file reads the whole
// file (an SVG is parsed to see that it is valid, a PNG is decoded), and the
// same button pictures are set again at every change of a check. Any other
// path gives a new icon each time, since such a file may change. GUI thread
// only.
QIcon resourceIcon(const QString& path);
