// zov-service under a signed-in mix (getPerson, getJoinedRooms, getDictionary)
// from 64 concurrent keep-alive loopback clients, beside the same clients
// fetching a static file from a minimal Boost.Beast server: requests per
// second and p99 latency of each, then the ratio (what our handling adds).
#include "service/handlers/crypto.h"
#include "service/server/service.h"
#include "service/storage/sqlite_storage.h"

#include <benchmark/benchmark.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>
#include <vector>

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using namespace zov::service;

namespace {

// Each run sends kClients × kRequestsPerClient requests, 64 × 300 = 19,200, and that count turns a
// measured rate back into the manual iteration time.
constexpr int kClients = 64;
constexpr int kRequestsPerClient = 300;
// Used both for the peer's io_context threads and for the service's options.threads, so both
// servers get the same number of worker threads.
constexpr int kServerThreads = 4;

// Results of one runClients pass; requestsPerSecond and the percentiles come from successful
// requests only, so failures are counted apart.
struct RunResult {
    double requestsPerSecond = 0;
    double p50Ms = 0;
    double p99Ms = 0;
    int failures = 0;
};

// Filled by the benchmarks and read by main after all runs; they stay zero if a benchmark skipped,
// which main checks before printing ratios.
RunResult gService, gStatic;

// One request template; an empty body means no content type or body is set on the request.
struct Target {
    http::verb verb;
    std::string target;
    std::string body;
};

// 64 threads, each with one keep-alive connection, sending its targets in turn.
RunResult runClients(unsigned short port, const std::vector<Target>& targets) {
    // One latency vector per client, so each thread writes only its own slot without a lock; they
    // are merged after the joins.
    std::vector<std::vector<double>> latencies(kClients);
    std::atomic<int> failures{0};
    // ready counts threads that have tried to connect, and go releases them all at once, so
    // connection setup stays out of the timed window.
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int c = 0; c < kClients; ++c) {
        threads.emplace_back([&, c] {
            net::io_context ioc;
            beast::tcp_stream stream(ioc);
            beast::error_code ec;
            stream.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port), ec);
            // Incremented even when connect failed, or the main thread would wait on ready
            // forever.
            ++ready;
            while (!go)
                std::this_thread::yield();
            // A client that could not connect charges all 300 of its requests as failures.
            if (ec) {
                failures += kRequestsPerClient;
                return;
            }
            beast::flat_buffer buffer;
            latencies[c].reserve(kRequestsPerClient);
            for (int i = 0; i < kRequestsPerClient; ++i) {
                // Offsetting by c staggers the mix: with three targets, client 0 starts with
                // getPerson, client 1 with the joined rooms and client 2 with the dictionary, so
                // all three kinds run at once from the start.
                const Target& t = targets[(c + i) % targets.size()];
                http::request<http::string_body> req{t.verb, t.target, 11};
                req.set(http::field::host, "127.0.0.1");
                req.keep_alive(true);
                if (!t.body.empty()) {
                    req.set(http::field::content_type, "application/x-www-form-urlencoded");
                    req.body() = t.body;
                }
                // Sets Content-Length from the body, 0 for the GETs, and the connection header to
                // match the keep-alive choice.
                req.prepare_payload();
                http::response<http::string_body> res;
                // The clock spans only the write and the read, so each sample is one round trip on
                // the already open connection.
                const auto start = std::chrono::steady_clock::now();
                http::write(stream, req, ec);
                if (!ec)
                    http::read(stream, buffer, res, ec);
                const auto end = std::chrono::steady_clock::now();
                // A transport error ends this client, since the stream's state is then unknown; a
                // non-200 reply only counts as a failure and the loop goes on over the same
                // connection. Failed requests add no latency sample.
                if (ec || res.result() != http::status::ok) {
                    ++failures;
                    if (ec)
                        return;
                    continue;
                }
                latencies[c].push_back(
                    std::chrono::duration<double, std::milli>(end - start).count());
            }
        });
    }
    while (ready < kClients)
        std::this_thread::yield();
    // Timing starts once every thread is connected and waiting, and ends after the last join, so
    // the slowest client bounds the run.
    const auto start = std::chrono::steady_clock::now();
    go = true;
    for (auto& t : threads)
        t.join();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::vector<double> all;
    for (const auto& l : latencies)
        all.insert(all.end(), l.begin(), l.end());
    std::sort(all.begin(), all.end());
    RunResult r;
    r.failures = failures;
    if (!all.empty()) {
        // Successful samples over wall time: 19,200 successes in 2 s give 9,600 req/s.
        r.requestsPerSecond = all.size() / seconds;
        r.p50Ms = all[all.size() / 2];
        // With 19,200 sorted samples this picks all[19008]; the min keeps the index inside the
        // vector.
        r.p99Ms = all[std::min(all.size() - 1, all.size() * 99 / 100)];
    }
    return r;
}

