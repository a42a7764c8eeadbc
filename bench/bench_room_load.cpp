// The room relay under load with failures, against the real zov-service
// program on loopback: 16 simulated members (clients speaking the room
// protocol, no canvas) in one room, each sending a stroke batch every 500 ms
// for --load_seconds (default 60). A third of the way in one member is cut off
// for 3 s and reconnects; at two thirds the service is killed with SIGKILL and
// started again on the same data folder. Members apply paint strictly in
// paintSeq order and catch up from the room's message list (inline entries and
// history files, read with the client's history reader) when they see a gap or
// come back. At the end every member must hold every acknowledged stroke
// exactly once, all in one order. Printed: relay messages per second, the p99
// of the send-to-peer latency, and the service's memory per member.
#include "bench/resident_memory.h"
#include "service/handlers/crypto.h"
#include "service/relay/room_frame.h"
#include "service/storage/sqlite_storage.h"
#include "team/history_reader.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSet>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include <sys/types.h>
#include <csignal>

using namespace zov::service;

// Length of the sending phase in seconds; the failure times derive from it. With the default 60,
// member 5 is cut off at 18 s and back at 21 s, and the service is killed at 36 s and started
// again at 37 s.
int gLoadSeconds = 60;  // --load_seconds=N (bench_room's main reads it)

namespace {

constexpr int kMembers = 16;
// Payload bytes of one stroke chunk. The chunk is the marker byte plus these bytes: member index
// and stroke number in the first 8, then 's' filler.
constexpr int kStrokeBytes = 1500;
constexpr int kBatchEveryMs = 500;
constexpr int kCutOffMs = 3000;

// Resident memory of the service process in KiB, looked up by its pid as text.
long rssKiB(qint64 pid) {
    return residentKiBOf(std::to_string(pid));
}

// One batch, identified by its sender's index and that sender's own running number. The ordering
// lets it key std::map and std::set.
struct Stroke {
    int member = 0;
    int n = 0;
    bool operator<(const Stroke& o) const {
        return member != o.member ? member < o.member : n < o.n;
    }
    bool operator==(const Stroke& o) const { return member == o.member && n == o.n; }
};

// The stroke a chunk carries: marker, member index, number, filler.
QByteArray strokeChunk(int member, int n) {
    QByteArray chunk(1 + kStrokeBytes, 's');
    chunk[0] = 4;
    // The two ints are copied in host byte order and readStroke copies them back the same way, in
    // the same process.
    std::memcpy(chunk.data() + 1, &member, 4);
    std::memcpy(chunk.data() + 5, &n, 4);
    return chunk;
}

// Rejects anything shorter than the marker plus two 4-byte ints, or with another marker, so chunks
// not made by strokeChunk are skipped.
bool readStroke(const QByteArray& chunk, Stroke* s) {
    if (chunk.size() < 9 || chunk.at(0) != 4)
        return false;
    std::memcpy(&s->member, chunk.constData() + 1, 4);
    std::memcpy(&s->n, chunk.constData() + 5, 4);
    return true;
}

// State shared by all members and the main loop, written only from the event loop's thread.
struct Run {
    QString base;  // http://127.0.0.1:port
    qint64 roomId = 0;
    QElapsedTimer clock;
    bool sending = true;
    // Set when a member sends. Looked up by every member that receives the broadcast, so one
    // stroke yields one latency sample per receiving peer.
    std::map<Stroke, qint64> sentAtMs;
    std::vector<double> latenciesMs;
    // Counted across all members; divided by the whole run's seconds for the relay rate.
    long relayed = 0;  // paint messages the members received live
    // Strokes whose sender got the service's response; each must end up held by every member.
    std::vector<Stroke> acknowledged;
};

// One simulated member: a socket, a batch timer and a retry timer. It applies strokes strictly by
// paintSeq, keeping last_ as the highest applied seq and buffering later ones in pending_.
class LoadMember : public QObject {
public:
    LoadMember(Run& run, QNetworkAccessManager& net, int index, qint64 userId, QString token)
        : run_(run), net_(net), index_(index), userId_(userId), token_(std::move(token)) {
        retry_.setSingleShot(true);
        connect(&retry_, &QTimer::timeout, this, [this] { open(); });
        connect(&socket_, &QWebSocket::connected, this, [this] {
            connected_ = true;
            retry_.stop();
            // Reconnecting also lands here, so what was missed while away is fetched from last_ +
            // 1.
            if (!catchingUp_)
                catchUp();  // as a client does once it has the room's state
        });
        connect(&socket_, &QWebSocket::disconnected, this, [this] {
            connected_ = false;
            // A cut-off member stays away until reconnect(); any other drop is retried after 300
            // ms.
            if (!cutOff_ && !retry_.isActive())
                retry_.start(300);
        });
        connect(&socket_, &QWebSocket::binaryMessageReceived, this,
                [this](const QByteArray& m) { onFrame(m); });
        connect(&batch_, &QTimer::timeout, this, [this] { sendBatch(); });
        batch_.start(kBatchEveryMs);
    }

