#pragma once

// The canvas's redraw request during a fast replay: only every step-th
// request reaches the widget's update. Outside a playing replay (or while
// it is held) every request goes through.
class RedrawThrottle {
public:
    // The replay sets the step from its speed: max(1, round(speed / 4)).
    void setStep(int step) { step_ = step < 1 ? 1 : step; }
    int step() const { return step_; }
    int counter() const { return counter_; }

    // True when this request should call update().
    bool admit(bool replayPlaying, bool replayHeld) {
        if (!replayPlaying || replayHeld) {
            return true;
        }
        if (++counter_ < step_) {
            return false;
        }
        counter_ = 0;
        return true;
    }

private:
    int step_ = 1;
    int counter_ = 0;
};
