#pragma once

#include <QObject>

// Process-wide interface set-up: monitor measurements and the interface scale.
// It can be built before the application object exists.
class UI : public QObject {
public:
    explicit UI(QObject* parent = nullptr);

    static UI* instance();

    void monitorInfo(int* logicalWidth, int* physicalWidth, int* scalePercent) const;

private:
    int logicalWidth_ = 0;
    int physicalWidth_ = 0;
    int scalePercent_ = 100;
};