    ~LoadMember() override {
        // The socket reports its closing while it goes: nobody listens by then.
        QObject::disconnect(&socket_, nullptr, this, nullptr);
        socket_.abort();
    }

    void open() {
        if (connected_ || cutOff_)
            return;
        // Drops a half-open earlier attempt before opening a new one. The path carries the room id
        // and the user id, and the token goes in the header.
        socket_.abort();
        QNetworkRequest request(QUrl(QStringLiteral("ws://%1/room/1/%2/%3")
                                         .arg(QUrl(run_.base).authority())
                                         .arg(run_.roomId)
                                         .arg(userId_)));
        request.setRawHeader("Authorization", "Bearer " + token_.toUtf8());
        socket_.open(request);
        // A refused or hanging attempt (the service is down) is tried again.
        retry_.start(1000);
    }
    // cutOff_ is set before the abort so the disconnected handler sees it and starts no retry.
    void cutOff() {
        cutOff_ = true;
        retry_.stop();
        socket_.abort();
        connected_ = false;
    }
    // Clearing the flag first lets open() proceed; the connected handler then catches up.
    void reconnect() {
        cutOff_ = false;
        open();
    }
    void stopSending() { batch_.stop(); }
    // Catches up to the room's last message when nothing is in flight.
    void finalCatchUp() {
        if (!catchingUp_)
            catchUp();
    }
    bool idle() const { return !catchingUp_ && pending_.empty(); }
    qint64 last() const { return last_; }
    const std::vector<std::pair<qint64, Stroke>>& applied() const { return applied_; }

private:
    // Numbers advance only for batches actually sent. Each batch is a single stroke, so startId
    // and endId are both n, and its send time is stored before the frame goes out.
    void sendBatch() {
        if (!connected_ || !run_.sending)
            return;
        const int n = ++sent_;
        RoomEnvelope e;
        e.action = QStringLiteral("paint.broadcast");
        e.msgType = QStringLiteral("request");
        e.direction = QStringLiteral("c2s");
        e.data = {{QStringLiteral("startId"), n},
                  {QStringLiteral("endId"), n},
                  {QStringLiteral("data"), QString::fromLatin1(strokeChunk(index_, n).toBase64())},
                  {QStringLiteral("type"), 0},
                  {QStringLiteral("penIds"), QJsonArray()}};
        run_.sentAtMs[{index_, n}] = run_.clock.elapsed();
        socket_.sendBinaryMessage(QByteArray::fromStdString(encodeRoomFrame(e)));
    }

    // A response is the service's answer to this member's own batch, named by startId; a broadcast
    // is a peer's stroke, read from its paintContent. Both carry a paintSeq and go through
    // offer().
    void onFrame(const QByteArray& frame) {
        const auto e = decodeRoomFrame(frame.constData(), static_cast<std::size_t>(frame.size()));
        if (!e || e->action != QLatin1String("paint.broadcast"))
            return;
        // JSON numbers are doubles, so the seq is read as one and cast.
        const qint64 seq =
            static_cast<qint64>(e->data.value(QStringLiteral("paintSeq")).toDouble());
        Stroke s;
        if (e->msgType == QLatin1String("response")) {
            const int n = e->data.value(QStringLiteral("startId")).toInt();
            s = {index_, n};
            run_.acknowledged.push_back(s);
        } else if (e->msgType == QLatin1String("broadcast")) {
            const QByteArray chunk = QByteArray::fromBase64(
                e->data.value(QStringLiteral("paintContent")).toString().toLatin1());
            if (!readStroke(chunk, &s))
                return;
            ++run_.relayed;
            const auto at = run_.sentAtMs.find(s);
            if (at != run_.sentAtMs.end())
                run_.latenciesMs.push_back(double(run_.clock.elapsed() - at->second));
        } else {
            return;
        }
        offer(seq, s);
    }

