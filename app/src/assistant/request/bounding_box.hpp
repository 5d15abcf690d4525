// An area of the map as the page sends it: [west, south, east, north] in
// WGS 84 degrees. Nothing here says the box is sensible (west below east,
// inside the globe); whoever uses one checks what it needs.
#pragma once

namespace sondrel {

struct BoundingBox {
    double west = 0.0;
    double south = 0.0;
    double east = 0.0;
    double north = 0.0;

    friend bool operator==(const BoundingBox&, const BoundingBox&) = default;
};

}  // namespace sondrel
