#pragma once

#include <QSet>
#include <QString>

#include "foundation/setting_base.h"

namespace setting {

// Brush panel: which brush groups are unfolded, and the stroke smoothing of
// the brush toolbar.
class PenPanel : public Base {
    Q_OBJECT
public:
    explicit PenPanel(QObject* parent = nullptr);

    QJsonObject serialize() override;
    // Only from a non-empty object; ids are added to those held.
    void deserialize(const QJsonObject& obj) override;

    // Highest smoothing level the brush bar offers.
    static constexpr int kMaxSmoothValue = 15;
    // Ids of open brush groups read from the file at most.
    static constexpr int kMaxOpenedGroupIds = 1000;

    QSet<QString> openedGroupIds;
    int smoothValue = 0;
    // The file held a smoothing level out of range; the brush bar writes the
    // corrected level back.
    bool smoothValueCorrected = false;
};

}  // namespace setting
