/*
 * Runs one serial link on the calling thread. run() switches between probe(), which opens each
 * candidate rate in turn and lets listen() judge a short window, and reopen(), which uses the one
 * known rate. Both hand an open port to connected(). connected() reads until the link must stop or
 * the port is left, and its return value picks the next step. The link status on handle_ is
 * updated at each step, and gave_up_ keeps run() from overwriting the error status that give_up()
 * leaves.
 */
#include "links/serial/serial_link.hpp"

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "links/link_ids.hpp"
#include "nmea/framer.hpp"
#include "nmea/nmea_line.hpp"
#include "text/os_error.hpp"

namespace sondrel::links {

namespace {

using std::chrono::milliseconds;

// Tried in this order when the endpoint lists no rates. The first entry is the one that gets the
// long window after a silent round.
constexpr std::uint32_t default_rates[] = {38400, 4800, 9600, 115200};

constexpr std::size_t probe_read_bytes = 2'048;
constexpr std::size_t connected_read_bytes = 4'096;
// How long an idle port is left alone between reads that returned nothing.
constexpr milliseconds empty_read_pause{20};
// A probe window without a good sentence heard garbage when its framer
// dropped more than this many bytes (bytes outside printable ASCII) ...
constexpr std::uint64_t garbage_dropped_bytes = 7;
// ... or when its lines without a good checksum, with the unfinished line,
// came to more than this.
constexpr std::size_t garbage_junk_bytes = 255;
// A connected link whose rate was searched looks for it again after this
// much data without a sentence (and three probe windows without one).
constexpr std::size_t connected_junk_bytes = 4'096;

constexpr char waiting_text[] = "Cổng chưa gửi dữ liệu, đang chờ…";
constexpr char not_nmea_any_more_text[] = "Dữ liệu không còn là NMEA, đang dò lại tốc độ baud";

// The user's text for a lost port, followed by the OS text of the errno.
std::string lost_port_text(int error_number) { return "Mất kết nối cổng: " + os_error_text(error_number); }

// Lists the rates in probe order, e.g. {4800, 38400} gives the prefix followed by "4800, 38400".
std::string not_nmea_text(const std::vector<std::uint32_t>& rates) {
    std::string text = "Không thấy dữ liệu NMEA ở các tốc độ ";
    for (std::size_t i = 0; i < rates.size(); ++i) {
        if (i != 0) text += ", ";
        text += std::to_string(rates[i]);
    }
    return text;
}

// What the thread does next.
enum class Next { End, Probe, Reopen };

// How one probe window ended.
struct Window {
    // Found means two good sentences were heard. Stop means the link must end. ReadError means a
    // read failed with an error that is not a passing one.
    enum class End { Elapsed, Found, Stop, ReadError };
    End end = End::Elapsed;
    bool garbage = false;          // only for Elapsed
    std::size_t bytes_read = 0;
    std::string error;             // only for ReadError
};

// Holds one run of one link. The context, handle and ports are references and must outlive run().
class SerialLink {
public:
    // rate_ starts as endpoint.baud. When the rate is searched that is 0 until probe() sets it
    // from the rate that found NMEA.
    SerialLink(LinkThreadContext& context, const SerialEndpoint& endpoint, SerialPorts& ports)
        : context_(context),
          handle_(context.handle()),
          ports_(ports),
          path_(endpoint.path),
          rates_(endpoint.bauds.empty() ? std::vector<std::uint32_t>(std::begin(default_rates), std::end(default_rates))
                                        : endpoint.bauds),
          fixed_rate_(endpoint.baud != 0),
          rate_(endpoint.baud) {}

    void run() {
        Next next = fixed_rate_ ? Next::Reopen : Next::Probe;
        while (next != Next::End) next = next == Next::Probe ? probe() : reopen();
        // give_up() already left an Error status with its text for an automatic link, and
        // set_stopped would replace it.
        if (!gave_up_) set_stopped(handle_);
    }

private:
    bool should_end() const { return context_.stop_requested() || context_.shutting_down(); }

    Result<std::unique_ptr<SerialPort>> open_at(std::uint32_t rate) {
        // The status shows path and rate before every open, so each probe rate is shown as it is
        // tried.
        set_connecting(handle_, serial_endpoint_text(path_, rate));
        return ports_.open(path_, rate, context_.timings.serial_timeout);
    }

    // Fixed mode: the one rate, the fixed one or the one the probe found.
    Next reopen() {
        for (;;) {
            if (should_end()) return Next::End;
            auto port = open_at(rate_);
            if (port.ok()) return connected(std::move(port).value(), false);
            // wait_to_retry returning false means the link must end instead of trying again.
            if (!context_.wait_to_retry(port.error())) return Next::End;
        }
    }

