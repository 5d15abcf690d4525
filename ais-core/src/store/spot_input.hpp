// What the page or the assistant sends to create or change a fishing spot.
// Every field is optional; which ones a creation needs, and how each is
// cleaned and checked, is the store's concern.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sondrel {

struct SpotInput {
    std::optional<std::string> name;
    std::optional<double> lat;
    std::optional<double> lon;
    std::optional<std::string> note;
    std::optional<std::vector<std::string>> species;
    std::optional<double> depth_m;
    std::optional<std::uint8_t> rating;
    std::optional<std::string> source;
};

}  // namespace sondrel
