// zov-service's room relay under load: 16 simulated members (clients speaking
// the room protocol, no canvas) in one room, each sending a batch of two paint
// chunks every 500 ms for ZOV_BENCH_ROOM_SECONDS (default 20) against an
// in-process service on loopback. Printed: chunks numbered and stored per
// second, deliveries per second, fan-out latency (send to a peer's receipt)
// median and p99, the service's resident memory per member, and whether every
// member saw every chunk exactly once in one order.
#include "bench/resident_memory.h"
#include "service/handlers/crypto.h"
#include "service/relay/room_frame.h"
#include "service/server/service.h"
#include "service/storage/sqlite_storage.h"

#include <benchmark/benchmark.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <QByteArray>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;
using namespace zov::service;

namespace {

// Each member sends 2 × 2048-byte chunks every 500 ms, which is 4 chunks/s. Across 16 members that
// is 64 chunks/s, or roughly 1250 chunks over the default 20 s.
constexpr int kMembers = 16;
constexpr int kChunksPerBatch = 2;
constexpr int kChunkBytes = 2048;
constexpr auto kBatchEvery = std::chrono::milliseconds(500);

// Reads the benchmark's own process, which also hosts the service.
long residentKiB() {
    return residentKiBOf("self");
}

// One Shared per iteration is used by all members. sentAt maps (sender index, sender's chunk
// number) to its send time, and the receiver looks it up to get fan-out latency. Ticks send
// nothing once stopAt has passed.
struct Shared {
    std::mutex mutex;
    std::map<std::pair<int, int>, Clock::time_point> sentAt;  // (member, n) -> time
    std::vector<double> latenciesMs;
    Clock::time_point stopAt;
};

// One websocket client. Its async handlers capture shared_from_this, so the member lives while a
// read, write or timer is pending. Call open (blocking) before start, which begins the read loop
// and the send timer on the io_context.
class Member : public std::enable_shared_from_this<Member> {
public:
    Member(net::io_context& ioc, Shared& shared, int index)
        : ws_(ioc), timer_(ioc), shared_(shared), index_(index) {}

    // Sends the raw token as a Bearer header; the service stores only its SHA-256. Returns false
    // if the connect or the handshake fails.
    bool open(unsigned short port, std::int64_t roomId, std::int64_t userId,
              const std::string& token) {
        beast::error_code ec;
        beast::get_lowest_layer(ws_).connect(
            tcp::endpoint(net::ip::make_address("127.0.0.1"), port), ec);
        if (ec)
            return false;
        ws_.set_option(websocket::stream_base::decorator([token](websocket::request_type& r) {
            r.set(beast::http::field::authorization, "Bearer " + token);
        }));
        ws_.handshake("127.0.0.1",
                      "/room/1/" + std::to_string(roomId) + "/" + std::to_string(userId), ec);
        ws_.binary(true);
        return !ec;
    }

    void start() {
        read();
        tick();
    }

    // Holds the paintSeq of every paint.broadcast frame received, whether it is a reply or a
    // broadcast. The exactly-once check therefore expects one frame per chunk sent by any member,
    // including the member's own chunks.
    std::vector<std::int64_t> seqs;  // every paintSeq heard, in arrival order
    int sent = 0;

private:
    // Re-arms itself after each batch. It stops on a timer error or once stopAt has passed,
    // leaving only reads pending.
    void tick() {
        timer_.expires_after(kBatchEvery);
        timer_.async_wait([self = shared_from_this()](beast::error_code ec) {
            if (ec || Clock::now() >= self->shared_.stopAt)
                return;
            for (int i = 0; i < kChunksPerBatch; ++i)
                self->sendChunk();
            self->tick();
        });
    }

    // Chunk layout is byte 0 = 4, bytes 1–4 = sender index, bytes 5–8 = n, then 'x' up to 2049
    // bytes, sent as base64. Native byte order is safe here because only this process decodes it.
    void sendChunk() {
        const int n = ++sent;
        QByteArray chunk(1 + kChunkBytes, 'x');
        chunk[0] = 4;
        std::memcpy(chunk.data() + 1, &index_, 4);
        std::memcpy(chunk.data() + 5, &n, 4);
        RoomEnvelope e;
        e.action = QStringLiteral("paint.broadcast");
        e.msgType = QStringLiteral("request");
        e.direction = QStringLiteral("c2s");
        e.data = {{QStringLiteral("startId"), n},
                  {QStringLiteral("endId"), n},
                  {QStringLiteral("data"), QString::fromLatin1(chunk.toBase64())},
                  {QStringLiteral("type"), 0}};
        {
            std::lock_guard<std::mutex> lock(shared_.mutex);
            // The time is stamped before queuing, so the measured latency includes time spent
            // waiting in this member's write queue.
            shared_.sentAt[{index_, n}] = Clock::now();
        }
        // A websocket stream allows one outstanding async_write. writing_ and the queue chain
        // writes one after another. The front string must stay alive until its completion handler
        // pops it.
        queue_.push_back(encodeRoomFrame(e));
        if (!writing_)
            writeNext();
    }

