// Distance and direction between two positions on the globe, as the
// assistant writes them for vessels, spots and zones: great-circle distance
// in nautical miles (haversine) and the initial course in degrees.
#pragma once

namespace sondrel {

// Great-circle distance in nautical miles. The haversine term is held to
// [0, 1]: rounding at antipodal points takes it just above 1, and a latitude
// beyond the poles (an unchecked map centre) can take it below 0, either of
// which would make the distance NaN.
double haversine_nm(double lat1, double lon1, double lat2, double lon2);

// Initial bearing from the first position to the second, degrees in [0, 360).
double initial_bearing_deg(double lat1, double lon1, double lat2, double lon2);

}  // namespace sondrel
