// End-to-end speed of a UDP link: AIS sentences sent as datagrams on
// loopback, received by a running link thread, framed, checked, decoded and
// merged into a real ais.sqlite3. Reported: stored reports per second, and
// the CPU time the link spends per sentence (process CPU time minus the
// sender's own thread CPU time).
//
// The sender keeps at most a socket buffer's worth of datagrams in flight,
// so that the kernel never drops one and every run counts the same work.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "links/link_ids.hpp"
#include "links/link_thread.hpp"
#include "nmea/ais_decoder.hpp"
#include "store/ais_store.hpp"
#include "support/loopback.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace sondrel;
using namespace sondrel::links;

std::vector<std::string> ais_sentences() {
    std::vector<std::string> sentences;
    std::ifstream log(std::string(SONDREL_FIXTURES) + "/nmea/ais-nmea.log");
    for (std::string line; std::getline(log, line);) {
        if (line.rfind("!AIVDM", 0) == 0) sentences.push_back(line);
    }
    return sentences;
}

// How many of the sentences give a report that the store receives.
std::size_t reports_in(const std::vector<std::string>& sentences) {
    AisDecoderState state;
    std::size_t reports = 0;
    for (const auto& sentence : sentences) {
        if (decode_ais_payload(state, sentence, false, system_clock_now()).kind == AisOutcome::Kind::Report) ++reports;
    }
    return reports;
}

double cpu_seconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void BM_UdpLinkDatagramToStore(benchmark::State& state) {
    const auto sentences = ais_sentences();
    const auto reports_per_pass = reports_in(sentences);

    const sondrel::testing::TempDir dir;
    auto store = open_ais_store(dir.file("ais.sqlite3"));
    if (!store.ok()) {
        state.SkipWithError(store.error().c_str());
        return;
    }
    auto options = std::make_shared<LinksOptions>(store.value());
    const auto port = sondrel::testing::free_port(SOCK_DGRAM);
    const auto spec = LinkSpec::udp(port);
    auto handle = std::make_shared<LinkHandle>(link_id(spec), "bench", LinkOrigin::Auto, true, LinkKind::Udp,
                                               endpoint_text(spec));
    auto stop = std::make_shared<std::atomic<bool>>(false);
    auto thread = spawn_link_thread(LinkThreadStart{spec, handle, stop, options, nullptr, std::nullopt, std::nullopt});
    if (!thread.ok()) {
        state.SkipWithError(thread.error().c_str());
        return;
    }
    while (handle->snapshot().state != LinkState::Listening) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    const int sender = ::socket(AF_INET, SOCK_DGRAM, 0);
    const sockaddr_in to = sondrel::testing::loopback_address(port);
    constexpr std::uint64_t max_in_flight = 128;

    auto counted = [&] { return handle->lock_status()->sentences; };
    std::uint64_t sent = 0;
    std::size_t passes = 0;
    const double process_cpu_start = cpu_seconds(CLOCK_PROCESS_CPUTIME_ID);
    const double sender_cpu_start = cpu_seconds(CLOCK_THREAD_CPUTIME_ID);
    for (auto _ : state) {
        for (const auto& sentence : sentences) {
            while (sent - counted() >= max_in_flight) std::this_thread::yield();
            const std::string datagram = sentence + "\r\n";
            ::sendto(sender, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
            ++sent;
        }
        while (counted() < sent) std::this_thread::yield();
        ++passes;
    }
    const double link_cpu = (cpu_seconds(CLOCK_PROCESS_CPUTIME_ID) - process_cpu_start) -
                            (cpu_seconds(CLOCK_THREAD_CPUTIME_ID) - sender_cpu_start);

    state.counters["reports_stored/s"] =
        benchmark::Counter(static_cast<double>(reports_per_pass * passes), benchmark::Counter::kIsRate);
    state.counters["sentences/s"] = benchmark::Counter(static_cast<double>(sent), benchmark::Counter::kIsRate);
    state.counters["link_cpu_us/sentence"] = benchmark::Counter(link_cpu * 1e6 / static_cast<double>(sent));
    state.SetItemsProcessed(static_cast<std::int64_t>(sent));

    *stop = true;
    auto joined = std::move(thread).value();
    joined.join();
    ::close(sender);
}
BENCHMARK(BM_UdpLinkDatagramToStore)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
