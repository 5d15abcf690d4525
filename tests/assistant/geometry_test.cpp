// Zone validation, plane geometry of a ring, great-circle distance and
// bearing, compass names and position texts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "assistant/geo/compass_point.hpp"
#include "assistant/geo/great_circle.hpp"
#include "assistant/geo/position_text.hpp"
#include "assistant/geo/zone_geometry.hpp"
#include "assistant/tools/zone_polygon.hpp"

namespace sondrel {
namespace {

// NaN and infinity feed the cases where a coordinate must be dropped, a test must return false, or
// a text must fall back to a plain number.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Ring points are written longitude first, then latitude. The validation cases bear this out: 181
// in the first slot and 90.0000001 in the second are each out of range.
Ring square() { return {{0, 0}, {1, 0}, {1, 1}, {0, 1}}; }

// A "C" open to the east: its area centre lies in the notch.
Ring c_shape() { return {{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 2}, {3, 2}, {3, 3}, {0, 3}}; }

// Each case gives raw points and the ring expected after cleaning. Consecutive repeats collapse,
// and one final point equal to the first is dropped. In "only one dropped on closing" the two
// trailing copies first collapse into one, and that single closing copy is then removed, so the
// repeats are handled before the closing point.
TEST(ValidateZonePolygon, RingCases) {
    struct Case {
        const char* what;
        Ring points;
        Ring expected;  // empty: refused with too few points
    };
    const Case cases[] = {
        {"closed by repetition", {{0, 0}, {1, 0}, {1, 1}, {0, 0}}, {{0, 0}, {1, 0}, {1, 1}}},
        {"consecutive repeat", {{0, 0}, {0, 0}, {1, 0}, {1, 1}}, {{0, 0}, {1, 0}, {1, 1}}},
        {"repeat not consecutive", {{0, 0}, {1, 0}, {0, 0}, {1, 1}}, {{0, 0}, {1, 0}, {0, 0}, {1, 1}}},
        {"closing point leaves two", {{0, 0}, {1, 0}, {0, 0}}, {}},
        {"edges of the globe kept", {{-180, 90}, {0, 0}, {180, -90}}, {{-180, 90}, {0, 0}, {180, -90}}},
        {"out of range dropped",
         {{0, 90.0000001}, {181, 0}, {kNaN, 0}, {0, kInf}, {0, 0}, {1, 0}, {1, 1}},
         {{0, 0}, {1, 0}, {1, 1}}},
        {"one valid point", {{0, 0}, {500, 0}}, {}},
        {"all the same point", {{2, 2}, {2, 2}, {2, 2}}, {}},
        {"only one dropped on closing", {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {0, 0}}, {{0, 0}, {1, 0}, {1, 1}}},
        {"minus zero equals zero", {{0, 0}, {1, 0}, {1, 1}, {-0.0, -0.0}}, {{0, 0}, {1, 0}, {1, 1}}},
    };
    for (const Case& c : cases) {
        // Passing no id and no name keeps this table about the ring rules alone.
        auto zone = validate_zone_polygon(std::nullopt, std::nullopt, c.points);
        if (c.expected.empty()) {
            ASSERT_FALSE(zone) << c.what;
            // Every refusal in this table has the same message, whether points were lost as out of
            // range, as repeats or as the closing point.
            EXPECT_EQ(zone.error(), "a zone needs at least 3 valid points") << c.what;
        } else {
            // Printing zone.error() shows why a ring that was meant to pass was refused.
            ASSERT_TRUE(zone) << c.what << ": " << zone.error();
            EXPECT_EQ(zone->ring, c.expected) << c.what;
        }
    }
}

// The 2000-point ceiling is applied after cleaning, so padding that cleaning removes cannot push
// an allowed ring over it.
TEST(ValidateZonePolygon, SizeLimitCountsWhatIsLeft) {
    Ring ring;
    // Longitudes step by 0.01, so no two points coincide, and the sine keeps latitudes within ±1,
    // so every point is valid.
    for (int i = 0; i < 2000; ++i) ring.push_back({i * 0.01, std::sin(i * 0.1)});
    ASSERT_TRUE(validate_zone_polygon(std::nullopt, std::nullopt, ring));

    // Repeats, invalid points and the closing point do not count.
    Ring padded = ring;
    // Copying point 4 into slot 5 makes a consecutive repeat, {200, 0} has an out-of-range
    // longitude, and the copy of the front is a closing point. All three are dropped, leaving
    // exactly the original 2000 points.
    padded.insert(padded.begin() + 5, padded[4]);
    padded.push_back({200, 0});
    padded.push_back(padded.front());
    EXPECT_TRUE(validate_zone_polygon(std::nullopt, std::nullopt, padded));

    // One more distinct valid point makes 2001 after cleaning, one over the limit.
    ring.push_back({25, 0.5});
    auto refused = validate_zone_polygon(std::nullopt, std::nullopt, ring);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "a zone has at most 2000 points");
}

TEST(ValidateZonePolygon, IdAndName) {
    const std::string long_name(200, 'x');
    struct Case {
        std::optional<std::string> id;
        std::optional<std::string> name;
        std::optional<std::string> kept_id;
        std::string kept_name;
    };
    // Neither field causes a refusal. In these cases an id is dropped when it has a space or a
    // non-ASCII letter, is empty, or is 41 characters long, while 40 characters are kept. Names
    // are trimmed of whitespace, including the ideographic space U+3000, and cut to 128
    // characters. A missing or blank name becomes empty.
    const Case cases[] = {
        {"zone-1_A", "  Bãi Cạn  ", "zone-1_A", "Bãi Cạn"},
        {"zone 1", std::nullopt, std::nullopt, ""},
        {std::string(41, 'a'), "\u3000\t ", std::nullopt, ""},
        {std::string(40, 'a'), long_name, std::string(40, 'a'), std::string(128, 'x')},
        {"", "Hòn Khoai", std::nullopt, "Hòn Khoai"},
        {"vùng", std::string(130, 'y'), std::nullopt, std::string(128, 'y')},
    };
    for (const Case& c : cases) {
        auto zone = validate_zone_polygon(c.id, c.name, square());
        ASSERT_TRUE(zone);
        EXPECT_EQ(zone->id, c.kept_id);
        // A zone counts as saved exactly when its id survived.
        EXPECT_EQ(zone->saved, c.kept_id.has_value());
        EXPECT_EQ(zone->name, c.kept_name);
    }
    // The name is cut by characters, not bytes.
    std::string vietnamese;
    // Each "ạ" is three bytes in UTF-8, so 130 of them make 390 bytes. Cutting at 128 characters
    // leaves 384 bytes, with no character split.
    for (int i = 0; i < 130; ++i) vietnamese += "ạ";
    auto zone = validate_zone_polygon(std::nullopt, vietnamese, square());
    ASSERT_TRUE(zone);
    EXPECT_EQ(zone->name.size(), 128u * 3);
}

// The last field of the context marks a zone the user drew. Such a zone comes back unsaved and
// without an id, even when the context carries one.
TEST(ZoneFromContext, DrawnZoneIsNeverSaved) {
    ZoneContext context{"zone-7", "Bãi", square(), false};
    auto saved = zone_from_context(context);
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->saved);
    EXPECT_EQ(saved->id, "zone-7");