    Next probe() {
        handle_.lock_status()->probing = true;
        // Marks outlive rounds: a rate marked as garbage once stays marked, so giving up needs
        // every rate marked at least once.
        std::vector<bool> marked(rates_.size(), false);
        bool previous_round_silent = false;
        for (;;) {
            std::size_t round_bytes = 0;
            for (std::size_t i = 0; i < rates_.size(); ++i) {
                if (should_end()) {
                    end_probing(handle_);
                    return Next::End;
                }
                auto port = open_at(rates_[i]);
                if (!port.ok()) {
                    end_probing(handle_);
                    // An open failure leaves probing; after the wait probe() starts over with
                    // fresh marks.
                    return context_.wait_to_retry(port.error()) ? Next::Probe : Next::End;
                }
                // Only the first rate of a round gets the long window, and only after a round in
                // which no rate read a single byte.
                const bool long_window = i == 0 && previous_round_silent;
                const Window window = listen(**port, long_window ? context_.timings.baud_probe_long_window
                                                                 : context_.timings.baud_probe_window);
                if (window.end == Window::End::Found) {
                    end_probing(handle_);
                    rate_ = rates_[i];
                    return connected(std::move(port).value(), true);
                }
                // The port is closed and the worker's stream reset so nothing from this rate's
                // window carries over to the next rate.
                port.value().reset();
                reset_stream(context_.worker);
                if (window.end == Window::End::Stop) {
                    end_probing(handle_);
                    return Next::End;
                }
                if (window.end == Window::End::ReadError) {
                    end_probing(handle_);
                    return context_.wait_to_retry(window.error) ? Next::Probe : Next::End;
                }
                if (window.garbage) marked[i] = true;
                round_bytes += window.bytes_read;
            }
            // Reached only after a full round. A rate that was silent or heard one good sentence
            // is never marked, so it keeps the probe going.
            if (std::all_of(marked.begin(), marked.end(), [](bool mark) { return mark; })) return give_up();
            previous_round_silent = round_bytes == 0;
            // Only a round with zero bytes from every rate sets the waiting text.
            if (previous_round_silent) handle_.lock_status()->last_error = waiting_text;
        }
    }

    // Listens at the rate the port was opened at. Good sentences are counted
    // and stored as they come; the second one settles the rate, and what
    // else the same read brought is handled as the connected loop would.
    Window listen(SerialPort& port, milliseconds window_length) {
        Window window;
        NmeaFramer framer;
        std::vector<char> buffer(probe_read_bytes);
        std::size_t junk = 0;
        int good_sentences = 0;
        const auto start = MonotonicClock::now();
        auto window_end = start + window_length;
        // window_end can move later while this loop runs, after the first good sentence.
        while (MonotonicClock::now() < window_end) {
            if (should_end()) {
                window.end = Window::End::Stop;
                return window;
            }
            const SerialRead read = port.read(buffer);
            if (read.error != 0) {
                // A timed-out poll lands here, and the loop checks the clock and the stop request
                // again.
                if (is_passing_serial_error(read.error)) continue;
                window.end = Window::End::ReadError;
                window.error = lost_port_text(read.error);
                return window;
            }
            if (read.count == 0) {
                std::this_thread::sleep_for(empty_read_pause);
                continue;
            }
            window.bytes_read += read.count;
            // Only complete lines come back; an unfinished tail stays in framer.buffer.
            const auto lines = frame_nmea_bytes(framer, std::string_view(buffer.data(), read.count));
            for (std::size_t i = 0; i < lines.size(); ++i) {
                const auto sentence = find_nmea_sentence(lines[i]);
                // Lines without a sentence or with a bad checksum count as junk toward the garbage
                // test below.
                if (!sentence || sentence->checksum != ChecksumStatus::Ok) {
                    junk += lines[i].size();
                    continue;
                }
                // Each good sentence is delivered at once, so the probe's data is not lost.
                handle_link_lines(context_.worker, std::span(&lines[i], 1));
                if (++good_sentences == 1) {
                    // The first good sentence keeps the window open at least until the long window
                    // has passed since the start. For example, with a 3 s window and a 10 s long
                    // one, a sentence at 2 s keeps listening until 10 s.
                    window_end = std::max(window_end, start + context_.timings.baud_probe_long_window);
                    continue;
                }
                // The rest of this read's lines and the unfinished tail go to the worker, so
                // connected() continues the stream where the probe stopped.
                handle_link_lines(context_.worker, std::span(lines).subspan(i + 1));
                handle_link_bytes(context_.worker, framer.buffer);
                window.end = Window::End::Found;
                return window;
            }
        }
        // Silence is never garbage, nor is any window with a good sentence. Otherwise, for
        // example, 8 dropped bytes, or 200 junk bytes plus a 56-byte tail, mark the rate.
        window.garbage = good_sentences == 0 &&
                         (framer.dropped > garbage_dropped_bytes || junk + framer.buffer.size() > garbage_junk_bytes);
        return window;
    }

