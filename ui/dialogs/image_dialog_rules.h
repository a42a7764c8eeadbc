#pragma once

#include <QList>
#include <QString>

// Sizes of the image, canvas and new-draft pages. Sizes are kept in pixels;
// millimetres are only shown and typed, converted with the PPI field's value.
namespace image_dialog_rules {

constexpr int kMinPx = 200;
constexpr int kMaxPx = 6000;
constexpr int kMinPpi = 10;
constexpr int kMaxPpi = 600;

// qRound(px * 254 / ppi) / 10; ppi must be 1 or more.
double pxToMm(int px, int ppi);
// qRound(mm * ppi * 10 / 254).
int mmToPx(double mm, int ppi);
// The millimetre range of 200 and 6000 pixels at that PPI (1 or more).
double minMm(int ppi);
double maxMm(int ppi);

// A size in millimetres as the fields show it: one decimal, or "—" when the
// PPI is below 1 and no conversion is possible.
QString mmText(int px, int ppi);
// "范围（200 - 6000px）", or the millimetre range "范围（a - bmm）".
QString pxRangeText();
QString mmRangeText(int ppi);

struct Preset {
    QString text;
    int width;  // 0 for the custom entry: unchanged
    int height;
};
// Index 0 is "自定义"; the others are paper sizes at 300 PPI.
const QList<Preset>& presets();

// The first refusal of OK (width, then height, then PPI when checked), or an
// empty text when the values pass.
QString refusal(int width, int height, int ppi, bool checkPpi);

}  // namespace image_dialog_rules
