/*
 * Runs a scripted HTTP or HTTPS server on loopback for tests, built on cpp-httplib. The
 * constructor builds the server, sends six methods on every path to handle(), raises the listen
 * backlog, and starts a listener thread that it waits on until it runs. handle() records each
 * request under mutex_, looks up the responder for its exact method and path, and turns the
 * FakeAnswer into a plain body, a chunked stream, a body cut short or silence. pause() and
 * stay_silent() watch stopping_, so the destructor can release held handlers before it stops the
 * server, shuts down the sockets still open on its port and joins the listener.
 */
#include "support/fake_backend.hpp"

#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "support/wait_until.hpp"

namespace sondrel::testing {

namespace {

// Only ASCII letters are folded; any other byte must match exactly.
bool equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Any family other than IPv4 or IPv6 gives -1, which never equals a real port.
int port_of(const sockaddr_storage& address) {
    if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    return -1;
}

// The socket of this process that connects the server's port to the
// client's, or -1. The library hands its handlers no socket; the request's
// client port names the connection as well.
int connection_socket(int server_port, int client_port) {
    // The error_code overload means a missing or unreadable /proc yields an empty loop instead of
    // an exception.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        const std::string name = entry.path().filename().string();
        int fd = -1;
        // Each entry's name is a descriptor number; names that do not parse are skipped.
        if (std::from_chars(name.data(), name.data() + name.size(), fd).ec != std::errc{}) continue;
        sockaddr_storage local{};
        sockaddr_storage peer{};
        socklen_t local_size = sizeof local;
        socklen_t peer_size = sizeof peer;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &local_size) != 0) continue;
        // Descriptors that are not sockets fail getsockname, and the listening socket has no peer
        // and fails getpeername, so both are skipped.
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peer_size) != 0) continue;
        if (port_of(local) == server_port && port_of(peer) == client_port) return fd;
    }
    return -1;
}

// Ends every connection the server still has on its port: a keep-alive
// connection waiting for its client's next request would otherwise hold its
// server thread, and the fake's end, until the idle limit.
void shut_connections(int server_port) {
    // The same scan as connection_socket, but every connected socket on the server's port is
    // taken, whatever the client's port.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        const std::string name = entry.path().filename().string();
        int fd = -1;
        if (std::from_chars(name.data(), name.data() + name.size(), fd).ec != std::errc{}) continue;
        sockaddr_storage local{};
        sockaddr_storage peer{};
        socklen_t local_size = sizeof local;
        socklen_t peer_size = sizeof peer;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &local_size) != 0) continue;
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peer_size) != 0) continue;
        // shutdown rather than close: the descriptor stays with httplib, which closes it itself,
        // while a read blocked on it returns at once.
        if (port_of(local) == server_port) ::shutdown(fd, SHUT_RDWR);
    }
}

}  // namespace

// Status and body keep their defaults; only then_silent is set, and with no chunks that means
// nothing is sent at all.
FakeAnswer FakeAnswer::silence() {
    FakeAnswer answer;
    answer.then_silent = true;
    return answer;
}

FakeAnswer FakeAnswer::json(int status, std::string body) {
    FakeAnswer answer;
    answer.status = status;
    answer.body = std::move(body);
    return answer;
}

// The status stays 200; each event is one chunk, and the pause falls between events, not before
// the first.
FakeAnswer FakeAnswer::events(std::vector<std::string> events, std::chrono::milliseconds pause) {
    FakeAnswer answer;
    answer.content_type = "text/event-stream";
    answer.chunks = std::move(events);
    answer.pause_between_chunks = pause;
    return answer;
}

// The blank line after the data line ends the event.
std::string sse_event(std::string_view data) { return "data: " + std::string(data) + "\n\n"; }

// A linear scan in arrival order, so the first of repeated headers is returned.
const std::string* RecordedRequest::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (equals_ignoring_case(key, name)) return &value;
    }
    return nullptr;
}

