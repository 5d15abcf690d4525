// Speed of the road every received byte takes before the store: framing,
// line parsing with the checksum, and AIS decoding, over a corpus of AIS
// sentences. Reports sentences per second.
//
// The corpus is the file named by SONDREL_BENCH_NMEA when set (so that the
// same file can be timed with another decoder), else the AIS sentences of the
// receiver logs in tests/fixtures/nmea repeated to about 100,000 sentences, else a few real
// sentences built in.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "nmea/ais_decoder.hpp"
#include "nmea/framer.hpp"
#include "nmea/nmea_line.hpp"

namespace {

using namespace sondrel;

constexpr std::size_t target_sentences = 100'000;
// Links read at most this much at a time (a UDP datagram, a TCP read).
constexpr std::size_t read_size = 1500;

const char* const built_in_sentences[] = {
    "!AIVDM,1,1,,A,15RTgt0PAso;90TKcjM8h6g208CQ,0*4A",
    "!AIVDM,1,1,,B,13aDp<PP000IwSlN?Wm@0?wN2<1T,0*29",
    "!AIVDM,1,1,,B,339FEj5P00PIwujN?fQv4?wPRD5:,0*64",
    "!AIVDM,2,1,9,B,55R3Vn82=ILTQ3KKS>1<D60Dq@E918U<F222221J1`?164vc03S1CCAD,0*2A",
    "!AIVDM,2,2,9,B,`88888888888880,2*76",
    "!AIVDM,1,1,,A,B52K>;h00Fc>jpUlNV@ikwpUoP06,0*4C",
    "!AIVDM,1,1,,B,C5N3SRgPEnJGEBT>NhWAwwo862PaLELTBJ:V00000000S0D:R220,0*0B",
    "!AIVDM,1,1,,A,H42O55i18tMET00000000000000,2*6D",
    "!AIVDM,1,1,,A,H42O55lti4hhhilD3nink000?050,0*40",
    "!AIVDM,1,1,,A,403OviQuMGCqWrRO9>E6fE700@GO,0*4D",
};

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The AIS sentences of a log, without its comments and other sentences.
std::vector<std::string> ais_sentences_of(const std::string& text) {
    std::vector<std::string> sentences;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.size() > 6 && (line.compare(3, 3, "VDM") == 0 || line.compare(3, 3, "VDO") == 0)) {
            while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
            sentences.push_back(line);
        }
    }
    return sentences;
}

std::string build_corpus() {
    if (const char* path = std::getenv("SONDREL_BENCH_NMEA")) return read_file(path);
    const std::string logs = std::string(SONDREL_FIXTURES) + "/nmea/";
    auto sentences = ais_sentences_of(read_file(logs + "ais-nmea.log"));
    if (sentences.empty()) sentences.assign(std::begin(built_in_sentences), std::end(built_in_sentences));
    std::string corpus;
    for (std::size_t n = 0; n < target_sentences;) {
        for (const auto& sentence : sentences) {
            corpus += sentence;
            corpus += "\r\n";
            ++n;
        }
    }
    return corpus;
}

const std::string& corpus() {
    static const std::string text = build_corpus();
    return text;
}

void BM_FrameParseDecode(benchmark::State& state) {
    const std::string_view bytes = corpus();
    std::int64_t sentences = 0;
    std::int64_t reports = 0;
    for (auto _ : state) {
        NmeaFramer framer;
        AisDecoderState decoder;
        const auto on_line = [&](std::string_view line) {
            const auto found = find_nmea_sentence(line);
            if (!found || found->checksum == ChecksumStatus::Bad) return;
            ++sentences;
            const std::string_view kind = found->sentence.substr(3, 3);
            if (kind != "VDM" && kind != "VDO") return;
            const auto outcome = decode_ais_payload(decoder, found->sentence, kind == "VDO", UtcTime{});
            reports += outcome.kind == AisOutcome::Kind::Report;
            benchmark::DoNotOptimize(outcome);
        };
        for (std::size_t at = 0; at < bytes.size(); at += read_size) {
            frame_nmea_bytes(framer, bytes.substr(at, read_size), on_line);
        }
    }
    state.SetItemsProcessed(sentences);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    state.counters["reports"] = benchmark::Counter(static_cast<double>(reports), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FrameParseDecode)->Unit(benchmark::kMillisecond);

// The framer alone, the stage every byte of every link passes.
void BM_FrameOnly(benchmark::State& state) {
    const std::string_view bytes = corpus();
    std::int64_t lines = 0;
    for (auto _ : state) {
        NmeaFramer framer;
        for (std::size_t at = 0; at < bytes.size(); at += read_size) {
            frame_nmea_bytes(framer, bytes.substr(at, read_size), [&lines](std::string_view) { ++lines; });
        }
    }
    state.SetItemsProcessed(lines);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_FrameOnly)->Unit(benchmark::kMillisecond);

}  // namespace