// The peer: the smallest Beast server that answers every GET with one file.
class StaticServer {
public:
    // Port 0 lets the system pick a free port, read back through port(). The first accept is
    // queued before the threads start, so run() has work waiting and does not return at once.
    explicit StaticServer(std::string path) : path_(std::move(path)), acceptor_(ioc_) {
        const tcp::endpoint ep(net::ip::make_address("127.0.0.1"), 0);
        acceptor_.open(ep.protocol());
        acceptor_.bind(ep);
        acceptor_.listen();
        accept();
        for (int i = 0; i < kServerThreads; ++i)
            threads_.emplace_back([this] { ioc_.run(); });
    }
    // stop() makes every run() return even with sessions still open, so the joins finish.
    ~StaticServer() {
        ioc_.stop();
        for (auto& t : threads_)
            t.join();
    }
    unsigned short port() const { return acceptor_.local_endpoint().port(); }

private:
    // Each session keeps itself alive through the shared_from_this captured in its pending
    // handler; once a read or write fails, no handler is queued and the last reference goes.
    struct Session : std::enable_shared_from_this<Session> {
        Session(tcp::socket s, const std::string& path) : stream(std::move(s)), path(path) {}
        void read() {
            // Clears the previous request so nothing from the last message on this keep-alive
            // connection carries into the next one.
            req = {};
            http::async_read(stream, buffer, req,
                             [self = shared_from_this()](beast::error_code ec, std::size_t) {
                                 if (ec)
                                     return;
                                 self->answer();
                             });
        }
        void answer() {
            http::file_body::value_type file;
            beast::error_code ec;
            file.open(path.c_str(), beast::file_mode::scan, ec);
            // Held in a member so the response outlives async_write; it is replaced only on the
            // next request, after this write completed.
            res = std::make_shared<http::response<http::file_body>>(
                std::piecewise_construct, std::make_tuple(std::move(file)),
                std::make_tuple(http::status::ok, req.version()));
            res->set(http::field::content_type, "application/json");
            // Echoes the client's keep-alive so the connection stays open for the following read.
            res->keep_alive(req.keep_alive());
            res->prepare_payload();
            http::async_write(stream, *res,
                              [self = shared_from_this()](beast::error_code ec, std::size_t) {
                                  // Starting the next read here closes the cycle read, answer,
                                  // write, read on one connection.
                                  if (!ec)
                                      self->read();
                              });
        }
        beast::tcp_stream stream;
        std::string path;
        beast::flat_buffer buffer;
        http::request<http::string_body> req;
        std::shared_ptr<http::response<http::file_body>> res;
    };

    void accept() {
        // Each connection gets its own strand, so its handlers never run at the same time across
        // the four threads.
        acceptor_.async_accept(net::make_strand(ioc_), [this](beast::error_code ec, tcp::socket s) {
            if (ec)
                return;
            std::make_shared<Session>(std::move(s), path_)->read();
            // Re-arms accept after each connection; an accept error ends accepting.
            accept();
        });
    }

    std::string path_;
    net::io_context ioc_;
    tcp::acceptor acceptor_;
    std::vector<std::thread> threads_;
};

void report(benchmark::State& state, const RunResult& r) {
    state.counters["req/s"] = r.requestsPerSecond;
    state.counters["p50_ms"] = r.p50Ms;
    state.counters["p99_ms"] = r.p99Ms;
    state.counters["failures"] = r.failures;
}

