/*
 * Converts pixel sizes to millimetres and back at a given PPI and checks the limits the size pages
 * enforce. An inch is written as 254 tenths of a millimetre, so one qRound followed by a division
 * by 10 yields one decimal.
 */
#include "ui/dialogs/image_dialog_rules.h"

#include <QtGlobal>

namespace image_dialog_rules {

double pxToMm(int px, int ppi) {
    // Example: 2480 px at 300 ppi gives qRound(2099.73) = 2100, so 210.0 mm.
    return qRound(double(px) * 254 / ppi) / 10.0;
}

int mmToPx(double mm, int ppi) {
    // Example: 210.0 mm at 300 ppi gives qRound(2480.3) = 2480 px.
    return qRound(mm * ppi * 10 / 254);
}

double minMm(int ppi) {
    // 50800 is 200 px times 254; at 300 ppi this gives qRound(169.33) / 10 = 16.9 mm. maxMm does
    // the same with 6000 px.
    return qRound(50800.0 / ppi) / 10.0;
}

double maxMm(int ppi) {
    return qRound(1524000.0 / ppi) / 10.0;
}

QString mmText(int px, int ppi) {
    // A PPI of 0 or less would make pxToMm divide by zero or give a negative size.
    if (ppi < 1) {
        return QStringLiteral("—");
    }
    return QString::number(pxToMm(px, ppi), 'f', 1);
}

QString pxRangeText() {
    return QStringLiteral("范围（200 - 6000px）");
}

QString mmRangeText(int ppi) {
    return QStringLiteral("范围（%1 - %2mm）")
        .arg(QString::number(minMm(ppi), 'f', 1), QString::number(maxMm(ppi), 'f', 1));
}

const QList<Preset>& presets() {
    static const QList<Preset> list = {
        {QStringLiteral("自定义"), 0, 0},
        {QStringLiteral("A4（210*297mm）300ppi"), 2480, 3508},
        {QStringLiteral("A5（148*210mm）300ppi"), 1748, 2480},
        {QStringLiteral("A6（105*148mm）300ppi"), 1240, 1748},
        {QStringLiteral("B5（182*257mm）300ppi"), 2150, 3035},
        {QStringLiteral("B6（128*182mm）300ppi"), 1512, 2150},
        {QStringLiteral("明信片（100*148mm）300ppi"), 1181, 1748},
    };
    return list;
}

QString refusal(int width, int height, int ppi, bool checkPpi) {
    // Checks run in order and return the first failure, so a bad width hides a bad height.
    if (width < kMinPx || width > kMaxPx) {
        return QStringLiteral("宽度超出范围！");
    }
    if (height < kMinPx || height > kMaxPx) {
        return QStringLiteral("高度超出范围！");
    }
    if (checkPpi && (ppi < kMinPpi || ppi > kMaxPpi)) {
        return QStringLiteral("PPI值超出范围！");
    }
    return QString();
}

}  // namespace image_dialog_rules
