#pragma once

#include <QString>

class EngineWork;

// How the dialogs reach the shell's open work without depending on it: the
// work area installs its host (which closes the current work with the save
// question before it makes a new one and embeds the new canvas). Until one is
// installed the engine runtime's current work is used and new works are made
// by the runtime directly.
class WorkHost {
public:
    virtual ~WorkHost() = default;

    // The open work, fetched anew at every use; null when none is open.
    virtual EngineWork* currentWork() = 0;
    // A new blank work; null when it was not made (or the user cancelled).
    virtual EngineWork* newWork(const QString& name, int width, int height, int ppi) = 0;

    // The installed host, or the runtime's default one.
    static WorkHost* instance();
    // Not owned; null restores the default.
    static void install(WorkHost* host);
};
