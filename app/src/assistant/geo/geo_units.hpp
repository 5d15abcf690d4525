// The fixed factors of the assistant's geometry. Each is used exactly as
// written so that distances, areas and centre points come out the same as
// the figures the assistant has always shown for the same zone.
#pragma once

namespace sondrel::geo {

inline constexpr double kDegToRad = 0.017453292519943295;
inline constexpr double kRadToDeg = 57.29577951308232;
// Kilometres per degree of longitude at the equator (times the cosine of the
// latitude elsewhere) and per degree of latitude.
inline constexpr double kKmPerDegLonAtEquator = 111.32;
inline constexpr double kKmPerDegLat = 110.574;
// asin of the haversine term times this gives nautical miles.
inline constexpr double kHaversineNmFactor = 6880.13;
inline constexpr double kKmPerNm = 1.852;

}  // namespace sondrel::geo
