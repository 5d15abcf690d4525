/*
 * Builds the zone-conditions answer for one zone polygon. zone_conditions_tool derives a centre, a
 * bounding box and a hotspot search radius from the ring. It then runs its requests in parallel
 * through run_fanned_out: the sea-layer summary of the zone, a point summary at the centre,
 * closures and current speed in the box, and one habitat-statistics request per species. Each job
 * writes only its own variable, and all of them are read after run_fanned_out returns. A failed or
 * missing part becomes an English sentence in data_gaps instead of failing the call, so the only
 * error returned is the stopped one.
 */
#include "assistant/tools/zone_conditions.hpp"

#include <algorithm>
#include <cmath>
#include <compare>
#include <functional>
#include <map>

#include "assistant/gateway/json_members.hpp"
#include "assistant/geo/great_circle.hpp"
#include "assistant/geo/position_text.hpp"
#include "assistant/geo/zone_geometry.hpp"
#include "assistant/tools/closures_tool.hpp"
#include "assistant/tools/data_field_language.hpp"
#include "assistant/tools/request_fan_out.hpp"
#include "assistant/tools/tool_numbers.hpp"
#include "assistant/tools/truncate_ellipsis.hpp"
#include "json/number_text.hpp"
#include "sondrel_auth/localized_text.hpp"

namespace sondrel {
namespace {

// One nautical mile in kilometres, used to turn the farthest-vertex distance into km.
constexpr double kKmPerNm = 1.852;
// These bounds limit the distance passed to the point summary with the centre and species.
constexpr double kMinNearbyKm = 30.0;
constexpr double kMaxNearbyKm = 300.0;

// The five layers asked for in the zone summary body. Ocean currents are fetched separately as
// speed statistics over the box.
const std::vector<std::string> kSeaLayers = {"ocean-depth", "ocean-temp-depth", "ocean-salinity", "ocean-wave",
                                             "ocean-chlorophyll"};

// Any JSON number, integer or floating, is read as a double. Finiteness is not checked here;
// rounded() passes the value through number_or_null, which turns non-finite values into null.
std::optional<double> number_member(const nlohmann::json* value, std::string_view key) {
    const nlohmann::json* found = member(value, key);
    if (found == nullptr || !found->is_number()) return std::nullopt;
    return found->get<double>();
}

// Absent gives null, and a value that is not finite after rounding also gives null.
nlohmann::json rounded(std::optional<double> value, int decimals) {
    if (!value) return nullptr;
    return number_or_null(round_half_away(*value, decimals));
}

// A JSON integer above zero.
bool positive_count(const nlohmann::json* value) {
    const nlohmann::json* count = member(value, "count");
    if (count == nullptr) return false;
    if (count->is_number_unsigned()) return count->get<std::uint64_t>() > 0;
    if (count->is_number_integer()) return count->get<std::int64_t>() > 0;
    return false;
}

// Coordinates are rounded to 5 decimals, and the degrees-and-minutes text is formatted from the
// unrounded values.
nlohmann::json position_object(double lat, double lon) {
    return {{"lat", number_or_null(round_half_away(lat, 5))},
            {"lon", number_or_null(round_half_away(lon, 5))},
            {"position_dm", format_position_dm(lat, lon)}};
}

// Gives null for no_data and failed answers, which are reported elsewhere. A data answer that is
// not an object or has no positive count gives an explicit zero-cell object with a note instead of
// null. For a data answer that is an object with a positive count, "cells" is copied from "count".
nlohmann::json habitat_object(const DataAnswer& outcome) {
    if (outcome.kind != DataAnswer::Kind::data) return nullptr;
    const nlohmann::json* stats = &outcome.value;
    if (!stats->is_object() || !positive_count(stats)) {
        return {{"cells", 0}, {"high_share_pct", 0.0}, {"note", "no habitat mapped for this species inside the zone"}};
    }
    const std::optional<double> share = habitat_high_share(*stats);
    const nlohmann::json* date = member(stats, "date");
    return {{"cells", copy_member(stats, "count")},
            {"date", date == nullptr ? nlohmann::json(nullptr) : *date},
            {"high_share_pct", share ? nlohmann::json(*share) : nlohmann::json(nullptr)},
            {"max", rounded(number_member(stats, "max"), 1)},
            {"mean", rounded(number_member(stats, "mean"), 1)},
            {"p75", rounded(number_member(stats, "p75"), 1)}};
}

// Gives null when the species is missing from the point summary (null entry) or has no hotspot
// object. inside_zone tests the hotspot core against the zone's ring, not against its bounding
// box, and stays null unless both coordinates are numbers.
nlohmann::json nearest_habitat_object(const nlohmann::json* entry, const Ring& ring) {
    const nlohmann::json* hotspot = member(entry, "nearest_hotspot");
    if (hotspot == nullptr || !hotspot->is_object()) return nullptr;
    const nlohmann::json* core = member(hotspot, "core");
    const std::optional<double> lat = number_member(core, "lat");
    const std::optional<double> lon = number_member(core, "lon");
    const bool located = lat && lon;
    return {{"class", copy_member(hotspot, "class")},
            {"core", located ? position_object(*lat, *lon) : nlohmann::json(nullptr)},
            {"date", copy_member(hotspot, "resolved_date")},
            {"depth_m", copy_member(hotspot, "depth_m")},
            {"distance_km_from_centre", copy_member(hotspot, "distance_km")},
            {"inside_zone", located ? nlohmann::json(point_in_polygon(ring, *lat, *lon)) : nlohmann::json(nullptr)},
            {"score", copy_member(hotspot, "score")},
            {"sst_c", copy_member(hotspot, "sst_c")}};
}

// Maps several spellings of salinity, speed and temperature units to one form each and passes
// unknown units through. A missing unit is filled only for chlorophyll; any other layer gets null.
nlohmann::json normalised_unit(const nlohmann::json* layer, const std::string& layer_id) {
    const nlohmann::json* unit = member(layer, "unit");
    if (unit == nullptr || !unit->is_string()) {
        return layer_id == "ocean-chlorophyll" ? nlohmann::json("mg/m³") : nlohmann::json(nullptr);
    }
    const auto& text = unit->get_ref<const std::string&>();
    if (text == "psu" || text == "PSU" || text == "1e-3") return "PSU";
    if (text == "m/s" || text == "m s-1") return "m/s";
    if (text == "Celsius" || text == "degree_C" || text == "degrees_C") return "°C";
    return text;
}

// Items are separated by ", "; an empty list gives "".
std::string join(const std::vector<std::string>& items) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += ", ";
        out += items[i];
    }
    return out;
}