FakeBackend::FakeBackend(FakeBackendOptions options) : options_(std::move(options)) {
    if (options_.tls) {
        certificate_ = std::make_unique<TestCertificate>(options_.certificate_names);
        ca_file_ = dir_.file("fake-backend.pem");
        // The CA file lives in dir_, so it lasts as long as the fake does.
        std::ofstream(ca_file_) << certificate_->pem();
        server_ = std::make_unique<httplib::SSLServer>(certificate_->certificate(), certificate_->key());
    } else {
        server_ = std::make_unique<httplib::Server>();
    }
    if (!server_->is_valid()) throw std::runtime_error("fake backend: server not valid");
    if (options_.workers > 0) {
        const std::size_t workers = options_.workers;
        // Each call of the factory makes a new pool of the requested size.
        server_->new_task_queue = [workers] { return new httplib::ThreadPool(workers); };
    }
    // A large cap, so that during a test the server never closes a connection because of its
    // request count.
    server_->set_keep_alive_max_count(1'000'000);
    // Headers and body go out in separate writes; without this, Nagle holds
    // the body until the client acknowledges the headers.
    server_->set_tcp_nodelay(true);
    // An idle keep-alive connection holds a server thread, and stopping
    // waits for it to reach this limit.
    server_->set_keep_alive_timeout(options_.idle_connection_limit.count());
    // A single handler for every method; since ".*" matches any path, routing by exact path is
    // done in handle().
    const auto handler = [this](const httplib::Request& request, httplib::Response& response) {
        handle(&request, &response);
    };
    server_->Get(".*", handler);
    server_->Post(".*", handler);
    server_->Put(".*", handler);
    server_->Patch(".*", handler);
    server_->Delete(".*", handler);
    server_->Options(".*", handler);
    // The library listens with a backlog of 5: a client that fans out a
    // dozen requests at once would have the kernel drop the rest of its
    // connection attempts, to be sent again a second later. Listening again
    // on the same socket raises the backlog.
    int listening_socket = -1;
    // The callback is given the socket being bound, so once bind_to_any_port returns,
    // listening_socket holds its descriptor.
    server_->set_socket_options([&listening_socket](int socket) {
        httplib::default_socket_options(socket);
        listening_socket = socket;
    });
    // Port 0 is never requested by hand: bind_to_any_port picks a free port and returns it, or a
    // value not above zero on failure.
    const int port = server_->bind_to_any_port("127.0.0.1");
    if (port <= 0) throw std::runtime_error("fake backend: cannot listen");
    // Calling listen again on a socket that is already listening only replaces its backlog, here
    // with 128.
    if (listening_socket >= 0) ::listen(listening_socket, 128);
    port_ = static_cast<std::uint16_t>(port);
    listener_ = std::thread([this] { server_->listen_after_bind(); });
    // stop() does nothing to a server that is not running yet, so a fake
    // destroyed at once would leave its listener waiting for ever.
    if (!wait_until([this] { return server_->is_running(); })) {
        // A constructor that throws runs no destructor, and destroying a joinable std::thread ends
        // the process, so the listener is stopped and joined here first.
        server_->stop();
        listener_.join();
        throw std::runtime_error("fake backend: the listener did not start");
    }
}

// The order matters: stopping_ is set first so that pauses and silent handlers return, then
// accepting stops, then open connections are shut so that idle reads end, and only then is the
// listener joined.
FakeBackend::~FakeBackend() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stopping_changed_.notify_all();
    server_->stop();
    shut_connections(port_);
    listener_.join();
}

// Taken under mutex_, so routes may be set while requests are handled; a second call for the same
// method and path replaces the first.
void FakeBackend::on(const std::string& method, const std::string& path, Responder responder) {
    std::lock_guard lock(mutex_);
    routes_[{method, path}] = std::move(responder);
}

void FakeBackend::answer(const std::string& method, const std::string& path, FakeAnswer answer) {
    // The answer is copied into the responder, and each call returns a fresh copy of it.
    on(method, path, [answer](const RecordedRequest&) { return answer; });
}

void FakeBackend::answer_in_turn(const std::string& method, const std::string& path,
                                 std::vector<FakeAnswer> answers) {
    // std::function needs a copyable callable and a mutex cannot be copied, so the lock and the
    // counter sit behind a shared_ptr that every copy of the responder shares.
    auto state = std::make_shared<std::pair<std::mutex, std::size_t>>();
    on(method, path, [answers = std::move(answers), state](const RecordedRequest&) {
        std::lock_guard lock(state->first);
        // Clamped to the last answer: with three answers, requests one to three get indices 0 to
        // 2, and every later request gets 2.
        const std::size_t index = std::min(state->second++, answers.size() - 1);
        return answers.at(index);
    });
}

