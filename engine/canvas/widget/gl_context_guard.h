#pragma once

#include "engine/canvas/widget/core_function_widget.h"

// Holds the canvas's context current for its scope (nested sections switch
// it once); also released when the scope is left by an exception.
class GlContextGuard {
public:
    explicit GlContextGuard(CoreFunctionWidget* canvas) : canvas_(canvas) {
        canvas_->makeCurrentNested();
    }
    ~GlContextGuard() { canvas_->doneCurrentNested(); }
    GlContextGuard(const GlContextGuard&) = delete;
    GlContextGuard& operator=(const GlContextGuard&) = delete;

private:
    CoreFunctionWidget* canvas_;
};
