#pragma once

// What the tool registry needs of the current work: the engine's work mode
// and the question whether to abandon a running operation. The shell installs
// one that forwards to the work area's current work; without one, or while no
// work is open, every tool switch succeeds and the engine is told nothing.
class ToolWorkTarget {
public:
    virtual ~ToolWorkTarget() = default;

    // False while no work is open.
    virtual bool hasCurrentWork() = 0;
    // False when the engine refused (the user kept a running operation, or
    // there is nothing to transform).
    virtual bool setWorkMode(int mode, bool confirmFirst) = 0;
    virtual bool confirmAbandonOperation() = 0;
};