// An unnamed zone is called "selected zone" in the interface language. The area is shown without
// decimals.
std::string zone_summary(UiLanguage language, const std::string& zone_name, double area) {
    const std::string name =
        zone_name.empty() ? localized(language, "vùng đã chọn", "selected zone", "เขตที่เลือก") : zone_name;
    const std::string km2 = fixed_decimals(area, 0);
    switch (language) {
        case UiLanguage::vietnamese: return "Đã đọc dữ liệu vùng \"" + name + "\" (" + km2 + " km²)";
        case UiLanguage::english: return "Read the data of zone \"" + name + "\" (" + km2 + " km²)";
        case UiLanguage::thai: return "อ่านข้อมูลเขต \"" + name + "\" (" + km2 + " ตร.กม.) แล้ว";
        case UiLanguage::simplified_chinese: return "已读取渔区「" + name + "」的数据（" + km2 + " 平方公里）";
        case UiLanguage::traditional_chinese: return "已讀取漁區「" + name + "」的資料（" + km2 + " 平方公里）";
    }
    return {};
}

}  // namespace

// A fixed list of nine species ids, built on first use and returned by reference, so callers share
// one instance.
const std::vector<std::string>& default_zone_species() {
    static const std::vector<std::string> species = {"ca_ngu_vay_vang", "ca_ngu_dai_duong", "ca_thu",
                                                     "ca_bac_ma",       "ca_nuc_suong",     "ca_noi_nho",
                                                     "ca_chich",        "muc_noi",          "muc_day"};
    return species;
}

