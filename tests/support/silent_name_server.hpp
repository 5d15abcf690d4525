// A name server that takes queries and answers none, as a boat's link that
// has just dropped leaves the resolver: for tests and benchmarks of what a
// request does while its host name is still being looked up.
//
// The server is a UDP socket on a loopback address, port 53, read by a
// thread of its own, which records each query and its sender. It stays
// silent until told to answer: from then on it says "no such name" to the
// queries it holds and to every later one, so that lookups still waiting
// end at once.
//
// The resolver reads /etc/resolv.conf, which names the machine's servers.
// in_name_server_namespace runs a piece of work on a thread of its own
// that sees another file there: the thread moves into a mount namespace of
// its own (a mount namespace belongs to a thread, and the threads it starts
// inherit it, so libcurl's resolver threads see the same file), makes every
// mount in it private so that nothing it mounts reaches the rest of the
// machine, and binds a file naming only this server over /etc/resolv.conf.
// glibc notices the file changed and reads it again in that thread. The
// namespace, and its mount, are gone when the last thread in it has ended.
//
// Both need root (CAP_SYS_ADMIN, and a port below 1024) in a network
// namespace where the address is free: the tests run as root in their own
// namespace. Where they cannot be had, the reason is returned so that the
// caller can skip.
#pragma once

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/temp_dir.hpp"

namespace sondrel::testing {

class SilentNameServer {
public:
    // An address on loopback no system resolver uses (127.0.0.53 is
    // systemd-resolved's).
    explicit SilentNameServer(std::string address = "127.0.0.77") : address_(std::move(address)) {
        socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in where{};
        where.sin_family = AF_INET;
        where.sin_port = htons(53);
        ::inet_pton(AF_INET, address_.c_str(), &where.sin_addr);
        if (socket_ < 0 || ::bind(socket_, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0) {
            failure_ = "a name server cannot listen on " + address_ + ":53 here: " + std::strerror(errno);
            return;
        }
        wake_ = ::eventfd(0, EFD_CLOEXEC);
        reader_ = std::thread([this] { read_queries(); });
    }

    ~SilentNameServer() {
        if (reader_.joinable()) {
            const std::uint64_t one = 1;
            (void)!::write(wake_, &one, sizeof one);
            reader_.join();
        }
        if (wake_ >= 0) ::close(wake_);
        if (socket_ >= 0) ::close(socket_);
    }

    SilentNameServer(const SilentNameServer&) = delete;
    SilentNameServer& operator=(const SilentNameServer&) = delete;

    // Empty while the server runs; otherwise why it could not start.
    const std::string& failure() const { return failure_; }
    const std::string& address() const { return address_; }

    // Queries received for this name (any record type).
    std::size_t queries_for(std::string_view name) const {
        std::lock_guard lock(mutex_);
        std::size_t count = 0;
        for (const Query& query : queries_) count += query.name == name ? 1 : 0;
        return count;
    }

    // "No such name" to every query held and to every later one.
    void answer_no_such_name() {
        std::lock_guard lock(mutex_);
        answering_ = true;
        for (const Query& query : queries_) reply_no_such_name(query);
    }

private:
    struct Query {
        std::string bytes;  // header and question
        std::string name;
        sockaddr_in sender{};
    };

    void read_queries() {
        for (;;) {
            pollfd waits[2] = {{socket_, POLLIN, 0}, {wake_, POLLIN, 0}};
            if (::poll(waits, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (waits[1].revents != 0) return;
            if ((waits[0].revents & POLLIN) == 0) continue;
            char packet[512];
            Query query;
            socklen_t sender_length = sizeof query.sender;
            const ssize_t length = ::recvfrom(socket_, packet, sizeof packet, 0,
                                              reinterpret_cast<sockaddr*>(&query.sender), &sender_length);
            if (length <= 0 || !read_question(std::string_view(packet, static_cast<std::size_t>(length)), query)) {
                continue;
            }
            std::lock_guard lock(mutex_);
            if (answering_) reply_no_such_name(query);
            queries_.push_back(std::move(query));
        }
    }

    // The header and the first question, and the name asked for; false for
    // anything else.
    static bool read_question(std::string_view packet, Query& query) {
        std::size_t at = 12;
        while (at < packet.size() && packet[at] != 0) {
            const auto label = static_cast<std::size_t>(static_cast<unsigned char>(packet[at]));
            if (label > 63 || at + 1 + label >= packet.size()) return false;
            if (!query.name.empty()) query.name += '.';
            query.name.append(packet.substr(at + 1, label));
            at += 1 + label;
        }
        at += 1 + 4;  // the root label, the type and the class
        if (at > packet.size()) return false;
        query.bytes = std::string(packet.substr(0, at));
        return true;
    }

    // The query's header and question sent back as an answer with code 3
    // (NXDOMAIN) and nothing else.
    void reply_no_such_name(const Query& query) const {
        std::string reply = query.bytes;
        reply[2] = static_cast<char>(0x80 | (reply[2] & 0x79));  // an answer, same opcode and RD
        reply[3] = static_cast<char>(0x80 | 3);                   // RA, NXDOMAIN
        for (std::size_t at = 6; at < 12; ++at) reply[at] = 0;    // no answer, authority or extra records
        (void)::sendto(socket_, reply.data(), reply.size(), 0, reinterpret_cast<const sockaddr*>(&query.sender),
                       sizeof query.sender);
    }

    std::string address_;
    std::string failure_;
    int socket_ = -1;
    int wake_ = -1;
    std::thread reader_;

    mutable std::mutex mutex_;
    std::vector<Query> queries_;
    bool answering_ = false;
};

// Runs `work` on a thread of its own whose /etc/resolv.conf names only
// `server`, followed by `resolver_options` (e.g. "options timeout:4
// attempts:2"). Returns why it could not (the work did not run), or an
// empty text once the work has run.
inline std::string in_name_server_namespace(const SilentNameServer& server, const std::string& resolver_options,
                                            const std::function<void()>& work) {
    TempDir dir;
    const std::string conf = dir.file("resolv.conf");
    std::ofstream(conf) << "nameserver " << server.address() << "\n" << resolver_options << "\n";
    std::string failure;
    std::thread([&] {
        if (::unshare(CLONE_NEWNS) != 0) {
            failure = std::string("a mount namespace of its own needs root: ") + std::strerror(errno);
        } else if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            failure = std::string("the mounts could not be made private: ") + std::strerror(errno);
        } else if (::mount(conf.c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0) {
            failure = std::string("no file could be bound over /etc/resolv.conf: ") + std::strerror(errno);
        } else {
            work();
        }
    }).join();
    return failure;
}

// The threads of this process now: a test that leaves a lookup to end on
// its own waits until they are as many as before.
inline std::size_t thread_count() {
    std::size_t count = 0;
    if (DIR* tasks = ::opendir("/proc/self/task")) {
        while (const dirent* entry = ::readdir(tasks)) count += entry->d_name[0] != '.' ? 1 : 0;
        ::closedir(tasks);
    }
    return count;
}

}  // namespace sondrel::testing
