// A shared HTTP client over libcurl.
//
// A client is one libcurl share, which keeps the DNS cache and the TLS
// sessions of all its requests, and a pool of idle easy handles, which keep
// the open connections (see easy_pool.hpp): libcurl does not support one
// connection cache used from several threads at once, so a connection
// belongs to one handle, and a handle to one request at a time. Every
// request borrows a handle for as long as it runs, so any number of threads
// may send on one client at once, and a request reuses the connection an
// earlier one left open, whichever thread sent that.
//
// The client also holds the settings its requests start from: the connect
// limit, the whole-request limit, the redirect policy and an optional
// User-Agent. Nothing is read from the environment here; a CA file and
// libcurl's connect-to override exist for tests, which point a client at a
// loopback server with a certificate made for the test.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "http/redirect_policy.hpp"

typedef void CURLSH;

namespace sondrel::http {

class EasyPool;

struct ClientOptions {
    // Time to set up a connection (TCP and TLS). Zero: libcurl's default.
    std::chrono::milliseconds connect_timeout{0};
    // From sending until the whole body is read, redirects included. Zero:
    // no limit. A request can replace it with its own.
    std::chrono::milliseconds request_timeout{0};
    // Sent only when set; otherwise requests carry no User-Agent.
    std::optional<std::string> user_agent;
    // Redirects are not followed unless a client or a request says so.
    RedirectPolicy redirects;

    // For tests only: trust the certificates in this file instead of the
    // system's, and libcurl's CURLOPT_CONNECT_TO entries
    // ("host:port:connect-to-host:connect-to-port").
    std::string ca_file;
    std::vector<std::string> connect_to;
};

class Client {
public:
    // Fails only when libcurl cannot set up its global state or the share.
    static Result<std::shared_ptr<Client>> create(ClientOptions options);

    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    const ClientOptions& options() const { return options_; }
    CURLSH* share() const { return share_.get(); }
    // Safe to use from any thread; see easy_pool.hpp.
    EasyPool& easy_pool() const { return *easy_pool_; }

    // One mutex per kind of data libcurl shares (DNS, TLS sessions);
    // libcurl takes them through the share's callbacks.
    struct ShareLocks;

private:
    struct ShareDeleter {
        void operator()(CURLSH* share) const;
    };

    explicit Client(ClientOptions options);

    ClientOptions options_;
    // Declared in the order they depend on each other and so destroyed in
    // the reverse: the idle handles first (libcurl refuses to clean up a
    // share an easy handle still uses), then the share, whose clean-up
    // still takes the locks.
    std::unique_ptr<ShareLocks> locks_;
    std::unique_ptr<CURLSH, ShareDeleter> share_;
    std::unique_ptr<EasyPool> easy_pool_;
};

}  // namespace sondrel::http
