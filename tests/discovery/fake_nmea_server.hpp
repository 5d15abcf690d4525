// A TCP server on a loopback address that plays a fixed script to every
// client: pieces of bytes after given pauses, then either a close or a
// steady stream of one line. It records what clients send (a gpsd client
// sends its watch command), how many connected and how many hung up, so a
// test sees exactly what a probe and a link did on the wire.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace sondrel::links::testing {

struct ServerStep {
    std::chrono::milliseconds pause{0};
    std::string bytes;
};

struct ServerScript {
    std::vector<ServerStep> steps;
    bool close_after_steps = false;
    // Sent every `stream_every` once the steps are played, until the client
    // or the server goes.
    std::string stream_line;
    std::chrono::milliseconds stream_every{50};
};

class FakeNmeaServer {
public:
    // `address` in host order (for example 0x7f000002 for 127.0.0.2); port 0
    // takes a free one.
    FakeNmeaServer(std::uint32_t address, ServerScript script, std::uint16_t port = 0)
        : script_(std::move(script)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int reuse = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
        sockaddr_in bound{};
        bound.sin_family = AF_INET;
        bound.sin_addr.s_addr = htonl(address);
        bound.sin_port = htons(port);
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&bound), sizeof bound) != 0 ||
            ::listen(listener_, 64) != 0) {
            ::close(listener_);
            throw std::runtime_error("fake server cannot listen");
        }
        socklen_t length = sizeof bound;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&bound), &length);
        port_ = ntohs(bound.sin_port);
        acceptor_ = std::thread([this] { accept_loop(); });
    }
    FakeNmeaServer(const FakeNmeaServer&) = delete;
    FakeNmeaServer& operator=(const FakeNmeaServer&) = delete;
    ~FakeNmeaServer() {
        stop_ = true;
        acceptor_.join();
        for (auto& client : clients_) client.join();
        ::close(listener_);
    }

    std::uint16_t port() const { return port_; }
    int connections() const { return connections_.load(); }
    // Clients that closed their end (seen by a read of 0 bytes or a failed send).
    int closed_connections() const { return closed_by_client_.load(); }
    std::string received() const {
        std::lock_guard lock(mutex_);
        return received_;
    }
    std::size_t count_received(const std::string& needle) const {
        const std::string all = received();
        std::size_t count = 0;
        for (auto at = all.find(needle); at != std::string::npos; at = all.find(needle, at + needle.size())) {
            ++count;
        }
        return count;
    }

private:
    void accept_loop() {
        while (!stop_) {
            pollfd waiting{listener_, POLLIN, 0};
            if (::poll(&waiting, 1, 20) <= 0) continue;
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            ++connections_;
            clients_.emplace_back([this, client] {
                serve(client);
                ::close(client);
            });
        }
    }

    // Waits up to `pause`, keeping what the client sends; false when the
    // client went away or the server stops.
    bool pause_and_listen(int client, std::chrono::milliseconds pause) {
        const auto until = std::chrono::steady_clock::now() + pause;
        do {
            if (stop_) return false;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            pollfd waiting{client, POLLIN, 0};
            const int ready = ::poll(&waiting, 1, static_cast<int>(std::clamp<long long>(left.count(), 0, 10)));
            if (ready > 0) {
                char buffer[512];
                const ssize_t count = ::recv(client, buffer, sizeof buffer, 0);
                if (count <= 0) {
                    ++closed_by_client_;
                    return false;
                }
                std::lock_guard lock(mutex_);
                received_.append(buffer, static_cast<std::size_t>(count));
            }
        } while (std::chrono::steady_clock::now() < until);
        return true;
    }

    bool send_all(int client, const std::string& bytes) {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t count = ::send(client, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (count <= 0) {
                ++closed_by_client_;
                return false;
            }
            sent += static_cast<std::size_t>(count);
        }
        return true;
    }

    void serve(int client) {
        for (const ServerStep& step : script_.steps) {
            if (!pause_and_listen(client, step.pause)) return;
            if (!step.bytes.empty() && !send_all(client, step.bytes)) return;
        }
        if (script_.close_after_steps) return;
        for (;;) {
            if (!pause_and_listen(client, script_.stream_every)) return;
            if (!script_.stream_line.empty() && !send_all(client, script_.stream_line)) return;
        }
    }

    const ServerScript script_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::atomic<int> closed_by_client_{0};
    mutable std::mutex mutex_;
    std::string received_;
    std::thread acceptor_;
    std::vector<std::thread> clients_;  // touched by the acceptor only, joined after it
};

}  // namespace sondrel::links::testing
