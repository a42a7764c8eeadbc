#pragma once

#include <QRgb>
#include <utility>

// Decisions of loading and painting on the canvas that need no GL: the frame
// rate of a stored animation, the margins of a rate type, the layer limit,
// the pressures the mouse stands in with, the stabiliser's wait, the 15°
// rotation snap, the symmetry axis buttons, the colour an eyedropper read
// gives, and the bucket's seed.
namespace paintrules {

// The frame rates the animation settings offer.
constexpr int kMinFrameRate = 1;
constexpr int kMaxFrameRate = 24;
// Layers a canvas may hold outside team rooms; a room shares 80 among its seats.
constexpr int kLayerLimit = 100000;
constexpr int kRoomLayerBudget = 80;

int clampFrameRate(int rate);
// A stored rate when positive (clamped), else one from the stored interval in
// seconds (rounded half up, clamped); 0 when neither is positive (the draft
// keeps the frame list's default).
int storedFrameRate(int frameRate, float frameIntervalTime);

// (horizontal, vertical) margins of a rate type as fractions of the canvas
// width and height: the largest centred rectangle of that aspect. Rate
// types 0, 7 and unknown ones use the whole canvas.
std::pair<float, float> rateTypeMargins(int rateType, double width, double height);

// The layer limit of a canvas; a room's seat count of 0 or less counts as
// one seat, and every seat gets at least one layer.
int layerLimit(bool teamRoom, int userLimit);

// Whether a layer may take blend mode `mode`: rooms of paint version 3 or
// less (members with older programs) know modes 0 to 3 only. A paint version
// below 0 means no room record.
bool blendModeAllowed(bool teamRoom, int paintVersion, int mode);

// Whether a filter of `type` (FilterAction.FilterType) may be applied: the
// same rooms know the filters up to emboss (11), not colour balance.
bool filterAllowed(bool teamRoom, int paintVersion, int type);

// Opacities that count as equal: |a - b| x 100000 <= min(|a|, |b|).
bool opacityFuzzyEqual(float a, float b);

// The pressure a point of the stroke records: the pen's own (0..100) when it
// has one (non-negative); the mouse stands in with 20 for the press, 50 for
// the first move, 100 for later moves and 20 for the release.
enum class PointKind { Press, FirstMove, LaterMove, Release };
float strokePressure(double given, PointKind kind);
// A tap (one point): the larger of the press and release pressures, or 100
// when neither is above 0.
float tapPressure(float pressPressure, double releasePressure);

// The stabiliser level a move may smooth with, given the raw points so far:
// the level itself once there are 2L + 2 points, else (raw - 1) / 2; 0 when
// no smoothing is possible yet (the move then draws nothing).
int stabilizerLevelFor(int level, int rawCount);

// One step of the snapping rotation: `accumulated` (degrees, the moves not
// yet turned into rotation) grows by `angle`; the view turns only once it
// leaves the span up to the neighbouring multiples of 15° of `rotation`.
struct SnapStep {
    float rotateBy = 0.0f;     // 0: no rotation this move
    float accumulated = 0.0f;  // what stays for the next move
};
SnapStep snapRotation(float accumulated, float angle, float rotation);

// The symmetry type after an axis button: the two axes combine into 3 and
// switch off one at a time; other types replace the current one; switching
// anything else off turns symmetry off.
int mirrorTypeAfter(int current, int type, bool on);

// The opaque colour of a premultiplied pixel read (R, G, B, A bytes); a fully
// transparent pixel keeps `current`.
QRgb pickedColor(int r, int g, int b, int a, QRgb current);

// The bucket seed of a release at canvas point (x, y): the pixel in GL rows
// (counted from the bottom). The canvas's bounds are included: a release on
// an edge takes the edge pixel. False outside the canvas.
bool bucketSeed(double x, double y, int width, int height, int* seedX, int* seedY);

}  // namespace paintrules