std::string FakeBackend::base_url() const {
    return std::string(options_.tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

// Returns a copy taken under the lock, so the caller can read it while requests keep arriving.
std::vector<RecordedRequest> FakeBackend::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

// path holds no query, so requests to the same path with different queries are all returned.
std::vector<RecordedRequest> FakeBackend::requests_to(std::string_view path) const {
    std::lock_guard lock(mutex_);
    std::vector<RecordedRequest> found;
    for (const RecordedRequest& request : requests_) {
        if (request.path == path) found.push_back(request);
    }
    return found;
}

// Counts distinct client ports, so several requests over one reused connection count once.
std::size_t FakeBackend::connection_count() const {
    std::lock_guard lock(mutex_);
    return client_ports_.size();
}

bool FakeBackend::pause(std::chrono::milliseconds duration) {
    std::unique_lock lock(mutex_);
    // True when the whole duration passed; false as soon as stopping_ becomes true, which
    // notify_all in the destructor reports at once.
    return !stopping_changed_.wait_for(lock, duration, [this] { return stopping_; });
}

void FakeBackend::stay_silent(int client_port) {
    // The socket is looked up once; when none is found, the loop only waits in steps of 20 ms for
    // the fake to stop.
    const int socket = connection_socket(port_, client_port);
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
        }
        // Only looked at, never read: the client sends nothing more on it
        // but its closing.
        pollfd watched{socket, POLLRDHUP, 0};
        if (socket < 0) {
            if (!pause(std::chrono::milliseconds(20))) return;
        } else if (::poll(&watched, 1, 20) > 0 && (watched.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0) {
            ++closed_while_silent_;
            return;
        }
    }
}

// Takes void pointers, so the header needs no httplib request or response types; the casts restore
// them.
void FakeBackend::handle(const void* raw_request, void* raw_response) {
    const auto& request = *static_cast<const httplib::Request*>(raw_request);
    auto& response = *static_cast<httplib::Response*>(raw_response);

    RecordedRequest record;
    record.method = request.method;
    record.path = request.path;
    record.target = request.target;
    for (const auto& [name, value] : request.headers) {
        // httplib adds these itself; they did not come from the client.
        if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT") continue;
        record.headers.emplace_back(name, value);
    }
    record.body = request.body;
    // The client's port names the connection, both for counting connections and for finding its
    // socket when going silent.
    record.client_port = request.remote_port;

    // The responder is copied out under the lock and called after it, so a slow responder does not
    // hold mutex_ while other requests are recorded.
    Responder responder;
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(record);
        client_ports_.insert(request.remote_port);
        if (auto route = routes_.find({request.method, request.path}); route != routes_.end()) {
            responder = route->second;
        }
    }
    // A request without a route gets a JSON 404 and is still recorded above.
    FakeAnswer answer = responder ? responder(record)
                                  : FakeAnswer::json(404, R"({"errorCode":"not_found","message":"no route"})");

    if (answer.then_silent && answer.chunks.empty()) {
        // The handler blocks here until the client closes or the fake stops, so nothing is written
        // while the connection is held.
        stay_silent(record.client_port);
        return;
    }
    // If the fake stops during the delay, the handler returns before setting any status.
    if (answer.delay_before_headers.count() > 0 && !pause(answer.delay_before_headers)) return;
    response.status = answer.status;
    for (const auto& [name, value] : answer.headers) response.set_header(name, value);

    if (!answer.chunks.empty()) {
        // The provider runs after handle() returns, so it captures its own copy of the answer and
        // the client's port.
        response.set_chunked_content_provider(
            answer.content_type, [this, answer, client = record.client_port](std::size_t, httplib::DataSink& sink) {
                for (std::size_t round = 0; round < answer.repeat_chunks; ++round) {
                    for (std::size_t i = 0; i < answer.chunks.size(); ++i) {
                        // A pause comes before every write but the very first: with two chunks
                        // repeated twice, three of the four writes are preceded by a pause.
                        if ((i > 0 || round > 0) && answer.pause_between_chunks.count() > 0 &&
                            !pause(answer.pause_between_chunks)) {
                            // Returning false from the provider ends the response without the
                            // final chunk.
                            return false;
                        }
                        if (!sink.write(answer.chunks[i].data(), answer.chunks[i].size())) return false;
                        // Bytes are counted only after the sink has accepted them.
                        chunk_bytes_sent_ += answer.chunks[i].size();
                    }
                }
                if (answer.then_silent) {
                    stay_silent(client);
                    // After going silent, the provider ends the stream without the terminating
                    // chunk.
                    return false;
                }
                // done() sends the terminating empty chunk, so the client sees a complete body.
                sink.done();
                return true;
            });
    } else if (answer.close_after_bytes) {
        // Clamped to the body's length: with a 100-byte body and close_after_bytes of 40, a length
        // of 100 is announced, 40 bytes are sent and the connection is closed.
        const std::size_t sent = std::min(*answer.close_after_bytes, answer.body.size());
        response.set_content_provider(answer.body.size(), answer.content_type,
                                      [body = answer.body, sent](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                          // Only the first call writes; the provider is asked
                                          // again only when it returns true, and it never does.
                                          if (offset == 0 && sent > 0) sink.write(body.data(), sent);
                                          return false;  // httplib closes the connection
                                      });
    } else {
        // A plain body, with its length and content type set by httplib.
        response.set_content(answer.body, answer.content_type);
    }
}

}  // namespace sondrel::testing
