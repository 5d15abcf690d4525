// Identifiers of the cards the assistant puts into a chat: charts, mini maps
// and map-view proposals. The page keys its cards by them and a stored
// conversation keeps them, so two cards of one run of the application must
// never share one, even when two turns make them in the same millisecond.
#pragma once

#include <string>

namespace sondrel {

// "a", the current UTC time in whole milliseconds since the Unix epoch, "-"
// and the next value of one process-wide counter (from 1): a1718000000000-1.
std::string new_artifact_id();

// The same with "p" in place of the leading "a", from the same counter.
std::string new_proposal_id();

}  // namespace sondrel
