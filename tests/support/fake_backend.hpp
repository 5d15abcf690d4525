// A stand-in for the maker's backend (and any other HTTP service the
// program talks to) on loopback, for tests and benchmarks.
//
// It listens on 127.0.0.1 on a free port, over plain HTTP or over TLS with a
// certificate made at start (its PEM file is the CA file a client is given).
// Each route, a method and an exact path, answers with what the test
// scripted: a status, headers, a body, a delay before the headers, a body
// sent in chunks with pauses between them (server-sent events are such
// chunks), or a body cut off after some bytes with the connection closed.
// Every request is recorded as it arrived (method, path and query, headers,
// body, the client's port), and connections are counted by the client's
// address and port, so that a test can see whether its client reused one.
// A request to a path no route names is answered 404 and recorded too.
// A route may also go silent, before its status line or after some chunks,
// and hold the connection without a byte more until the client gives up on
// it (which the fake counts) or the fake stops: a server that took the
// request and then sent nothing.
//
// Keep-alive connections stay open for thousands of requests, as a real
// server's would, so that connection reuse is the client's doing. An idle
// one is closed after a second, unless the test keeps it longer: stopping
// the fake waits for every connection still open to reach that limit.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "support/temp_dir.hpp"
#include "support/test_certificate.hpp"

namespace httplib {
class Server;
}

namespace sondrel::testing {

struct FakeAnswer {
    int status = 200;
    std::string content_type = "application/json";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    // Waits this long before the status line is sent.
    std::chrono::milliseconds delay_before_headers{0};
    // When not empty, the body is these pieces, sent with chunked transfer
    // encoding, with `pause_between_chunks` before every piece but the first
    // (`body` is then not used).
    std::vector<std::string> chunks;
    std::chrono::milliseconds pause_between_chunks{0};
    // The chunks are sent this many times over: a long answer without
    // holding all of it in memory.
    std::size_t repeat_chunks = 1;
    // The headers announce the whole body's length, but the connection is
    // closed after this many bytes of it.
    std::optional<std::size_t> close_after_bytes;
    // Once the chunks are out (with no chunks: before the status line),
    // nothing more is sent, and the connection is held open until the
    // client closes it or the fake stops.
    bool then_silent = false;

    static FakeAnswer json(int status, std::string body);
    // A "text/event-stream" answer of these events, one chunk each.
    static FakeAnswer events(std::vector<std::string> events, std::chrono::milliseconds pause = {});
    // A request taken and never answered: not even a status line.
    static FakeAnswer silence();
};

// One server-sent event with a single data line.
std::string sse_event(std::string_view data);

struct RecordedRequest {
    std::string method;
    std::string path;    // without the query
    std::string target;  // path and query as sent
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    int client_port = 0;

    // The first header of that name (ASCII case ignored), or nullptr.
    const std::string* header(std::string_view name) const;
};

using Responder = std::function<FakeAnswer(const RecordedRequest&)>;

struct FakeBackendOptions {
    bool tls = false;
    // The names the TLS certificate is made for.
    std::vector<std::string> certificate_names = {"localhost", "127.0.0.1"};
    // Request threads; 0 keeps the library's pool, which is small enough to
    // make a client's parallel requests wait for each other.
    std::size_t workers = 0;
    // How long a keep-alive connection may wait idle for its next request.
    // Short, so that a test whose client outlives the fake (the program's
    // clients live as long as the process) ends soon. A test that counts
    // connections keeps them beyond any pause between its requests, as it
    // would otherwise count the ones the fake closed, and lets its client,
    // which closes them, go before the fake.
    std::chrono::seconds idle_connection_limit{1};

    static FakeBackendOptions plain() { return {}; }
    static FakeBackendOptions with_tls(std::vector<std::string> names = {"localhost", "127.0.0.1"}) {
        FakeBackendOptions options;
        options.tls = true;
        options.certificate_names = std::move(names);
        return options;
    }
};

class FakeBackend {
public:
    explicit FakeBackend(FakeBackendOptions options = {});
    ~FakeBackend();
    FakeBackend(const FakeBackend&) = delete;
    FakeBackend& operator=(const FakeBackend&) = delete;

    // The route's answers come from `responder`, called once per request.
    void on(const std::string& method, const std::string& path, Responder responder);
    // The route answers `answer` to every request.
    void answer(const std::string& method, const std::string& path, FakeAnswer answer);
    // The route answers these in turn; the last one repeats.
    void answer_in_turn(const std::string& method, const std::string& path, std::vector<FakeAnswer> answers);

    std::uint16_t port() const { return port_; }
    // "http://127.0.0.1:{port}" or "https://127.0.0.1:{port}".
    std::string base_url() const;
    // The PEM file of the certificate (TLS only).
    const std::string& ca_file() const { return ca_file_; }

    std::vector<RecordedRequest> requests() const;
    std::vector<RecordedRequest> requests_to(std::string_view path) const;
    std::size_t connection_count() const;
    // Bytes of chunked bodies the server has handed to its connections.
    std::size_t chunk_bytes_sent() const { return chunk_bytes_sent_.load(); }
    // Silent answers (then_silent) whose client closed the connection.
    std::size_t closed_while_silent() const { return closed_while_silent_.load(); }

private:
    void handle(const void* request, void* response);
    // Waits unless the server is stopping; false when it is.
    bool pause(std::chrono::milliseconds duration);
    // Sends nothing until the client of that port closes its connection
    // (counted) or the server stops.
    void stay_silent(int client_port);

    FakeBackendOptions options_;
    TempDir dir_;
    std::unique_ptr<TestCertificate> certificate_;
    std::string ca_file_;
    std::unique_ptr<httplib::Server> server_;
    std::uint16_t port_ = 0;
    std::thread listener_;

    mutable std::mutex mutex_;
    std::condition_variable stopping_changed_;
    bool stopping_ = false;
    std::map<std::pair<std::string, std::string>, Responder> routes_;
    std::vector<RecordedRequest> requests_;
    std::set<int> client_ports_;
    std::atomic<std::size_t> chunk_bytes_sent_{0};
    std::atomic<std::size_t> closed_while_silent_{0};
};

}  // namespace sondrel::testing
