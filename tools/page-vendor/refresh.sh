#!/usr/bin/env bash
# Refreshes the third-party files that the page carries in dist/vendor, and
# the land sources in tools/land, from the npm packages pinned in
# package.json and package-lock.json. The build reads only the committed
# copies, so it needs neither npm nor a network; run this script (with npm
# and a network) only to change a pinned version, then make the land pieces
# again (node tools/land/make_land.mjs) and commit package.json,
# package-lock.json, dist/vendor, tools/land and dist/land together.
#
#   leaflet          the map library (its script, style sheet and images)
#   chart.js         draws the assistant's charts in the chat (its UMD build, which
#                    carries its one dependency, @kurkle/color, inside)
#   world-atlas      Natural Earth land polygons (public domain) at 1:50m and 1:10m,
#                    which tools/land/make_land.mjs cuts into the page's land pieces
#   topojson-client  reads those polygons from TopoJSON, for that tool
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
vendor="$here/../../dist/vendor"
land="$here/../land"

cd "$here"
npm ci --no-audit --no-fund --ignore-scripts

rm -rf "$vendor" "$land/topojson-client" "$land/world-atlas"
mkdir -p "$vendor/leaflet/images" "$vendor/chartjs" "$land/topojson-client" "$land/world-atlas"

cp node_modules/leaflet/dist/leaflet.js node_modules/leaflet/dist/leaflet.css "$vendor/leaflet/"
cp node_modules/leaflet/dist/images/*.png "$vendor/leaflet/images/"
cp node_modules/leaflet/LICENSE "$vendor/leaflet/LICENSE.txt"
# The bundled script names its source map, which the page does not carry.
sed -i '/^\/\/# sourceMappingURL=/d' "$vendor/leaflet/leaflet.js"

cp node_modules/topojson-client/dist/topojson-client.min.js "$land/topojson-client/"
cp node_modules/topojson-client/LICENSE "$land/topojson-client/LICENSE.txt"

cp node_modules/world-atlas/land-50m.json node_modules/world-atlas/land-10m.json "$land/world-atlas/"
cp node_modules/world-atlas/LICENSE "$land/world-atlas/LICENSE.txt"
cat > "$land/world-atlas/NOTICE.txt" <<'NOTE'
land-50m.json and land-10m.json come from the npm package world-atlas
(TopoJSON by Michael Bostock, licence in LICENSE.txt). The land polygons
themselves are Natural Earth's 1:50m and 1:10m land data, which Natural
Earth places in the public domain (naturalearthdata.com).
NOTE

cp node_modules/chart.js/dist/chart.umd.js "$vendor/chartjs/"
cp node_modules/chart.js/LICENSE.md "$vendor/chartjs/LICENSE.txt"
cp node_modules/@kurkle/color/LICENSE "$vendor/chartjs/LICENSE-kurkle-color.txt"
sed -i '/^\/\/# sourceMappingURL=/d' "$vendor/chartjs/chart.umd.js"

for package in leaflet topojson-client world-atlas chart.js @kurkle/color; do
  node -e 'const p = require(process.argv[1]); console.log(p.name + " " + p.version)' \
    "$here/node_modules/$package/package.json"
done > "$vendor/VERSIONS.txt"