// Builds a throwaway SQLite store seeded with one user, a session and three rooms, then drives the
// real service with three signed-in requests.
void BM_ServiceSignedInMix(benchmark::State& state) {
    QTemporaryDir dir;
    auto storage =
        std::make_unique<SqliteStorage>(dir.filePath(QStringLiteral("service.db")).toStdString());
    SeedData seed;
    seed.dictionary = {{"banners", R"([{"url":"https://example.invalid/b.png","linkUrl":""}])"},
                       {"tim.signature", "sig"}};
    storage->replaceSeed(seed);
    UserRecord user;
    user.zone = "86";
    user.phone = "13800000001";
    user.nick = "bench";
    user.passwordHash = hashPassword("e14fcd72fc01736928c70c08a0328de5");
    storage->createUser(user);
    // Storage keys the session by the SHA-256 hex of this token while the clients send the raw
    // token; the session lasts one hour.
    const std::string token = toHex(randomBytes(32));
    SessionRecord session{user.id, std::time(nullptr), std::time(nullptr) + 3600, "pc"};
    storage->addSession(sha256Hex(token), session);
    for (int i = 0; i < 3; ++i) {
        RoomRecord room;
        room.name = "room" + std::to_string(i);
        room.creatorId = room.ownerId = user.id;
        room.userLimit = 4;
        room.createTime = std::time(nullptr);
        room.expireTime = room.createTime + 3600;
        storage->createRoom(room);
    }

    ServiceOptions options;
    options.port = 0;
    options.threads = kServerThreads;
    Service service(std::move(storage), options);
    std::string error;
    if (!service.listen(&error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    // The service runs on its own thread; stop() and then join end it after the run.
    std::thread loop([&] { service.run(false); });

    const std::string id = std::to_string(user.id);
    // Appended to every request so each one carries the user's id and session token.
    const std::string common =
        "&platform=PC&os_version=Debian&version_code=0&appVer=&channel=windows&deviceId=bench"
        "&device_model=PC&device_brand=windows&cur_user_id=" +
        id + "&token=" + token;
    const std::vector<Target> mix{
        {http::verb::post, "/index.php/api/user/getPerson",
         "userId=" + id + "&visitorId=" + id + "&needLoginType=1" + common},
        {http::verb::get,
         "/room/joinedRoom/list?userId=" + id + "&pageNo=1&pageSize=3&status=1" + common, ""},
        {http::verb::get, "/index.php/api/dictionary/all?userId=" + id + common, ""},
    };
    for (auto _ : state) {
        gService = runClients(service.port(), mix);
        // Requests over rate gives the run's wall time when none failed: 19,200 / 9,600 = 2 s. The
        // max keeps a run with no successes from dividing by zero.
        state.SetIterationTime(kClients * kRequestsPerClient /
                               std::max(1.0, gService.requestsPerSecond));
    }
    report(state, gService);
    service.stop();
    loop.join();
}

void BM_StaticFilePeer(benchmark::State& state) {
    QTemporaryDir dir;
    // About the size of the dictionary reply above.
    const std::string path = dir.filePath(QStringLiteral("static.json")).toStdString();
    // Written before the server starts; each request reopens it.
    std::ofstream(path)
        << R"({"data":[{"key":"banners","values":"[{\"url\":\"https://example.invalid/b.png\",\"linkUrl\":\"\"}]"},{"key":"tim.signature","values":"sig"}],"status":1})";
    StaticServer server(path);
    const std::vector<Target> targets{{http::verb::get, "/static.json", ""}};
    for (auto _ : state) {
        gStatic = runClients(server.port(), targets);
        state.SetIterationTime(kClients * kRequestsPerClient /
                               std::max(1.0, gStatic.requestsPerSecond));
    }
    report(state, gStatic);
}

// One iteration each, a single pass of 19,200 requests, with the time set from the measured rate.
BENCHMARK(BM_ServiceSignedInMix)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StaticFilePeer)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    // Ratios are printed only when both benchmarks produced successes; the p99 divisor is floored
    // at 1e-9.
    if (gService.requestsPerSecond > 0 && gStatic.requestsPerSecond > 0)
        std::printf(
            "%d clients: service %.0f req/s (p99 %.2f ms), static file %.0f req/s (p99 %.2f ms); "
            "throughput ratio service/static %.3f, p99 ratio service/static %.2f\n",
            kClients, gService.requestsPerSecond, gService.p99Ms, gStatic.requestsPerSecond,
            gStatic.p99Ms, gService.requestsPerSecond / gStatic.requestsPerSecond,
            gService.p99Ms / std::max(1e-9, gStatic.p99Ms));
    return 0;
}