// The share, in percent, of cells whose score is at least kHighHabitatScore. If the whole range is
// on one side of the threshold, the answer is 100 or 0 without reading the histogram. Missing min
// or max gives nothing.
std::optional<double> habitat_high_share(const nlohmann::json& stats) {
    const std::optional<double> min = number_member(&stats, "min");
    const std::optional<double> max = number_member(&stats, "max");
    if (!min || !max) return std::nullopt;
    if (*min >= kHighHabitatScore) return 100.0;
    if (*max < kHighHabitatScore) return 0.0;
    const nlohmann::json* histogram = member(&stats, "histogram");
    const nlohmann::json* edges = member(histogram, "edges");
    const nlohmann::json* counts = member(histogram, "counts");
    if (edges == nullptr || counts == nullptr || !edges->is_array() || !counts->is_array()) return std::nullopt;
    // n counts need n + 1 edges. Empty counts or a mismatched length make the histogram
    // unreadable.
    if (counts->empty() || edges->size() != counts->size() + 1) return std::nullopt;
    double high = 0.0;
    double total = 0.0;
    for (std::size_t k = 0; k < counts->size(); ++k) {
        const nlohmann::json& c_value = (*counts)[k];
        const nlohmann::json& lo_value = (*edges)[k];
        const nlohmann::json& hi_value = (*edges)[k + 1];
        if (!c_value.is_number() || !lo_value.is_number() || !hi_value.is_number()) return std::nullopt;
        const double c = c_value.get<double>();
        const double lo = lo_value.get<double>();
        const double hi = hi_value.get<double>();
        // A bin starting at or above the threshold counts whole. A bin that straddles the
        // threshold adds c·(hi − T)/(hi − lo), assuming its cells are spread evenly, so a bin
        // whose upper half lies above T adds half its cells. hi > lo avoids dividing by zero.
        if (lo >= kHighHabitatScore) {
            high += c;
        } else if (hi > kHighHabitatScore && hi > lo) {
            high += c * (hi - kHighHabitatScore) / (hi - lo);
        }
        total += c;
    }
    // A zero total, or a NaN total from NaN counts, gives nothing instead of a division by zero.
    if (!(total > 0.0)) return std::nullopt;
    // Rounded to a whole percent.
    return round_half_away(high * 100.0 / total, 0);
}

// Builds one object per requested species, in request order. Each object is paired with a ranking
// key for the caller's sort. habitat[i] must belong to species_ids[i].
std::vector<std::pair<double, nlohmann::json>> species_zone_summary(
    const std::vector<std::string>& species_ids, const std::vector<DataAnswer>& habitat,
    const std::vector<std::pair<std::string, nlohmann::json>>& entries, const std::string& name_key,
    const Ring& ring) {
    std::vector<std::pair<double, nlohmann::json>> out;
    for (std::size_t i = 0; i < species_ids.size(); ++i) {
        const std::string& id = species_ids[i];
        const nlohmann::json* entry = nullptr;
        // A linear search over the point summary's entries; a species with no entry keeps a null
        // entry, so its copied fields are null.
        for (const auto& [entry_id, value] : entries) {
            if (entry_id == id) entry = &value;
        }
        nlohmann::json habitat_in_zone = i < habitat.size() ? habitat_object(habitat[i]) : nlohmann::json(nullptr);
        nlohmann::json nearest = nearest_habitat_object(entry, ring);

        nlohmann::json name = id;
        // The name is taken from the language's key first, then name_en, then name_vi. If none of
        // these is found, the species id stays as the name.
        for (const std::string& key : {name_key, std::string("name_en"), std::string("name_vi")}) {
            if (const nlohmann::json* found = member(entry, key)) {
                name = *found;
                break;
            }
        }

        // The sort key is the in-zone mean when there is one, otherwise the nearest hotspot score
        // minus 100, otherwise -1000. With scores on the 0-100 scale the note gives, any species
        // with a mean ranks above one known only by its hotspot: a mean of 40 beats a hotspot
        // score of 90, whose key is -10.
        double key = -1000.0;
        // The zero-cell object has no "mean", so a species with no mapped habitat in the zone
        // falls through to its hotspot.
        if (const nlohmann::json* mean = member(&habitat_in_zone, "mean"); mean != nullptr && mean->is_number()) {
            key = mean->get<double>();
        } else if (!nearest.is_null()) {
            if (const nlohmann::json* score = member(&nearest, "score"); score != nullptr && score->is_number()) {
                key = score->get<double>() - 100.0;
            }
        }
        out.emplace_back(key, nlohmann::json{{"available_in_region", copy_member(entry, "available_in_region")},
                                             {"can_fish_now_at_centre", copy_member(entry, "can_fish_now")},
                                             {"habitat_in_zone", std::move(habitat_in_zone)},
                                             {"name", std::move(name)},
                                             {"nearest_high_habitat", std::move(nearest)},
                                             {"protected_by_active_closure",
                                              copy_member(entry, "protected_by_active_closure")},
                                             {"species_id", id},
                                             {"verdict_at_centre", copy_member(entry, "verdict")}});
    }
    return out;
}

