#pragma once

#include <QObject>
#include <functional>
#include <memory>

class QThread;
struct AutoSaveSnapshot;

// The autosave worker of one canvas: a thread that writes the snapshots the
// GUI thread hands it, so painting never waits for the disk. The hand-over
// is a mailbox of one slot: a new snapshot replaces one still waiting, so
// after a burst of edits only the newest state is written, and memory holds
// at most two snapshots (one being written, one waiting).
//
// A snapshot carries its destination and its draft's save gate, so the
// worker needs nothing of the canvas; a full save on the GUI thread waits at
// the gate while an autosave is being written.
class AutoSaveManager : public QObject {
public:
    // Writes one snapshot; returns its step code. The default writes the
    // snapshot's files (writeDraftSnapshot).
    using Writer = std::function<int(const AutoSaveSnapshot&)>;
    // How long destruction waits for a save in progress.
    static constexpr int kDefaultJoinMs = 10000;

    explicit AutoSaveManager(QObject* parent = nullptr, Writer writer = Writer());
    // Stops the worker and joins it, waiting at most the join time. A save
    // that outlasts it is left to finish alone (the thread then deletes
    // itself); it touches only its own snapshot and the shared gate.
    ~AutoSaveManager() override;

    // Starts the worker thread (inherited priority).
    void start();
    // GUI thread. Takes the snapshot; one still waiting is freed unwritten.
    void postSnapshot(std::unique_ptr<AutoSaveSnapshot> snapshot);
    // GUI thread. The worker ends after the save it may be writing; a
    // waiting snapshot is never written. Later posts are freed at once.
    void stop();
    // Stops and waits up to `ms` for the thread to end; true when it ended.
    bool join(int ms);

    bool isRunning() const;
    void setJoinTimeout(int ms) { joinMs_ = ms; }
    int joinTimeout() const { return joinMs_; }
    // Any thread. Replaces the writer from the next snapshot taken on (tests
    // hold a save with it).
    void setWriter(Writer writer);

    struct Mailbox;

private:
    std::shared_ptr<Mailbox> mailbox_;
    QThread* thread_ = nullptr;
    int joinMs_ = kDefaultJoinMs;
};
