// The client: libcurl's global state, set up once per process, and one share
// per client with the locks libcurl needs to use it from several threads.
#include "http/http_client.hpp"

#include <curl/curl.h>

#include <array>
#include <utility>

#include "http/easy_pool.hpp"

namespace sondrel::http {

struct Client::ShareLocks {
    std::array<std::mutex, CURL_LOCK_DATA_LAST> mutexes;
};

namespace {

// Enough for the commands that run at once; more idle handles would only
// hold more sockets open.
constexpr std::size_t kMaxIdleHandles = 8;

extern "C" void lock_share(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    static_cast<Client::ShareLocks*>(user)->mutexes.at(static_cast<std::size_t>(data)).lock();
}

extern "C" void unlock_share(CURL*, curl_lock_data data, void* user) {
    static_cast<Client::ShareLocks*>(user)->mutexes.at(static_cast<std::size_t>(data)).unlock();
}

// libcurl's global set-up is not safe to run twice at once; every client
// goes through here first. It is never undone: clients live until the
// process ends.
Status global_init() {
    static std::once_flag once;
    static CURLcode code = CURLE_OK;
    std::call_once(once, [] { code = curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (code != CURLE_OK) return Error{std::string("libcurl: ") + curl_easy_strerror(code)};
    return {};
}

}  // namespace

void Client::ShareDeleter::operator()(CURLSH* share) const { curl_share_cleanup(share); }

Client::Client(ClientOptions options)
    : options_(std::move(options)),
      locks_(std::make_unique<ShareLocks>()),
      easy_pool_(std::make_unique<EasyPool>(kMaxIdleHandles)) {}

Client::~Client() = default;

Result<std::shared_ptr<Client>> Client::create(ClientOptions options) {
    if (Status init = global_init(); !init) return std::move(init).take_error();
    std::shared_ptr<Client> client(new Client(std::move(options)));
    client->share_.reset(curl_share_init());
    if (!client->share_) return Error{"libcurl: could not create a share"};
    CURLSHcode code = CURLSHE_OK;
    const auto set = [&](CURLSHoption option, auto value) {
        if (code == CURLSHE_OK) code = curl_share_setopt(client->share_.get(), option, value);
    };
    set(CURLSHOPT_LOCKFUNC, &lock_share);
    set(CURLSHOPT_UNLOCKFUNC, &unlock_share);
    set(CURLSHOPT_USERDATA, static_cast<void*>(client->locks_.get()));
    set(CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    set(CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    // Connections stay out of the share: they live in the easy handles.
    if (code != CURLSHE_OK) return Error{std::string("libcurl: ") + curl_share_strerror(code)};
    return client;
}

}  // namespace sondrel::http
