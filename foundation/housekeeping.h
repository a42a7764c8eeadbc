#pragma once

// Deferred work that the settings worker thread runs on behalf of the engine.
// The engine implements it and registers itself; the foundation only knows
// this interface, so the library direction stays foundation <- engine.
class Housekeeping {
public:
    virtual ~Housekeeping() = default;
    virtual void saveBrushPackages() = 0;
    virtual void purgeDiscardedDrafts() = 0;

    static Housekeeping* host();
    static void setHost(Housekeeping* host);
};
