/*
 * Runs one discovery pass: each extra host name is resolved on a thread of its own, then every
 * candidate built from ports, gateways and resolved addresses is probed on a thread of its own,
 * and the confirmed servers come back sorted by candidate. Both stages follow one pattern. Every
 * thread gets a copy of the channel's sender, and the pass drops its own sender once all threads
 * are spawned, so only the threads' copies are counted. collect_answers then reads until it has
 * the expected count, the deadline passes or the last sender is gone, and closes the channel.
 */
#include "links/discovery/discovery_search.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "links/discovery/resolve_host.hpp"
#include "links/discovery/result_channel.hpp"
#include "links/thread_handle.hpp"

namespace sondrel::links {

namespace {

using Clock = std::chrono::steady_clock;

// Receives up to `expected` answers until the deadline or until no sender
// is left, then closes the channel so that later answers are dropped.
template <class T>
std::vector<T> collect_answers(ChannelReceiver<T>& receiver, std::size_t expected, Clock::time_point deadline) {
    std::vector<T> answers;
    // `expected` counts only the threads that started, so the loop can end before it. Once every
    // sender is gone and nothing is queued, receive_until returns none and the loop breaks early.
    for (std::size_t received = 0; received < expected; ++received) {
        auto answer = receiver.receive_until(deadline);
        if (!answer) break;
        answers.push_back(std::move(*answer));
    }
    // Closing before returning makes a later send fail, so a late answer (for a probe, an open
    // connection) is destroyed in send instead of waiting in a queue nobody reads.
    receiver.close();
    return answers;
}

}  // namespace

ResolvedHost DiscoveryEnvironment::resolve_host_with_system(std::string_view text) { return resolve_host(text); }

std::vector<ResolvedHost> resolve_names(const std::vector<std::string>& names, const HostResolver& resolver,
                                        std::chrono::milliseconds wait) {
    if (names.empty()) return {};
    auto [sender, receiver] = make_channel<ResolvedHost>();
    std::size_t started = 0;
    for (const std::string& name : names) {
        // A thread that cannot be started destroys its body, and with it its
        // sender: it counts as answered with nothing.
        auto thread = ThreadHandle::spawn("ais-resolve", [answer = sender, resolver, name]() mutable {
            answer.send(resolver(name));
            answer.release();
        });
        if (thread.ok()) ++started;  // the handle is dropped: the thread runs on alone
    }
    // The deadline is taken after every spawn, so the wait counts from the last thread's start.
    // With the default 1500 ms the pass spends about 1.5 s here at most.
    const auto deadline = Clock::now() + wait;
    // Dropping the pass's own sender before waiting is required. While it lived, the sender count
    // could never reach zero, and every wait would run to the deadline.
    sender.release();
    return collect_answers(receiver, started, deadline);
}

std::vector<FoundServer> probe_candidates(const std::vector<Candidate>& candidates, const LinkTimings& timings) {
    if (candidates.empty()) return {};
    auto [sender, receiver] = make_channel<std::optional<FoundServer>>();
    std::size_t started = 0;
    for (const Candidate& candidate : candidates) {
        auto thread = ThreadHandle::spawn("ais-probe", [answer = sender, candidate, timings]() mutable {
            answer.send(probe_endpoint(candidate, timings));
            answer.release();
        });
        if (thread.ok()) ++started;
    }
    // The deadline covers one whole probe: its connect time-out, its read window, and the 300 ms
    // margin for the answer to reach the channel.
    const auto deadline =
        Clock::now() + timings.probe_connect_timeout + timings.probe_read_window + probe_collection_margin;
    sender.release();
    std::vector<FoundServer> found;
    for (auto& answer : collect_answers(receiver, started, deadline)) {
        if (answer) found.push_back(std::move(*answer));
    }
    // Answers arrive in the order the probes finish. Sorting by candidate gives one order however
    // the network behaves, and stable_sort keeps equal candidates in arrival order.
    std::stable_sort(found.begin(), found.end(),
                     [](const FoundServer& a, const FoundServer& b) { return a.candidate < b.candidate; });
    return found;
}

std::vector<FoundServer> find_nmea_servers(const DiscoveryRequest& request, const LinkTimings& timings,
                                           const DiscoveryEnvironment& environment) {
    CandidateInputs inputs;
    inputs.tcp_ports = request.tcp_ports;
    inputs.gateways = request.gateways;
    inputs.extra_hosts = classify_extra_hosts(request.extra_hosts);
    // Names are resolved before the candidates are built so that their addresses can be among
    // them. This step can take up to environment.resolve_wait.
    inputs.resolved = resolve_names(inputs.extra_hosts.names, environment.resolver, environment.resolve_wait);
    inputs.gpsd_port = timings.gpsd_port;
    inputs.existing_link_ids = request.existing_link_ids;
    return probe_candidates(build_candidates(inputs), timings);
}

}  // namespace sondrel::links
