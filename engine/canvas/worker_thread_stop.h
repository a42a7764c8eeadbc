#pragma once

#include <functional>

class QThread;

// Stops a worker thread and frees it without ever deleting it while it runs
// (Qt aborts the program then): `requestStop` asks the worker to end, then
// the thread is given up to `waitMs` to finish. A finished thread is deleted
// at once; one still running is left to delete itself (deleteLater) when it
// finishes. Returns whether the thread finished in time. A null thread is
// nothing to stop (true).
bool retireWorkerThread(QThread* thread, const std::function<void()>& requestStop,
                        unsigned long waitMs);