    // Strict paintSeq order: the next one is applied, a later one waits and
    // the gap is fetched from the history, an old one is dropped.
    void offer(qint64 seq, const Stroke& s) {
        // Already applied, possibly from the history, so it is dropped.
        if (seq <= last_)
            return;
        // The map keeps one entry per seq, so a duplicate delivery overwrites rather than adds.
        pending_[seq] = s;
        // During a catch-up, new arrivals only buffer; walk() drains them when the list is done.
        if (catchingUp_)
            return;
        drain();
        // Anything left means a gap. With last_ = 10 and seq 12 arriving, nothing is applied, 12
        // waits, and the list is fetched from 11.
        if (!pending_.empty())
            catchUp();
    }
    // Takes the smallest seqs first. Only last_ + 1 is applied; smaller ones are discarded. With
    // last_ = 10 and pending {9, 11, 12, 14}: 9 is dropped, 11 and 12 are applied, 14 stays.
    void drain() {
        while (!pending_.empty() && pending_.begin()->first <= last_ + 1) {
            const auto [seq, s] = *pending_.begin();
            pending_.erase(pending_.begin());
            if (seq == last_ + 1)
                apply(seq, s);
        }
    }
    void apply(qint64 seq, const Stroke& s) {
        applied_.push_back({seq, s});
        last_ = seq;
    }

    // catchingUp_ stays set from here until walk() reaches the end of the list, including across
    // failed attempts retried later.
    void catchUp() {
        catchingUp_ = true;
        QUrl url(run_.base + QStringLiteral("/room/%1/msg/list").arg(run_.roomId));
        QUrlQuery q;
        q.addQueryItem(QStringLiteral("userId"), QString::number(userId_));
        q.addQueryItem(QStringLiteral("startSeq"), QString::number(last_ + 1));
        q.addQueryItem(QStringLiteral("pageSize"), QStringLiteral("0"));
        q.addQueryItem(QStringLiteral("cur_user_id"), QString::number(userId_));
        q.addQueryItem(QStringLiteral("token"), token_);
        url.setQuery(q);
        QNetworkReply* reply = net_.get(QNetworkRequest(url));
        connect(reply, &QNetworkReply::finished, this, [this, reply] {
            reply->deleteLater();
            const QJsonArray items =
                QJsonDocument::fromJson(reply->readAll()).object().value("data").toArray();
            // On failure the whole list is asked for again in 300 ms, still from last_ + 1.
            if (reply->error() != QNetworkReply::NoError)
                return retryLater();
            walk(items, 0);
        });
    }
    void retryLater() {
        QTimer::singleShot(300, this, [this] { catchUp(); });
    }
    // The list in order: inline entries at once, a history file fetched and read.
    void walk(const QJsonArray& items, int i) {
        for (; i < items.size(); ++i) {
            const QJsonObject m = items.at(i).toObject();
            const QString msg = m.value(QStringLiteral("msg")).toString();
            if (m.value(QStringLiteral("type")).toInt() == 2) {
                Stroke s;
                if (readStroke(QByteArray::fromBase64(msg.toLatin1()), &s))
                    historyRecord(static_cast<qint64>(m.value(QStringLiteral("seq")).toDouble()),
                                  s);
                continue;
            }
            QNetworkReply* file = net_.get(QNetworkRequest(QUrl(msg)));
            connect(file, &QNetworkReply::finished, this, [this, file, items, i] {
                file->deleteLater();
                if (file->error() != QNetworkReply::NoError)
                    return retryLater();
                QByteArray bytes = file->readAll();
                QBuffer buffer(&bytes);
                buffer.open(QIODevice::ReadOnly);
                readHistoryArchive(&buffer, [this](std::unique_ptr<HisPData> r) {
                    Stroke s;
                    if (readStroke(r->data, &s))
                        historyRecord(r->seq, s);
                });
                walk(items, i + 1);
            });
            return;
        }
        // At the end of the list, strokes that arrived meanwhile are drained, and a remaining gap
        // starts another round.
        catchingUp_ = false;
        drain();
        if (!pending_.empty())
            catchUp();
    }
    // The next seq is applied at once and later ones are buffered; older ones are ignored.
    void historyRecord(qint64 seq, const Stroke& s) {
        if (seq == last_ + 1)
            apply(seq, s);
        else if (seq > last_ + 1)
            pending_[seq] = s;  // a gap inside the history: applied once filled
    }

