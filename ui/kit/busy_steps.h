#pragma once

// The step bookkeeping of the busy box, apart from its timer and widgets.
// Steps are numbered 1 to 5.
struct BusySteps {
    static constexpr int kMaxSteps = 5;

    bool enabled[kMaxSteps] = {};
    bool started[kMaxSteps] = {};
    bool finished[kMaxSteps] = {};

    // Enables steps 1 to min(n, 5).
    void setSteps(int n);
    void finish(int step);

    // One timer tick: the first enabled step not yet started is marked started
    // and its number returned; 0 while an enabled step runs unfinished; -1 when
    // every enabled step has finished (at once when none is enabled).
    int tick();
};
