// How soon a request given up by its stop check ends, at each step where a
// silent peer can hold it: the host name lookup (a name server that never
// answers), connecting (a server whose queue of connections is full), the
// TLS handshake (a server that takes the connection and never answers) and
// waiting for the headers (a plain HTTP server that takes the request and
// sends nothing). Stop is asked 0.5 s after the start, as a click would.
//
// Reported per step: Time is the time from Stop to the end of the request
// (manual time); stop_said_yes is when, after the start, the stop check
// first answered yes, ended_after when the request ended. The lookup step
// needs root (a name server on port 53 and a mount namespace, see
// support/silent_name_server.hpp) and says so otherwise.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "http/http_request.hpp"
#include "support/fake_backend.hpp"
#include "support/loopback.hpp"
#include "support/silent_name_server.hpp"
#include "support/wait_until.hpp"

namespace sondrel {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kStopAt = 500ms;

double seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

// Limits far beyond any step here, so that only the stop check ends one.
std::shared_ptr<http::Client> patient_client() {
    http::ClientOptions options;
    options.connect_timeout = 60s;
    options.request_timeout = 60s;
    return http::Client::create(options).value();
}

// One request to `url`, given up 0.5 s after its start; false (and the
// benchmark marked failed) when it ended any other way.
bool time_one_stop(benchmark::State& state, const std::shared_ptr<http::Client>& client, const std::string& url) {
    const Clock::time_point started = Clock::now();
    std::optional<Clock::time_point> said_yes;
    http::Outcome outcome = http::new_http_request(client, "GET", url)
                                .stop_when([&] {
                                    if (Clock::now() - started < kStopAt) return false;
                                    if (!said_yes) said_yes = Clock::now();
                                    return true;
                                })
                                .send();
    const Clock::time_point ended = Clock::now();
    if (outcome.ok() || outcome.failure().kind != http::FailureKind::stopped) {
        state.SkipWithError(("the request was not stopped: " + (outcome.ok() ? std::string("it was answered")
                                                                            : outcome.failure().text))
                                .c_str());
        return false;
    }
    state.SetIterationTime(seconds(ended - (started + kStopAt)));
    state.counters["stop_said_yes"] += seconds(*said_yes - started);
    state.counters["ended_after"] += seconds(ended - started);
    return true;
}

void average_counters(benchmark::State& state) {
    for (const char* name : {"stop_said_yes", "ended_after"}) {
        state.counters[name] = benchmark::Counter(state.counters[name], benchmark::Counter::kAvgIterations);
    }
}

// The name server never answers; the resolver's defaults (5 s, 2 attempts)
// hold the lookup 10 s unless the request leaves it behind. Between rounds
// the server answers, so that no lookup of one round runs into the next.
void BM_StopDuringLookup(benchmark::State& state) {
    auto client = patient_client();
    for (auto _ : state) {
        testing::SilentNameServer server;
        if (!server.failure().empty()) {
            state.SkipWithError(("skipped: needs root: " + server.failure()).c_str());
            return;
        }
        const std::size_t threads_before = testing::thread_count();
        bool stopped = false;
        const std::string refused = testing::in_name_server_namespace(server, "", [&] {
            stopped = time_one_stop(state, client, "http://backend.sondrel-test.invalid/");
        });
        if (!refused.empty()) {
            state.SkipWithError(("skipped: needs root: " + refused).c_str());
            return;
        }
        if (!stopped) return;
        if (server.queries_for("backend.sondrel-test.invalid") == 0) {
            state.SkipWithError("the name server saw no query");
            return;
        }
        server.answer_no_such_name();
        testing::wait_until([&] { return testing::thread_count() == threads_before; });
    }
    average_counters(state);
}
BENCHMARK(BM_StopDuringLookup)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// Rounds of one request each to `url`.
void time_stops(benchmark::State& state, const std::string& url) {
    auto client = patient_client();
    for (auto _ : state) {
        if (!time_one_stop(state, client, url)) break;
    }
    average_counters(state);
}

// A socket listening on loopback that never accepts, with its port.
struct Listener {
    explicit Listener(int backlog) : fd(::socket(AF_INET, SOCK_STREAM, 0)), port(testing::bind_loopback(fd)) {
        ::listen(fd, backlog);
    }
    ~Listener() { ::close(fd); }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    int fd;
    std::uint16_t port;
};

// A queue (of one) filled and never emptied: the kernel drops the
// request's SYNs.
void BM_StopWhileConnecting(benchmark::State& state) {
    const Listener server(0);
    const int queued = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in address = testing::loopback_address(server.port);
    ::connect(queued, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    time_stops(state, "http://127.0.0.1:" + std::to_string(server.port) + "/");
    ::close(queued);
}
BENCHMARK(BM_StopWhileConnecting)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The kernel takes the connection into the listening socket's queue, and
// nobody reads the client's hello.
void BM_StopDuringTlsHandshake(benchmark::State& state) {
    const Listener server(16);
    time_stops(state, "https://127.0.0.1:" + std::to_string(server.port) + "/");
}
BENCHMARK(BM_StopDuringTlsHandshake)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_StopWaitingForTheHeaders(benchmark::State& state) {
    testing::FakeBackend backend;
    backend.answer("GET", "/silent", testing::FakeAnswer::silence());
    time_stops(state, backend.base_url() + "/silent");
}
BENCHMARK(BM_StopWaitingForTheHeaders)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sondrel
