/*
 * Runs each batch of received lines through checksum checks, classification, AIS decoding and
 * own-ship updates, writing reports to the AIS store as it goes. It then adds the batch's counts
 * to the link's status under one hold of the status lock. handle_link_bytes feeds it from the
 * framer, which carries an unfinished line from one call to the next; reset_stream clears that
 * carry and the AIS decoder for a new connection.
 */
#include "links/worker/link_worker.hpp"

#include <limits>
#include <variant>
#include <vector>

#include "nmea/nmea_line.hpp"
#include "nmea/sentence_class.hpp"
#include "store/ais_line.hpp"
#include "store/ais_upsert.hpp"

namespace sondrel::links {

namespace {

constexpr std::string_view store_error_prefix = "Lỗi ghi lịch sử AIS: ";

}  // namespace

void store_report(const AisStore& store, std::string_view link_id, TargetReport report,
                  std::optional<std::string>& last_error) {
    report.source_device_id = std::string(link_id);
    auto stored = upsert_target(store, std::move(report));
    if (!stored.ok()) last_error = stored.error();
}

LineCounts handle_link_lines(LinkWorker& worker, std::span<const std::string> lines) {
    LineCounts counts;
    if (lines.empty()) return counts;
    LinksOptions& options = *worker.options;
    LinkHandle& handle = *worker.handle;

    // One wall-clock time stamps every line of the batch, so the store and the status see the same
    // instant.
    const UtcTime batch_time = system_clock_now();
    std::optional<std::string> store_error;

    for (const std::string& line : lines) {
        const auto parsed = find_nmea_sentence(line);
        // Lines with no sentence found are dropped without being counted. Bad checksums are
        // counted apart and never reach the decoder.
        if (!parsed) continue;
        if (parsed->checksum == ChecksumStatus::Bad) {
            ++counts.bad_checksum;
            continue;
        }
        ++counts.sentences;
        const SentenceClass sentence_class = classify_sentence(parsed->sentence);
        if (const auto* ais = std::get_if<AisSentence>(&sentence_class)) {
            AisLineOutcome outcome =
                store_ais_sentence(options.store, worker.decoder, parsed->sentence, ais->own, batch_time, handle.id);
            // Only NoReport and Report outcomes count as AIS messages; any other outcome kind adds
            // nothing.
            if (outcome.kind == AisOutcome::Kind::NoReport) ++counts.ais_messages;
            if (outcome.kind == AisOutcome::Kind::Report) {
                ++counts.ais_messages;
                // A VDO sentence names the own vessel's MMSI for every link.
                if (ais->own && outcome.mmsi != 0) options.vdo_mmsi.store(outcome.mmsi);
                if (!outcome.stored) store_error = outcome.stored.error();
            }
        } else if (const auto* gps = std::get_if<GpsSentence>(&sentence_class)) {
            // Every GPS sentence reaches apply_gps_fix, but only one carrying a position counts as
            // a fix.
            if (gps->fix.position) ++counts.gps_fixes;
            auto report = apply_gps_fix(worker.own_ship, gps->fix, batch_time, options.own_mmsi.load(),
                                        options.vdo_mmsi.load());
            if (report) store_report(options.store, handle.id, std::move(*report), store_error);
        }
    }

    // A batch with nothing counted and no store failure returns here, touching neither the shared
    // total nor the status lock.
    if (counts == LineCounts{} && !store_error) return counts;
    options.sentences_total.fetch_add(counts.sentences);

    auto status = handle.lock_status();
    status->sentences += counts.sentences;
    status->bad_checksum += counts.bad_checksum;
    status->ais_messages += counts.ais_messages;
    status->gps_fixes += counts.gps_fixes;
    // A batch of only bad checksums adds to the counters but leaves the rate ring and
    // last_message_at as they were.
    if (counts.sentences != 0) {
        count_rate(*status, monotonic_seconds(), counts.sentences);
        status->last_message_at = batch_time;
    }
    if (store_error) status->last_error = std::string(store_error_prefix) + *store_error;
    return counts;
}

LineCounts handle_link_bytes(LinkWorker& worker, std::string_view bytes) {
    const std::vector<std::string> lines = frame_nmea_bytes(worker.framer, bytes);
    return handle_link_lines(worker, lines);
}

void reset_stream(LinkWorker& worker) {
    reset_framer(worker.framer);
    worker.decoder = AisDecoderState{};
}

}  // namespace sondrel::links