    Next give_up() {
        end_probing(handle_);
        std::string text = not_nmea_text(rates_);
        // An automatic link ends for good with an Error status. A manual link waits give_up_delay
        // and probes again with all marks cleared.
        if (handle_.origin == LinkOrigin::Auto) {
            auto status = handle_.lock_status();
            status->not_nmea = true;
            status->state = LinkState::Error;
            status->last_error = std::move(text);
            status->connected_since.reset();
            gave_up_ = true;
            return Next::End;
        }
        const bool again = retry_wait(handle_, *context_.worker.stop, context_.options(),
                                      context_.delays.give_up_delay(), std::move(text));
        return again ? Next::Probe : Next::End;
    }

    enum class Leave { Stop, ReadError, NotNmea, Silence };

    // Reads until the port is lost, falls silent or stops carrying NMEA.
    // `delivered`: sentences already arrived on this port (the probe's).
    Next connected(std::unique_ptr<SerialPort> port, bool delivered) {
        set_link_up(handle_, LinkState::Connected, serial_endpoint_text(path_, rate_));
        const auto& timings = context_.timings;
        // Both clocks start at connect time, so the silence limit also covers a port that never
        // sends.
        auto last_byte_at = MonotonicClock::now();
        auto last_sentence_at = last_byte_at;
        std::size_t junk = 0;
        std::vector<char> buffer(connected_read_bytes);
        std::string error;
        Leave leave = Leave::Stop;
        for (;;) {
            if (should_end()) {
                leave = Leave::Stop;
                break;
            }
            const SerialRead read = port->read(buffer);
            if (read.error != 0) {
                if (!is_passing_serial_error(read.error)) {
                    leave = Leave::ReadError;
                    error = lost_port_text(read.error);
                    break;
                }
            } else if (read.count == 0) {
                std::this_thread::sleep_for(empty_read_pause);
            } else {
                const auto now = MonotonicClock::now();
                last_byte_at = now;
                // The worker frames the bytes itself; counts.sentences tells whether any sentence
                // came out of this read.
                const auto counts = handle_link_bytes(context_.worker, std::string_view(buffer.data(), read.count));
                if (counts.sentences != 0) {
                    last_sentence_at = now;
                    junk = 0;
                    delivered = true;
                } else {
                    // Junk piles up across reads and is cleared by any read that yields a
                    // sentence.
                    junk += read.count;
                    // Both limits must be passed: more than connected_junk_bytes without a
                    // sentence, and more than three probe windows since the last one. A fixed rate
                    // never leaves this way.
                    if (!fixed_rate_ && junk > connected_junk_bytes &&
                        now - last_sentence_at > 3 * timings.baud_probe_window) {
                        leave = Leave::NotNmea;
                        break;
                    }
                }
            }
            // Checked on every pass, including timed-out reads, so a silent port is left after
            // silence_limit.
            if (MonotonicClock::now() - last_byte_at >= timings.silence_limit) {
                leave = Leave::Silence;
                break;
            }
        }

        port.reset();
        reset_stream(context_.worker);
        // The retry delays are reset only when this port delivered sentences, including those the
        // probe delivered.
        if (delivered) context_.delays.reset();
        switch (leave) {
            case Leave::Stop: return Next::End;
            // A rate that stopped giving NMEA is searched again at once, without a retry wait.
            case Leave::NotNmea: note_link_down(handle_, not_nmea_any_more_text); return Next::Probe;
            case Leave::Silence: note_link_down(handle_, silence_text()); break;
            case Leave::ReadError: note_link_down(handle_, std::move(error)); break;
        }
        // After silence or a read error the port is reopened at rate_, the searched rate included,
        // not probed again.
        return context_.wait_to_retry() ? Next::Reopen : Next::End;
    }

    std::string silence_text() const {
        // Truncates to whole seconds, e.g. 30500 ms gives 30.
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(context_.timings.silence_limit);
        return "Không có dữ liệu trong " + std::to_string(seconds.count()) + " giây, đang mở lại cổng";
    }

    LinkThreadContext& context_;
    LinkHandle& handle_;
    SerialPorts& ports_;
    const std::string path_;
    const std::vector<std::uint32_t> rates_;
    const bool fixed_rate_;  // the user fixed the rate: it is never searched
    std::uint32_t rate_;     // the rate a lost port is reopened at
    bool gave_up_ = false;   // an automatic link that found no NMEA
};

}  // namespace

// A view of the static array, valid for the whole program.
std::span<const std::uint32_t> default_serial_rates() { return default_rates; }

void run_serial_link(LinkThreadContext& context, const SerialEndpoint& endpoint, SerialPorts& ports) {
    // Blocks until the link ends.
    SerialLink(context, endpoint, ports).run();
}

}  // namespace sondrel::links
