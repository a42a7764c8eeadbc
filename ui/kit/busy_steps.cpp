/*
 * Steps run in order, one at a time. tick starts the first enabled step that has not started, but
 * only after each enabled step before it has finished.
 */
#include "ui/kit/busy_steps.h"

void BusySteps::setSteps(int n) {
    for (int i = 0; i < kMaxSteps && i < n; ++i) {
        enabled[i] = true;
    }
}

void BusySteps::finish(int step) {
    if (step >= 1 && step <= kMaxSteps) {
        finished[step - 1] = true;
    }
}

int BusySteps::tick() {
    for (int i = 0; i < kMaxSteps; ++i) {
        if (!enabled[i]) {
            continue;
        }
        if (!started[i]) {
            started[i] = true;
            return i + 1;
        }
        if (!finished[i]) {
            return 0;
        }
    }
    return -1;
}