    context.drawn = true;
    auto drawn = zone_from_context(context);
    ASSERT_TRUE(drawn);
    EXPECT_FALSE(drawn->saved);
    EXPECT_FALSE(drawn->id);
    // A drawn zone keeps its name; only the id and the saved flag change.
    EXPECT_EQ(drawn->name, "Bãi");

    // Two points are short of three, so the context is refused just as in validation.
    context.ring = {{0, 0}, {1, 1}};
    EXPECT_FALSE(zone_from_context(context));
}

TEST(ZoneGeometry, ProjectionAndArea) {
    // The mean latitude and longitude are averages of the four corners, 0.5 each. Projected points
    // are offsets from that mean.
    const LocalProjection projection = local_projection_km(square());
    EXPECT_DOUBLE_EQ(projection.mean_lat, 0.5);
    EXPECT_DOUBLE_EQ(projection.mean_lon, 0.5);
    ASSERT_EQ(projection.points.size(), 4u);
    // The expected east-west scale k is cos(0.5°) × 111.32. The corner {1, 0} therefore lands at x
    // = (1 − 0.5) × k and y = (0 − 0.5) × 110.574.
    const double k = std::cos(0.5 * 0.017453292519943295) * 111.32;
    EXPECT_DOUBLE_EQ(projection.points[1].x, 0.5 * k);
    EXPECT_DOUBLE_EQ(projection.points[1].y, -0.5 * 110.574);
    EXPECT_NEAR(polygon_area_km2(square()), k * 110.574, 1e-9);

    // Winding does not change the sign; flat and empty rings have no area.
    Ring clockwise = square();
    // Reversing the points flips the winding, yet the expected area stays positive.
    std::reverse(clockwise.begin(), clockwise.end());
    EXPECT_NEAR(polygon_area_km2(clockwise), k * 110.574, 1e-9);
    // Three collinear points enclose nothing, and an empty ring gives 0 rather than NaN.
    EXPECT_EQ(polygon_area_km2({{0, 0}, {1, 0}, {2, 0}}), 0.0);
    EXPECT_EQ(polygon_area_km2({}), 0.0);

    // With no points the mean latitude comes back NaN, not zero, and there are no projected
    // points.
    const LocalProjection empty = local_projection_km({});
    EXPECT_TRUE(std::isnan(empty.mean_lat));
    EXPECT_TRUE(empty.points.empty());
}