    Run& run_;
    QNetworkAccessManager& net_;
    int index_;
    qint64 userId_;
    QString token_;
    QWebSocket socket_;
    QTimer batch_;
    QTimer retry_;
    bool connected_ = false;
    bool cutOff_ = false;
    bool catchingUp_ = false;
    int sent_ = 0;
    qint64 last_ = 0;
    // Ordered by seq, so drain() always looks at the smallest buffered one.
    std::map<qint64, Stroke> pending_;
    // In seq order with no gaps; the final check expects seq i + 1 at index i.
    std::vector<std::pair<qint64, Stroke>> applied_;
};

// Started counts only once the merged output shows "listening on" within 10 s; otherwise false.
bool startService(QProcess& service, const QString& program, const QString& dataDir, int port) {
    service.setProgram(program);
    service.setArguments({QStringLiteral("--data"), dataDir, QStringLiteral("--listen"),
                          QStringLiteral("127.0.0.1:%1").arg(port)});
    service.setProcessChannelMode(QProcess::MergedChannels);
    service.start();
    if (!service.waitForStarted(5000))
        return false;
    QElapsedTimer t;
    t.start();
    QByteArray out;
    while (t.elapsed() < 10000) {
        service.waitForReadyRead(200);
        out += service.readAll();
        if (out.contains("listening on"))
            return true;
    }
    return false;
}

// Makes a QCoreApplication when the client part made no QApplication. Users, sessions and the room
// are written straight into the service's database before it starts.
void BM_RoomLoad16MembersWithFailures(benchmark::State& state) {
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "bench_room";
        static char* argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
    }
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/zov-service");
    if (!QFileInfo(program).isExecutable()) {
        state.SkipWithError("zov-service is not built beside bench_room");
        return;
    }
    QTemporaryDir dir;
    std::vector<qint64> users;
    std::vector<QString> tokens;
    qint64 roomId = 0;
    {
        SqliteStorage storage(dir.filePath(QStringLiteral("service.db")).toStdString());
        for (int i = 0; i < kMembers; ++i) {
            UserRecord u;
            u.zone = "86";
            u.phone = "1390000" + std::to_string(2000 + i);
            u.nick = "m" + std::to_string(i);
            storage.createUser(u);
            // The member keeps the plain token; the database keeps only its SHA-256 hex.
            const std::string token = toHex(randomBytes(32));
            storage.addSession(sha256Hex(token), SessionRecord{u.id, std::time(nullptr),
                                                               std::time(nullptr) + 7200, "pc"});
            users.push_back(u.id);
            tokens.push_back(QString::fromStdString(token));
        }
        RoomRecord room;
        room.name = "load";
        room.creatorId = room.ownerId = users[0];
        room.userLimit = kMembers;
        room.paintVersion = 4;
        room.createTime = std::time(nullptr);
        room.expireTime = room.createTime + 7200;
        storage.createRoom(room);
        for (int i = 1; i < kMembers; ++i)
            storage.seatMember(room.id, users[i], kMembers, std::time(nullptr));
        roomId = room.id;
    }
    int port = 0;
    {
        // Port 0 lets the system pick a free port. The probe closes at the end of the block, and
        // the same port is used again after the restart, so members' URLs stay valid.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        port = probe.serverPort();
    }

