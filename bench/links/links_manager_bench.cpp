// The two links-manager operations that run all the time: start_links with
// nothing changed (the supervisor runs it five times a second, under the
// lock every link command waits for; bar 0.2 ms with 64 links), and the
// status the page polls every two seconds, JSON included (bar 10 ms with 64
// links and 2,000 vessels seen in the last ten minutes).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "links/links_manager.hpp"
#include "links/links_status.hpp"
#include "links/links_status_json.hpp"
#include "links/start_links.hpp"
#include "store/ais_store.hpp"
#include "store/ais_upsert.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace sondrel;
using namespace sondrel::links;

// Serial-port double: list() hands back the fixed device list it was built with, and every open()
// fails with an error naming the path, so no serial link reaches hardware.
class ListedDevices : public SerialPorts {
public:
    explicit ListedDevices(std::vector<SerialDevice> devices) : devices_(std::move(devices)) {}
    std::vector<SerialDevice> list() override { return devices_; }
    Result<std::unique_ptr<SerialPort>> open(const std::string& path, std::uint32_t,
                                             std::chrono::milliseconds) override {
        return Error{"Không thấy cổng " + path + " (cáp đã rút?)"};
    }

private:
    std::vector<SerialDevice> devices_;
};

// Link threads that only wait for their stop flag: the benchmark measures
// the manager, not sockets.
Result<ThreadHandle> idle_link(LinkThreadStart start) {
    // The stop flag and options are shared pointers copied into the thread's lambda, which keeps
    // both alive for as long as the thread runs.
    auto stop = start.stop;
    auto options = start.options;
    // The loop checks both flags every 5 ms, so a thread ends within about 5 ms of its own stop or
    // of the shared shutdown flag.
    return ThreadHandle::spawn(link_thread_name(start.handle->id), [stop, options] {
        while (!stop->load() && !options->shutdown.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
}

// 64 links: 16 manual UDP ports, 16 manual TCP servers, 16 discovered gpsd
// servers and 16 USB serial devices.
struct SixtyFourLinks {
    // The constructor builds the config, hands the manager the listed devices and idle_link, then,
    // under one state lock, seeds the serial ports and 16 gpsd discoveries before the first
    // start_links; it throws unless exactly 64 links result.
    SixtyFourLinks() {
        auto opened = open_ais_store((dir.path() / "ais.sqlite3").string());
        if (!opened) throw std::runtime_error(opened.error());
        store = std::move(opened).value();
        options = std::make_shared<LinksOptions>(*store);
        LinksConfig config;
        // Only the sources built here are meant to become links; the count check below expects 64
        // exactly.
        config.auto_udp = false;
        for (std::uint16_t i = 0; i < 16; ++i) {
            ManualSource udp;
            udp.kind = LinkKind::Udp;
            udp.port = static_cast<std::uint16_t>(5000 + i);
            udp.id = "udp:" + std::to_string(5000 + i);
            config.sources.push_back(udp);
            ManualSource tcp;
            tcp.kind = LinkKind::Tcp;
            tcp.host = "192.168.1." + std::to_string(10 + i);
            tcp.port = 10110;
            tcp.label = "Bộ ghép kênh " + std::to_string(i);
            config.sources.push_back(tcp);
        }
        std::vector<SerialDevice> devices;
        for (int i = 0; i < 16; ++i) {
            SerialDevice device;
            device.path = "/dev/ttyUSB" + std::to_string(i);
            device.kind = SerialKind::Usb;
            device.vid = 0x0403;
            device.pid = 0x6001;
            device.product = "FT232R USB UART";
            devices.push_back(device);
        }
        LinksManagerParts parts;
        parts.options = options;
        parts.serial_ports_access = std::make_shared<ListedDevices>(devices);
        parts.link_starter = idle_link;
        manager = make_links_manager(config, std::move(parts));
        auto state = manager->lock_state();
        // The same 16 devices given to ListedDevices are also written into the locked state, so
        // start_links sees them as serial ports on its first call.
        state->serial_ports = devices;
        for (int i = 0; i < 16; ++i) {
            const std::string host = "10.0.0." + std::to_string(20 + i);
            state->discovered.emplace("gpsd:" + host + ":2947", LinkSpec::gpsd(host, 2947));
        }
        start_links(*manager, *state);
        if (state->links.size() != 64) throw std::runtime_error("expected 64 links");
    }
    // Shutdown is set before joining: the stop flags are never set here, so without it each join
    // would wait forever on an idle loop.
    ~SixtyFourLinks() {
        options->shutdown = true;
        auto state = manager->lock_state();
        for (auto& [id, entry] : state->links) {
            if (entry.thread) entry.thread->join();
        }
    }

    // Members are destroyed in reverse order, so the manager and store go before the temporary
    // folder that holds ais.sqlite3.
    sondrel::testing::TempDir dir;
    std::optional<AisStore> store;
    std::shared_ptr<LinksOptions> options;
    std::shared_ptr<LinksManager> manager;
};

// The constructor already ran the first start_links, so each timed call finds all 64 links
// current; taking the state lock is part of the measured cost, as it is for the supervisor.
void BM_StartLinksNothingChanged(benchmark::State& bench) {
    SixtyFourLinks links;
    for (auto _ : bench) {
        auto state = links.manager->lock_state();
        start_links(*links.manager, *state);
    }
}
BENCHMARK(BM_StartLinksNothingChanged)->Unit(benchmark::kMicrosecond);

void BM_LinksStatusJson(benchmark::State& bench) {
    SixtyFourLinks links;
    // `now` is taken once; last_seen_at runs from 0 to 499 s before it, so all 2,000 distinct
    // MMSIs fall inside the ten-minute window.
    const UtcTime now = system_clock_now();
    for (std::uint32_t i = 0; i < 2000; ++i) {
        TargetReport report;
        report.mmsi = 219000000 + i;
        report.lat = 55.0 + i * 0.001;
        report.lon = 12.0 + i * 0.001;
        report.sog = 7.5;
        report.cog = 90.0;
        report.ship_class = "class_a";
        report.name = "VESSEL " + std::to_string(i);
        report.last_seen_at = now - std::chrono::seconds(i % 500);
        auto stored = upsert_target(*links.store, report);
        if (!stored) throw std::runtime_error(stored.error());
    }
    std::size_t bytes = 0;
    for (auto _ : bench) {
        // Each iteration gathers the status and serializes it; bytes keeps the size of the last
        // answer only.
        const std::string json = serialize_links_status(links_status(*links.manager));
        bytes = json.size();
        benchmark::DoNotOptimize(json.data());
    }
    // Checked after timing with a fresh status, so the check stays out of the measured loop.
    if (links_status(*links.manager).targets_live != 2000) bench.SkipWithError("expected 2,000 live vessels");
    bench.counters["json_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_LinksStatusJson)->Unit(benchmark::kMillisecond);

}  // namespace