    void writeNext() {
        if (queue_.empty())
            return;
        writing_ = true;
        ws_.async_write(net::buffer(queue_.front()),
                        [self = shared_from_this()](beast::error_code ec, std::size_t) {
                            self->writing_ = false;
                            self->queue_.pop_front();
                            if (!ec)
                                self->writeNext();
                        });
    }

    // Handles one message per read and then empties the buffer. A read error ends the loop.
    void read() {
        ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec)
                return;
            const auto data = self->buffer_.cdata();
            self->onMessage(static_cast<const char*>(data.data()), data.size());
            self->buffer_.consume(self->buffer_.size());
            self->read();
        });
    }

    // Only broadcast frames give a latency sample, and only if their decoded content holds at
    // least the 9 bytes of tag, sender and number. Keys missing from sentAt are ignored.
    void onMessage(const char* bytes, std::size_t size) {
        const auto e = decodeRoomFrame(bytes, size);
        if (!e || e->action != QLatin1String("paint.broadcast"))
            return;
        seqs.push_back(
            static_cast<std::int64_t>(e->data.value(QStringLiteral("paintSeq")).toDouble()));
        if (e->msgType != QLatin1String("broadcast"))
            return;
        const QByteArray chunk = QByteArray::fromBase64(
            e->data.value(QStringLiteral("paintContent")).toString().toLatin1());
        if (chunk.size() < 9)
            return;
        int from = 0, n = 0;
        std::memcpy(&from, chunk.constData() + 1, 4);
        std::memcpy(&n, chunk.constData() + 5, 4);
        const auto now = Clock::now();
        std::lock_guard<std::mutex> lock(shared_.mutex);
        const auto it = shared_.sentAt.find({from, n});
        if (it != shared_.sentAt.end())
            shared_.latenciesMs.push_back(
                std::chrono::duration<double, std::milli>(now - it->second).count());
    }

    websocket::stream<beast::tcp_stream> ws_;
    net::steady_timer timer_;
    beast::flat_buffer buffer_;
    std::deque<std::string> queue_;
    bool writing_ = false;
    Shared& shared_;
    int index_;
};

// Filled by the benchmark body and printed by main; chunks == 0 tells main the relay run did not
// happen.
struct Result {
    double chunksPerSecond = 0, deliveriesPerSecond = 0, p50Ms = 0, p99Ms = 0, kibPerMember = 0;
    bool exactlyOnceInOrder = false;
    long chunks = 0;
};
Result gResult;

