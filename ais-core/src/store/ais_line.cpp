/*
 * Decodes one AIS sentence with the caller's fragment state; only a completed report gets the
 * link's id and goes to upsert_target, whose result comes back with the kind and MMSI.
 */
#include "store/ais_line.hpp"

#include "store/ais_upsert.hpp"

namespace sondrel {

AisLineOutcome store_ais_sentence(const AisStore& store, AisDecoderState& decoder, std::string_view sentence,
                                  bool own, UtcTime received, std::optional<std::string> source_device_id) {
    AisOutcome outcome = decode_ais_payload(decoder, sentence, own, received);
    AisLineOutcome line;
    line.kind = outcome.kind;
    // Any other outcome returns with mmsi 0 and stored false.
    if (outcome.kind != AisOutcome::Kind::Report || !outcome.report) return line;
    TargetReport& report = *outcome.report;
    line.mmsi = report.mmsi;
    report.source_device_id = std::move(source_device_id);
    line.stored = upsert_target(store, std::move(report));
    return line;
}

}  // namespace sondrel
