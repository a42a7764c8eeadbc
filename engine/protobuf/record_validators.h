#pragma once

#include <QString>

class Brush;

// Checks for values that come from files and peers and that later code uses
// as paths or as loop bounds. Every reader of records calls these instead of
// writing its own: ids and names are checked before they become paths, and
// counts and indices are clamped where they are consumed. All functions are
// pure and may be called from any thread.
namespace validators {

constexpr int kMaxIdLength = 128;
constexpr int kMaxFileNameLength = 255;
constexpr int kMaxEntryPathLength = 1024;

// A layer id, picture (photo) name, draft folder name, brush or package id
// used as one path component: 1 to kMaxIdLength ASCII letters, digits, "-" and
// "_". Both UUID text forms fit, and so does a member key in decimal.
bool isSafeId(const QString& text);

// A bare file name: as isSafeId plus ".", up to kMaxFileNameLength, and not
// made of dots alone ("." and ".." are refused).
bool isSafeFileName(const QString& text);

// A path of a file inside a ".zov" package (DraftFileInfo.filePath): "/"
// followed by one or more safe file names joined by "/". Refuses "." and ".."
// parts, empty parts, "\", ":", NUL and anything longer than
// kMaxEntryPathLength.
bool isSafePackageEntryPath(const QString& path);

// The forms a brush image name (Brush.texPath, Brush.maskTexPath) may take.
enum class BrushImageKind {
    None,             // empty: the brush has no such image
    PackageResource,  // "textures/" + safe file names: inside the package's resource folder
    BuiltinShape,     // "ps" + a number: a built-in shape image
    BuiltinTexture,   // "pt" + a number: a built-in texture image
    UserFile,         // a bare safe file name in the user's brush image folders
    Invalid,          // anything else; never resolve it to a path
};
BrushImageKind brushImageKind(const QString& name);
// True for every kind but Invalid.
bool isSafeBrushImageName(const QString& name);

// True when every name of a brush that becomes a path is in a safe form: the
// two image names, `iconPath` (a bare file name or empty) and `previewImg`
// (likewise). For brushes from brush files and from team rooms.
bool brushNamesAreSafe(const Brush& brush);

// ---- Counts and indices, clamped where they are consumed ----

// Radial symmetry sections (MirrorInfo.sectionCount): 1 to 8.
int clampMirrorSectionCount(int sectionCount);

// Passes of a Gaussian blur record: blurStep + 1 with blurStep limited to the
// dialog's 0..15; a negative blurStep runs no pass.
int gaussianBlurPassCount(int blurStep);

// Glow spread (FilterAction.BloomParams.spreadten): at most the dialog's 20;
// lower values stay (0 runs one blur iteration, a negative spread none).
int clampBloomSpread(int spread);

// Mosaic cell size (FilterAction.MosaicParams.size): the dialog's 0..60.
int clampMosaicSize(int size);

// An index into a list of `count` entries (layer or frame reorders): 0 to
// count - 1, or -1 when the list is empty.
int clampListIndex(int index, int count);

// Frame rate of a new frame list, and of one stored with no rate.
constexpr int kNewFrameListRate = 10;
// A stored frame rate of 0 or below reads as kNewFrameListRate.
int effectiveFrameRate(int frameRate);
// The frame rate of a stored frame list when it is opened: a list without a
// rate but with an older frame interval (seconds) gets floor(1 / interval +
// 0.5) limited to 1..24; then effectiveFrameRate.
int frameRateOnOpen(int frameRate, float frameIntervalTime);

// Pen pressure of a stored point (DrawPoint.pressure): 0 to 100, NaN as 0.
float clampPressure(float pressure);

// Resolution of a stored document (DrawData.ppi): 300 when 0 or below.
int effectivePpi(int ppi);

}  // namespace validators
