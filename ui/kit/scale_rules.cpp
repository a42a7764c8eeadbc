/*
 * Turns a monitor's two widths into an interface scale percent, snaps it to the design's steps and
 * formats it as a factor text.
 */
#include "ui/kit/scale_rules.h"

#include <cstdlib>

int scalePercentFor(int logicalWidth, int physicalWidth) {
    if (logicalWidth <= 0) {
        return 100;
    }
    // Computed in 64 bits and truncated: 2560 physical over 1920 logical gives 133.
    return static_cast<int>(static_cast<long long>(physicalWidth) * 100 / logicalWidth);
}

int snapScalePercent(int percent) {
    if (percent < 100 || percent > 200) {
        return percent;
    }
    static const int kSteps[] = {100, 120, 140, 180, 200};
    int best = kSteps[0];
    for (int step : kSteps) {
        // Strictly nearer only: the smaller of two equal candidates stays.
        if (std::abs(percent - step) < std::abs(percent - best)) {
            best = step;
        }
    }
    return best;
}

QByteArray scaleFactorText(int percent) {
    const int whole = percent / 100;
    const int cents = std::abs(percent % 100);
    QByteArray text = QByteArray::number(whole) + '.';
    if (cents < 10) {
        text += '0';
    }
    text += QByteArray::number(cents);
    // Here whole is 0, so its text has lost the sign: -50 gives 0.50 until this prepends it.
    if (percent < 0 && whole == 0) {
        text.prepend('-');
    }
    return text;
}
