#pragma once

// The depth of nested context use: only the outermost section makes the
// context current and only its end releases it, so an operation that calls
// other GL operations switches the context once.
class GlNesting {
public:
    // True when the caller must make the context current.
    bool enter() { return depth_++ == 0; }
    // True when the caller must release the context. An unmatched leave is
    // a caller error; it is ignored rather than driving the depth negative.
    bool leave() {
        if (depth_ <= 0) {
            return false;
        }
        return --depth_ == 0;
    }
    int depth() const { return depth_; }

private:
    int depth_ = 0;
};