TEST(ZoneGeometry, BoundsOfRing) {
    const RingBounds box = ring_bounds(c_shape());
    EXPECT_EQ(box.west, 0);
    EXPECT_EQ(box.south, 0);
    EXPECT_EQ(box.east, 3);
    EXPECT_EQ(box.north, 3);
    // For an empty ring the starting extremes come back unchanged: west is the largest double and
    // north is its negation, so west > east.
    const RingBounds empty = ring_bounds({});
    EXPECT_EQ(empty.west, std::numeric_limits<double>::max());
    EXPECT_EQ(empty.north, -std::numeric_limits<double>::max());
}

TEST(ZoneGeometry, PointInPolygonEdges) {
    struct Case {
        double lat, lon;
        bool inside;
    };
    // The square is half-open: points on the southern or western edge count as inside, and points
    // on the northern or eastern edge as outside.
    const Case cases[] = {
        {0.5, 0.5, true},  {0, 0.5, true},  // southern edge
        {0.5, 0, true},                     // western edge
        {1, 0.5, false},                    // northern edge
        {0.5, 1, false},                    // eastern edge
        {1.5, 0.5, false}, {0.5, -0.1, false}, {kNaN, 0.5, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(point_in_polygon(square(), c.lat, c.lon), c.inside) << c.lat << ", " << c.lon;
    }
    // An empty ring contains no point.
    EXPECT_FALSE(point_in_polygon({}, 0, 0));
    // A ring across the antimeridian spans the whole width between its
    // extreme longitudes.
    const Ring across{{179, 0}, {-179, 0}, {-179, 1}, {179, 1}};
    // Longitude 0 lies between −179 and 179, so it is inside. Longitude 179.5 lies beyond the
    // extreme, so it is outside.
    EXPECT_TRUE(point_in_polygon(across, 0.5, 0));
    EXPECT_FALSE(point_in_polygon(across, 0.5, 179.5));
}

TEST(ZoneGeometry, InteriorCentroid) {
    // A convex zone: the area centre itself.
    const LatLon centre = zone_interior_centroid(square());
    EXPECT_NEAR(centre.lat, 0.5, 1e-12);
    EXPECT_NEAR(centre.lon, 0.5, 1e-12);

    // A flat ring: the mean point, although it is not inside.
    const LatLon flat = zone_interior_centroid({{0, 0}, {1, 0}, {2, 0}});
    EXPECT_EQ(flat.lat, 0.0);
    EXPECT_EQ(flat.lon, 1.0);

    // The C's area centre (1.5, 1.357) is in the notch; the nearest inside
    // grid point is on the spine.
    const LatLon c = zone_interior_centroid(c_shape());
    EXPECT_DOUBLE_EQ(c.lat, 1.5);
    EXPECT_DOUBLE_EQ(c.lon, 0.9375);
    // The substitute point must itself lie inside the ring.
    EXPECT_TRUE(point_in_polygon(c_shape(), c.lat, c.lon));

    // A "U" whose centre (1.99, 2.0) is in the notch between two arms: the
    // grid points (2.0, 1.5) and (2.0, 2.5) are equally near, and the
    // western one, first in grid order, wins.
    const Ring u{{0, 0}, {4, 0}, {4, 4}, {2.4, 4}, {2.4, 0.1}, {1.6, 0.1}, {1.6, 4}, {0, 4}};
    // Each candidate is sqrt(0.01² + 0.5²) from the centre, an exact tie.
    const LatLon tie = zone_interior_centroid(u);
    EXPECT_DOUBLE_EQ(tie.lat, 2.0);
    EXPECT_DOUBLE_EQ(tie.lon, 1.5);
}

TEST(GreatCircle, PublishedDistancesAndCourses) {
    // LAX (33°57'N 118°24'W) to JFK (40°38'N 73°47'W): 0.623585 rad.
    const double lax_lat = 33 + 57 / 60.0, lax_lon = -(118 + 24 / 60.0);
    const double jfk_lat = 40 + 38 / 60.0, jfk_lon = -(73 + 47 / 60.0);
    const double nm = haversine_nm(lax_lat, lax_lon, jfk_lat, jfk_lon);
    // Halving 6880.13 gives 3440.065, and dividing nautical miles by it turns them back into the
    // central angle in radians quoted above.
    EXPECT_NEAR(nm / 6880.13 * 2, 0.623585, 5e-7);
    EXPECT_NEAR(nm, 2145.17, 0.005);
    // The bearing is in degrees, clockwise from north.
    EXPECT_NEAR(initial_bearing_deg(lax_lat, lax_lon, jfk_lat, jfk_lon), 65.89, 0.005);

    struct Case {
        double lat1, lon1, lat2, lon2, nm;
    };
    const Case cases[] = {
        {0, 0, 0, 1, 60.04},        // one degree of longitude on the equator
        {0, 0, 90, 0, 5403.64},     // equator to pole
        {8, 0, -8, 180, 10807.28},  // antipodes: the term rounds above 1
        {-8, 180, 8, 0, 10807.28},
        {95, 0, 85, 180, 0.0},      // beyond the pole: the term rounds below 0
        {10, 106, 10, 106, 0.0},
    };
    for (const Case& c : cases) {
        const double d = haversine_nm(c.lat1, c.lon1, c.lat2, c.lon2);
        // The antipodal and past-the-pole rows must give finite distances even though rounding
        // pushes the haversine term outside [0, 1].
        EXPECT_FALSE(std::isnan(d)) << c.lat1 << "," << c.lon1 << " " << c.lat2 << "," << c.lon2;
        EXPECT_NEAR(d, c.nm, 0.005) << c.lat1 << "," << c.lon1 << " " << c.lat2 << "," << c.lon2;
    }
    // A NaN input, by contrast, still comes out as NaN.
    EXPECT_TRUE(std::isnan(haversine_nm(kNaN, 0, 0, 0)));
}

TEST(GreatCircle, BearingRange) {
    EXPECT_DOUBLE_EQ(initial_bearing_deg(0, 0, 1, 0), 0.0);
    EXPECT_NEAR(initial_bearing_deg(0, 0, 0, 1), 90.0, 1e-9);
    EXPECT_NEAR(initial_bearing_deg(0, 0, -1, 0), 180.0, 1e-9);
    EXPECT_NEAR(initial_bearing_deg(0, 0, 0, -1), 270.0, 1e-9);
    // A target a hair west of north gives a tiny negative angle. The result must still land in [0,
    // 360): near 360, but never negative and never 360 itself.
    const double nearly_north = initial_bearing_deg(0, 0, 1, -1e-12);
    EXPECT_GE(nearly_north, 0.0);
    EXPECT_LT(nearly_north, 360.0);
}

TEST(CompassPoint, Names) {
    struct Case {
        UiLanguage language;
        double bearing;
        const char* name;
    };
    // The compass has eight sectors, each 45° wide and centred on its point. A sector owns its
    // lower edge: 22.49 is N, 22.5 is NE, 337.49 is NW and 337.5 is N. A bearing of 900 reduces to
    // 180, which is S. Negative bearings, non-finite bearings and 1e300 all come back as N instead
    // of being reduced.
    const Case cases[] = {
        {UiLanguage::english, 0, "N"},          {UiLanguage::english, 337.5, "N"},
        {UiLanguage::english, 359.9, "N"},      {UiLanguage::english, 22.49, "N"},
        {UiLanguage::english, 22.5, "NE"},      {UiLanguage::english, 90, "E"},
        {UiLanguage::english, 337.49, "NW"},    {UiLanguage::english, 720 + 180, "S"},
        {UiLanguage::english, -10, "N"},        {UiLanguage::english, -90, "N"},
        {UiLanguage::english, kNaN, "N"},       {UiLanguage::english, kInf, "N"},
        {UiLanguage::english, 1e300, "N"},      {UiLanguage::vietnamese, 0, "Bắc"},
        {UiLanguage::vietnamese, 225, "Tây Nam"}, {UiLanguage::thai, 45, "ตะวันออกเฉียงเหนือ"},
        {UiLanguage::simplified_chinese, 135, "东南"}, {UiLanguage::traditional_chinese, 135, "東南"},
    };
    for (const Case& c : cases) {
        // The sectors are the same in every language; the language only picks the words.
        EXPECT_EQ(bearing_name(c.language, c.bearing), c.name) << c.bearing;
    }
}

TEST(PositionText, DegreesAndDecimalMinutes) {
    struct Case {
        double lat, lon;
        std::string text;
    };
    // Minutes are written with two digits before the point and two after: 10.0875 gives 0.0875 ×
    // 60 = 5.25, shown as 05.25. The sign picks the hemisphere, and −0.0 gets N and E just as zero
    // does. Non-finite values appear as bare numbers with no hemisphere.
    const Case cases[] = {
        {10.0875, 106.675, "10°05.25'N 106°40.50'E"},
        {-0.5, 106.6667, "0°30.00'S 106°40.00'E"},
        {0.0, -106.675, "0°00.00'N 106°40.50'W"},
        {-0.0, -0.0, "0°00.00'N 0°00.00'E"},
        {10.9999, 0, "10°59.99'N 0°00.00'E"},
        // Minutes that round to 60.00 carry into the degree.
        {10.99995, -179.99999, "11°00.00'N 180°00.00'W"},
        {-89.9999999, 0.016666666, "90°00.00'S 0°01.00'E"},
        {kNaN, 106.5, "NaN 106°30.00'E"},
        {kInf, -kInf, "inf -inf"},
    };
    for (const Case& c : cases) EXPECT_EQ(format_position_dm(c.lat, c.lon), c.text);

    // Far beyond any integer type: the whole degrees are still written.
    const std::string huge = format_position_dm(1e300, 0);
    // Written out exactly, the double 1e300 has 301 digits. The degree sign at byte 301 shows that
    // none are lost and no exponent is used.
    EXPECT_EQ(huge.substr(0, 20), "10000000000000000525");
    EXPECT_EQ(huge.substr(huge.find("\u00B0")), "°00.00'N 0°00.00'E");
    EXPECT_EQ(huge.find("\u00B0"), 301u);
}

}  // namespace
}  // namespace sondrel
