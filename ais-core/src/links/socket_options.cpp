/*
 * Converts a millisecond time-out into the seconds-plus-microseconds timeval that SO_RCVTIMEO
 * takes.
 */
#include "links/socket_options.hpp"

#include <sys/socket.h>
#include <sys/time.h>

#include <cerrno>

namespace sondrel::links {

int set_receive_timeout(int fd, std::chrono::milliseconds timeout) {
    auto micros = std::chrono::duration_cast<std::chrono::microseconds>(timeout).count();
    if (micros <= 0) micros = 1;
    timeval value{};
    // For example, 2500 ms is 2,500,000 µs, which gives tv_sec 2 and tv_usec 500000.
    value.tv_sec = static_cast<time_t>(micros / 1'000'000);
    value.tv_usec = static_cast<suseconds_t>(micros % 1'000'000);
    return setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &value, sizeof value) != 0 ? errno : 0;
}

}  // namespace sondrel::links