ToolResult zone_conditions_tool(const ZonePolygon& zone, const std::vector<std::string>& species_ids,
                                const std::optional<std::string>& date, const DataApiContext& context) {
    const Ring& ring = zone.ring;
    // The centre is used as the point-summary location, as the origin of the distance radius and
    // as the reported zone centre.
    const LatLon centre = zone_interior_centroid(ring);
    const RingBounds bounds = ring_bounds(ring);
    const std::array<double, 4> box = {bounds.west, bounds.south, bounds.east, bounds.north};
    double farthest_nm = 0.0;
    // Example: a farthest vertex 50 nm away gives 92.6 + 30 = 122.6 km. A tiny zone is raised to
    // 30 km, and anything beyond about 146 nm is capped at 300 km.
    for (const LonLat& p : ring) farthest_nm = std::max(farthest_nm, haversine_nm(centre.lat, centre.lon, p.lat, p.lon));
    const double max_nearby_km = std::clamp(farthest_nm * kKmPerNm + 30.0, kMinNearbyKm, kMaxNearbyKm);

    nlohmann::json coordinates = nlohmann::json::array();
    // The data server's zone format uses "lat"/"lng" keys. The ring points are sent unrounded.
    for (const LonLat& p : ring) coordinates.push_back({{"lat", p.lat}, {"lng", p.lon}});
    nlohmann::json body = {{"layerIds", kSeaLayers}, {"zone", {{"coordinates", coordinates}, {"name", zone.name}}}};
    if (date) body["timestamp"] = *date;

    DataAnswer zone_answer;
    // Result needs an initial value; the point-summary job always replaces it.
    Result<nlohmann::json> point_answer = Error{""};
    DataAnswer closures_answer;
    DataAnswer current_answer;
    // One slot per species, so each parallel job writes only its own element.
    std::vector<DataAnswer> habitat(species_ids.size());

    std::vector<std::function<void()>> jobs;
    jobs.emplace_back([&] {
        zone_answer = fetch_data_api(context, "POST", "/api/mobile-marine/fishing-zones/summary", {}, body,
                                     kZoneSummaryLimit);
        // A 404 from the zone summary is treated as a failure, so it is reported as a
        // sea-condition gap with this message.
        if (zone_answer.kind == DataAnswer::Kind::no_data) zone_answer = DataAnswer::failed("Sondrel zone summary 404");
    });
    jobs.emplace_back([&] {
        point_answer = fetch_point_summary(context, centre.lat, centre.lon, species_ids, date, false, max_nearby_km);
    });
    jobs.emplace_back([&] { closures_answer = fetch_closures(context, box, "active,upcoming", date); });
    jobs.emplace_back([&] { current_answer = fetch_layer_stats(context, "ocean-currents", box, date); });
    for (std::size_t i = 0; i < species_ids.size(); ++i) {
        // i is captured by value; capturing it by reference would give every job the final loop
        // value.
        jobs.emplace_back([&, i] { habitat[i] = fetch_habitat_stats(context, species_ids[i], box, date); });
    }
    run_fanned_out(jobs);
    // What came before the cancel is no answer: the turn ends with it.
    if (context.stopped()) return tool_stopped();

    std::vector<std::string> gaps;
    std::vector<std::pair<std::string, nlohmann::json>> entries;
    // A failed point summary is only recorded as a gap. The species are still listed, with null
    // verdict and hotspot fields.
    if (!point_answer) {
        gaps.push_back("species summary at the zone centre failed: " + point_answer.error());
    } else if (const nlohmann::json* list = member(&*point_answer, "species"); list != nullptr && list->is_array()) {
        for (const auto& element : *list) {
            const nlohmann::json* id = member(&element, "species_id");
            if (id == nullptr || !id->is_string()) continue;
            // A repeated species_id replaces the earlier element but keeps the earlier position.
            const auto existing = std::find_if(entries.begin(), entries.end(),
                                               [&](const auto& e) { return e.first == id->get_ref<const std::string&>(); });
            if (existing != entries.end()) {
                existing->second = element;
            } else {
                entries.emplace_back(id->get<std::string>(), element);
            }
        }
    }

    const std::size_t not_found = static_cast<std::size_t>(std::count_if(
        habitat.begin(), habitat.end(), [](const DataAnswer& a) { return a.kind == DataAnswer::Kind::no_data; }));
    // With an empty species list, not_found is 0, which equals the list's size, so this gap is
    // added then as well.
    if (not_found == species_ids.size()) {
        gaps.push_back("habitat statistics inside the zone are not available on this Sondrel data server; species "
                       "values come from the zone centre");
    }
    std::vector<std::string> failed_species;
    for (std::size_t i = 0; i < species_ids.size(); ++i) {
        if (habitat[i].kind == DataAnswer::Kind::failed) failed_species.push_back(species_ids[i]);
    }
    if (!failed_species.empty()) gaps.push_back("habitat statistics failed for: " + join(failed_species));

    // The language key is "name_" followed by data_field_suffix for the context's language.
    auto ranked = species_zone_summary(species_ids, habitat, entries,
                                       std::string("name_") + data_field_suffix(context.language), ring);
    // Sorted by descending key; the sort is stable, so ties keep request order. strong_order keeps
    // the comparison total even for NaN keys.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return std::strong_order(a.first, b.first) > 0; });
    nlohmann::json species = nlohmann::json::array();
    for (auto& [key, entry] : ranked) species.push_back(std::move(entry));

    nlohmann::json environment = nlohmann::json::array();
    // A failed zone summary, including the converted 404, gives one gap for all sea layers.
    // Otherwise each layer either adds its statistics rounded to 2 decimals (median from p50) or
    // adds a gap of at most 120 characters.
    if (zone_answer.kind == DataAnswer::Kind::failed) {
        gaps.push_back("sea-condition statistics failed: " + zone_answer.message);
    } else if (const nlohmann::json* layers = member(&zone_answer.value, "layerSummaries");
               zone_answer.kind == DataAnswer::Kind::data && layers != nullptr && layers->is_array()) {
        for (const auto& layer : *layers) {
            const nlohmann::json* id_value = member(&layer, "layerId");
            // A layer without a string id is listed under an empty name.
            const std::string layer_id = id_value != nullptr && id_value->is_string() ? id_value->get<std::string>() : "";
            const nlohmann::json* success = member(&layer, "success");
            if (success != nullptr && success->is_boolean() && success->get<bool>()) {
                const nlohmann::json* stats = member(&layer, "stats");
                environment.push_back({{"date", copy_member(&layer, "detectedDate")},
                                       {"layer", layer_id},
                                       {"max", rounded(number_member(stats, "max"), 2)},
                                       {"mean", rounded(number_member(stats, "mean"), 2)},
                                       {"median", rounded(number_member(stats, "p50"), 2)},
                                       {"min", rounded(number_member(stats, "min"), 2)},
                                       {"unit", normalised_unit(&layer, layer_id)}});
            } else {
                const nlohmann::json* message = member(&layer, "message");
                const std::string text =
                    message != nullptr && message->is_string() ? message->get<std::string>() : "no data";
                gaps.push_back(truncate_ellipsis(layer_id + ": " + text, 120));
            }
        }
    }

    // Current speed is added only for a data answer that is an object with a positive integer
    // count. A failure adds its message as a gap; an empty or unreadable answer adds a "not
    // available" gap.
    if (current_answer.kind == DataAnswer::Kind::data && current_answer.value.is_object() &&
        positive_count(&current_answer.value)) {
        const nlohmann::json* stats = &current_answer.value;
        environment.push_back({{"date", copy_member(stats, "date")},
                               {"layer", "ocean-currents (speed)"},
                               {"max", rounded(number_member(stats, "max"), 2)},
                               {"mean", rounded(number_member(stats, "mean"), 2)},
                               {"median", rounded(number_member(stats, "p50"), 2)},
                               {"min", rounded(number_member(stats, "min"), 2)},
                               {"unit", "m/s"}});
    } else if (current_answer.kind == DataAnswer::Kind::failed) {
        gaps.push_back("current speed statistics failed: " + current_answer.message);
    } else {
        gaps.push_back("current speed statistics are not available for this zone on this Sondrel data server");
    }

    nlohmann::json closures = nlohmann::json::array();
    bool from_centre = false;
    // Only features with a properties member are summarised; a feature without one is skipped
    // silently.
    if (closures_answer.kind == DataAnswer::Kind::data) {
        const nlohmann::json* features = member(&closures_answer.value, "features");
        if (features != nullptr && features->is_array()) {
            for (const auto& feature : *features) {
                if (const nlohmann::json* properties = member(&feature, "properties")) {
                    closures.push_back(closure_summary(*properties, context.language));
                }
            }
        } else {
            // A list without features cannot be read; saying "no closures"
            // here would report a ban-free zone that may not be one.
            gaps.push_back("closure list failed (unreadable Sondrel data); only closures at the zone centre are "
                           "checked");
            from_centre = true;
        }
    } else if (closures_answer.kind == DataAnswer::Kind::failed) {
        gaps.push_back("closure list failed (" + closures_answer.message +
                       "); only closures at the zone centre are checked");
        from_centre = true;
    } else {
        gaps.push_back("closure list not available on this Sondrel data server; only closures at the zone centre are "
                       "checked");
        from_centre = true;
    }
    // The fallback uses the point summary's active list, then its upcoming list, and only when
    // that summary succeeded. If it also failed, the closures array stays empty and the gaps
    // explain why.
    if (from_centre && point_answer) {
        const nlohmann::json* centre_closures = member(&*point_answer, "closures");
        for (const char* part : {"active", "upcoming"}) {
            const nlohmann::json* list = member(centre_closures, part);
            if (list == nullptr || !list->is_array()) continue;
            for (const auto& element : *list) closures.push_back(closure_summary(element, context.language));
        }
    }

    const double area = polygon_area_km2(ring);
    // The bbox is written as [west, south, east, north] rounded to 4 decimals; "vertices" is the
    // number of points in the ring.
    nlohmann::json result = {
        {"closures", std::move(closures)},
        {"data_gaps", gaps},
        {"environment", std::move(environment)},
        {"note", "Habitat scores are 0-100 habitat-suitability estimates from satellite and ocean-model data (high >= " +
                     json::plain_number_text(kHighHabitatScore) +
                     "), not probabilities of fish and not yet validated against catch data. habitat_in_zone "
                     "describes the whole zone (its bounding box); verdict_at_centre and can_fish_now_at_centre are "
                     "Sondrel's verdict for the single centre point; nearest_high_habitat is measured from the zone "
                     "centre. Negative ocean-depth is metres below sea level. Reference only."},
        {"requested_date", text_or_null(date)},
        {"species", std::move(species)},
        {"zone",
         {{"area_km2", number_or_null(round_half_away(area, 1))},
          {"bbox",
           {number_or_null(round_half_away(box[0], 4)), number_or_null(round_half_away(box[1], 4)),
            number_or_null(round_half_away(box[2], 4)), number_or_null(round_half_away(box[3], 4))}},
          {"centre", position_object(centre.lat, centre.lon)},
          {"id", text_or_null(zone.id)},
          {"name", zone.name},
          {"saved", zone.saved},
          {"vertices", ring.size()}}},
    };
    // The chip names the zone and its area, while the model gets the full result.
    return ToolOutput{zone_summary(context.language, zone.name, area), std::move(result)};
}

}  // namespace sondrel
