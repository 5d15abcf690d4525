// ingest_nmea_text: cutting pasted text into lines and counting what each
// line brought.
#include "store/ais_ingest.hpp"

#include "nmea/nmea_line.hpp"
#include "nmea/sentence_class.hpp"
#include "store/ais_line.hpp"
#include "text/unicode_text.hpp"

namespace sondrel {

Result<IngestResult> ingest_nmea_text(const AisStore& store, AisDecoderState& decoder, std::string_view text,
                                      const UtcClock& clock) {
    if (text.size() > max_ingest_text_bytes) return Error{"NMEA text is larger than 2 MB"};

    IngestResult result;
    std::size_t start = 0;
    while (start <= text.size()) {
        // CR and LF each end a piece, so CR LF leaves an empty piece between
        // them, which the blank check below skips.
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view piece = trim_white_space(text.substr(start, end - start));
        start = end + 1;
        if (piece.empty()) continue;

        ++result.lines;
        const UtcTime received = clock();
        // The checksum is not looked at here: the decoder refuses a bad or
        // missing one itself.
        const auto line = find_nmea_sentence(piece);
        if (!line) {
            ++result.ignored;
            continue;
        }
        const SentenceClass kind = classify_sentence(line->sentence);
        const auto* ais = std::get_if<AisSentence>(&kind);
        if (ais == nullptr) {
            ++result.ignored;
            continue;
        }
        // Pasted text names no link.
        AisLineOutcome outcome = store_ais_sentence(store, decoder, line->sentence, ais->own, received);
        switch (outcome.kind) {
        case AisOutcome::Kind::Report: {
            if (!outcome.stored) return std::move(outcome.stored).take_error();
            ++result.decoded;
            if (*outcome.stored) ++result.samples_stored;
            break;
        }
        case AisOutcome::Kind::FragmentPending:
            break;
        case AisOutcome::Kind::NoReport:
        case AisOutcome::Kind::Refused:
            ++result.ignored;
            break;
        }
    }
    return result;
}

}  // namespace sondrel
