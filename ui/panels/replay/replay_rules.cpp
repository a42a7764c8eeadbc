/*
 * Tests whether the pointer lies inside the band-wide margin, and formats the speed label.
 */
#include "ui/panels/replay/replay_rules.h"

#include <QString>
#include <cmath>

namespace replay_rules {

bool inMiddle(QPointF pos, QSize window, int band) {
    const int x = int(std::lround(pos.x()));
    const int y = int(std::lround(pos.y()));
    // For example, a 1920 by 1080 window with band 20 has a middle spanning x 20 to 1899 and y 20
    // to 1059.
    return x >= band && y >= band && x <= window.width() - 1 - band &&
           y <= window.height() - 1 - band;
}

QString speedText(int speed) {
    return QStringLiteral("播放速度 %1").arg(speed);
}

}  // namespace replay_rules