// ZOV_BENCH_ROOM_SECONDS is parsed with atoi, so an unset, zero, negative or non-numeric value
// such as "abc" falls back to 20. The body creates 16 users, each with a one-hour session, and one
// room. users[0] is creator and owner; the other 15 are seated explicitly.
void BM_RoomRelay16Members(benchmark::State& state) {
    const char* env = std::getenv("ZOV_BENCH_ROOM_SECONDS");
    const int seconds = env && std::atoi(env) > 0 ? std::atoi(env) : 20;
    QTemporaryDir dir;
    auto storage =
        std::make_unique<SqliteStorage>(dir.filePath(QStringLiteral("service.db")).toStdString());
    std::vector<std::int64_t> users;
    std::vector<std::string> tokens;
    for (int i = 0; i < kMembers; ++i) {
        UserRecord u;
        u.zone = "86";
        u.phone = "1380000" + std::to_string(1000 + i);
        u.nick = "m" + std::to_string(i);
        storage->createUser(u);
        const std::string token = toHex(randomBytes(32));
        storage->addSession(sha256Hex(token), SessionRecord{u.id, std::time(nullptr),
                                                            std::time(nullptr) + 3600, "pc"});
        users.push_back(u.id);
        tokens.push_back(token);
    }
    RoomRecord room;
    room.name = "bench";
    room.creatorId = room.ownerId = users[0];
    room.userLimit = kMembers;
    room.createTime = std::time(nullptr);
    room.expireTime = room.createTime + 3600;
    storage->createRoom(room);
    for (int i = 1; i < kMembers; ++i)
        storage->seatMember(room.id, users[i], kMembers, std::time(nullptr));

    ServiceOptions options;
    // Port 0 lets the system pick a free port; members read it back from service.port().
    options.port = 0;
    Service service(std::move(storage), options);
    std::string error;
    if (!service.listen(&error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    // The service runs on its own thread while the members' io_context runs on this one.
    std::thread loop([&] { service.run(false); });

    for (auto _ : state) {
        Shared shared;
        net::io_context ioc;
        // Measured before any member connects, so the growth includes every socket and queue the
        // service creates for them.
        const long before = residentKiB();
        std::vector<std::shared_ptr<Member>> members;
        for (int i = 0; i < kMembers; ++i) {
            members.push_back(std::make_shared<Member>(ioc, shared, i));
            if (!members.back()->open(service.port(), room.id, users[i], tokens[i])) {
                state.SkipWithError("a member could not open its socket");
                break;
            }
        }
        const auto start = Clock::now();
        shared.stopAt = start + std::chrono::seconds(seconds);
        for (auto& m : members)
            m->start();
        // Run until the sending stops and the last chunks had time to arrive.
        ioc.run_until(shared.stopAt + std::chrono::seconds(2));
        const long after = residentKiB();
        long total = 0;
        for (auto& m : members)
            total += m->sent;
        // Passes only if every member heard exactly total frames numbered 1, 2, …, total. With
        // 1248 chunks, each member must hold 1..1248 in that order, which shows the service
        // numbers chunks without gaps and gives everyone the same order.
        bool ok = true;
        for (auto& m : members) {
            ok = ok && static_cast<long>(m->seqs.size()) == total;
            for (std::size_t i = 0; ok && i < m->seqs.size(); ++i)
                ok = m->seqs[i] == static_cast<std::int64_t>(i + 1);
        }
        std::sort(shared.latenciesMs.begin(), shared.latenciesMs.end());
        const auto& l = shared.latenciesMs;
        gResult.chunks = total;
        gResult.chunksPerSecond = total / double(seconds);
        gResult.deliveriesPerSecond = l.size() / double(seconds);
        gResult.p50Ms = l.empty() ? 0 : l[l.size() / 2];
        // For example, 1000 samples give index 990; the min keeps the index in range.
        gResult.p99Ms = l.empty() ? 0 : l[std::min(l.size() - 1, l.size() * 99 / 100)];
        // The members live in this process too; their share is small next to
        // the service's queues and sockets, and is counted in.
        gResult.kibPerMember = double(after - before) / kMembers;
        gResult.exactlyOnceInOrder = ok;
        // The iteration is reported as the configured send period, leaving out setup and the 2 s
        // grace.
        state.SetIterationTime(seconds);
    }
    state.counters["chunks/s"] = gResult.chunksPerSecond;
    state.counters["deliveries/s"] = gResult.deliveriesPerSecond;
    state.counters["p50_ms"] = gResult.p50Ms;
    state.counters["p99_ms"] = gResult.p99Ms;
    state.counters["KiB/member"] = gResult.kibPerMember;
    // Stopping the service lets run() return so the thread can be joined.
    service.stop();
    loop.join();
}

BENCHMARK(BM_RoomRelay16Members)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

extern int gLoadSeconds;
extern int gClientStrokes;
void startRoomClientApplication(int argc, char** argv);
void endRoomClientApplication();
bool printRoomClientSummary();

int main(int argc, char** argv) {
    // --load_seconds=N: how long the load run with failures sends (default 60).
    // --client_strokes=N: how many strokes the client part times (default 60).
    int kept = 1;
    // Removes this program's own flags before benchmark::Initialize, compacting argv in place and
    // keeping argv[0]. A flag with a non-positive value such as --load_seconds=0 is kept, then
    // reported as unrecognized, and main returns 1.
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--load_seconds=", 15) == 0 && std::atoi(argv[i] + 15) > 0)
            gLoadSeconds = std::atoi(argv[i] + 15);
        else if (std::strncmp(argv[i], "--client_strokes=", 17) == 0 && std::atoi(argv[i] + 17) > 0)
            gClientStrokes = std::atoi(argv[i] + 17);
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // The client part is started before the benchmarks run and ended only after its summary is
    // printed.
    startRoomClientApplication(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const bool clientOk = printRoomClientSummary();
    endRoomClientApplication();
    // A zero chunk count means a benchmark filter skipped the relay run, so only the client result
    // decides the exit status.
    if (gResult.chunks == 0)
        return clientOk ? 0 : 1;  // the relay run was filtered out
    std::printf(
        "%d members, %d chunks of %d bytes every %lld ms each: %ld chunks, %.1f chunks/s stored "
        "and numbered, %.1f deliveries/s, fan-out latency median %.2f ms, p99 %.2f ms, "
        "%.0f KiB resident per member; every member saw every chunk once in one order: %s\n",
        kMembers, kChunksPerBatch, kChunkBytes, static_cast<long long>(kBatchEvery.count()),
        gResult.chunks, gResult.chunksPerSecond, gResult.deliveriesPerSecond, gResult.p50Ms,
        gResult.p99Ms, gResult.kibPerMember, gResult.exactlyOnceInOrder ? "yes" : "NO");
    // Exits with 0 only if the ordering check and the client summary both pass.
    return gResult.exactlyOnceInOrder && clientOk ? 0 : 1;
}