    for (auto _ : state) {
        QProcess service;
        if (!startService(service, program, dir.path(), port)) {
            state.SkipWithError("zov-service did not start");
            return;
        }
        // Memory before any member connects; the per-member figure is the peak above this, divided
        // by 16.
        const long baseKiB = rssKiB(service.processId());
        Run run;
        run.base = QStringLiteral("http://127.0.0.1:%1").arg(port);
        run.roomId = roomId;
        run.clock.start();
        QNetworkAccessManager net;
        std::vector<std::unique_ptr<LoadMember>> members;
        for (int i = 0; i < kMembers; ++i) {
            members.push_back(std::make_unique<LoadMember>(run, net, i, users[i], tokens[i]));
            members.back()->open();
        }
        const int durationMs = gLoadSeconds * 1000;
        long peakKiB = 0;
        QTimer memory;
        QObject::connect(&memory, &QTimer::timeout,
                         [&] { peakKiB = std::max(peakKiB, rssKiB(service.processId())); });
        memory.start(1000);
        // Member 5 is cut off at 30 % of the run and reconnects 3 s later.
        QTimer::singleShot(durationMs * 3 / 10, [&] { members[5]->cutOff(); });
        QTimer::singleShot(durationMs * 3 / 10 + kCutOffMs, [&] { members[5]->reconnect(); });
        bool restarted = true;
        // The kill waits for the process to end; the restart comes 1 s later on the same data
        // folder. A failed restart fails the run.
        QTimer::singleShot(durationMs * 6 / 10, [&] {
            ::kill(static_cast<pid_t>(service.processId()), SIGKILL);
            service.waitForFinished(5000);
            QTimer::singleShot(
                1000, [&] { restarted = startService(service, program, dir.path(), port); });
        });
        QElapsedTimer phase;
        phase.start();
        // Nothing calls exec(), so this loop drives every socket, timer and reply.
        while (phase.elapsed() < durationMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        // Stops batches even if a member's timer fires before stopSending().
        run.sending = false;
        for (auto& m : members)
            m->stopSending();
        // Settle: every member catches up to the last message the room numbered.
        QElapsedTimer settle;
        settle.start();
        bool settled = false;
        // top is the highest seq any member applied. A member behind it, or still catching up, is
        // asked again, for up to 30 s.
        while (!settled && settle.elapsed() < 30000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            qint64 top = 0;
            for (auto& m : members)
                top = std::max(top, m->last());
            settled = true;
            for (auto& m : members) {
                if (m->last() < top || !m->idle()) {
                    settled = false;
                    m->finalCatchUp();
                }
            }
            // Even when all agree on top, a seq beyond it might not have reached anyone yet.
            if (settled) {
                // One more round trip to be sure nothing is left beyond top.
                for (auto& m : members)
                    m->finalCatchUp();
                QElapsedTimer t;
                t.start();
                while (t.elapsed() < 1000)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
                for (auto& m : members)
                    settled = settled && m->last() == top && m->idle();
            }
        }
        const double seconds = run.clock.elapsed() / 1000.0;

        // Every member: one order (the same stroke at every seq), each stroke
        // once, every acknowledged stroke present.
        bool oneOrder = settled && restarted;
        const auto& reference = members[0]->applied();
        for (auto& m : members) {
            const auto& a = m->applied();
            oneOrder = oneOrder && a.size() == reference.size();
            for (std::size_t i = 0; oneOrder && i < a.size(); ++i)
                oneOrder = a[i].first == qint64(i + 1) && a[i].second == reference[i].second;
        }
        std::set<Stroke> held;
        bool once = true;
        // The same stroke under two seqs makes insert fail and clears once.
        for (const auto& [seq, s] : reference)
            once = held.insert(s).second && once;
        long missing = 0;
        for (const Stroke& s : run.acknowledged)
            missing += held.count(s) ? 0 : 1;
        const bool ok = oneOrder && once && missing == 0;

        std::sort(run.latenciesMs.begin(), run.latenciesMs.end());
        const auto& l = run.latenciesMs;
        // With 1000 samples the p99 is index 990; min keeps small samples in range, so 50 samples
        // give index 49.
        const double p99 = l.empty() ? 0 : l[std::min(l.size() - 1, l.size() * 99 / 100)];
        const double p50 = l.empty() ? 0 : l[l.size() / 2];
        const long endKiB = rssKiB(service.processId());
        peakKiB = std::max(peakKiB, endKiB);
        // Clamped at zero when the peak is below the idle figure.
        const double perMember = double(std::max(0L, peakKiB - baseKiB)) / kMembers;
        // Divided by the whole run's time, including the settle phase.
        state.counters["relay_msgs/s"] = run.relayed / seconds;
        state.counters["p99_ms"] = p99;
        state.counters["KiB/member"] = perMember;
        state.counters["ok"] = ok ? 1 : 0;
        std::printf(
            "room load, %d members, a stroke batch every %d ms for %d s, one member cut off "
            "for %d s, the service killed (SIGKILL) and restarted once: %zu strokes numbered, "
            "%zu acknowledged, %.0f relay messages/s delivered live, latency median %.1f ms, "
            "p99 %.1f ms, service memory %.0f KiB per member (peak %ld KiB, idle %ld KiB); "
            "every member holds every acknowledged stroke exactly once in one order: %s%s\n",
            kMembers, kBatchEveryMs, gLoadSeconds, kCutOffMs / 1000, reference.size(),
            run.acknowledged.size(), run.relayed / seconds, p50, p99, perMember, peakKiB, baseKiB,
            ok ? "yes" : "NO",
            ok ? ""
               : qPrintable(QStringLiteral(" (settled %1, one order %2, once %3, missing %4)")
                                .arg(settled)
                                .arg(oneOrder)
                                .arg(once)
                                .arg(missing)));
        std::fflush(stdout);
        // Members and their sockets go before the service is terminated.
        members.clear();
        service.terminate();
        service.waitForFinished(5000);
        state.SetIterationTime(seconds);
        // The counters and the summary are already written when a failed check marks the run with
        // an error.
        if (!ok)
            state.SkipWithError("a member does not hold every acknowledged stroke once in order");
    }
}

// One iteration; its time is the member clock's seconds up to the end of the settle phase.
BENCHMARK(BM_RoomLoad16MembersWithFailures)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
