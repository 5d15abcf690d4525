// The interior centre of a large concave zone: a C-shaped ring of 2,000
// vertices (a wide bay, its mouth to the east) whose area centre lies in the
// bay, so the 17 × 17 grid search runs with every containment test walking
// all 2,000 edges. Bar: 10 ms.
#include <cmath>

#include <benchmark/benchmark.h>

#include "assistant/geo/zone_geometry.hpp"

namespace sondrel {
namespace {

// Outer arc of radius 1° and inner arc of radius 0.6° around (10°N, 108°E),
// from 40° to 320°: a thick "C" whose opening faces east.
Ring c_ring(int vertices) {
    Ring ring;
    const int half = vertices / 2;
    const double from = 40.0 * M_PI / 180.0, to = 320.0 * M_PI / 180.0;
    for (int i = 0; i < half; ++i) {
        const double a = from + (to - from) * i / (half - 1);
        ring.push_back({108.0 + std::cos(a), 10.0 + std::sin(a)});
    }
    for (int i = half - 1; i >= 0; --i) {
        const double a = from + (to - from) * i / (half - 1);
        ring.push_back({108.0 + 0.6 * std::cos(a), 10.0 + 0.6 * std::sin(a)});
    }
    return ring;
}

void BM_InteriorCentroidCShape2000(benchmark::State& state) {
    const Ring ring = c_ring(2000);
    const LatLon first = zone_interior_centroid(ring);
    if (!point_in_polygon(ring, first.lat, first.lon)) state.SkipWithError("centre not inside");
    for (auto _ : state) {
        LatLon centre = zone_interior_centroid(ring);
        benchmark::DoNotOptimize(centre);
    }
}
BENCHMARK(BM_InteriorCentroidCShape2000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sondrel
