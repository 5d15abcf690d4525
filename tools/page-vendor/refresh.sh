#!/usr/bin/env bash
# Refreshes the third-party files that the page carries in dist/vendor from
# the npm packages pinned in package.json and package-lock.json. The build
# reads only the committed copies, so it needs neither npm nor a network;
# run this script (with npm and a network) only to change a pinned version,
# then commit package.json, package-lock.json and dist/vendor together.
#
#   leaflet          the map library (its script, style sheet and images)
#   topojson-client  turns the land polygons from TopoJSON into GeoJSON in the page
#   world-atlas      Natural Earth land polygons (public domain) at 1:50m and 1:10m
#   chart.js         draws the assistant's charts in the chat (its UMD build, which
#                    carries its one dependency, @kurkle/color, inside)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
vendor="$here/../../dist/vendor"

cd "$here"
npm ci --no-audit --no-fund --ignore-scripts

rm -rf "$vendor"
mkdir -p "$vendor/leaflet/images" "$vendor/topojson-client" "$vendor/world-atlas" "$vendor/chartjs"

cp node_modules/leaflet/dist/leaflet.js node_modules/leaflet/dist/leaflet.css "$vendor/leaflet/"
cp node_modules/leaflet/dist/images/*.png "$vendor/leaflet/images/"
cp node_modules/leaflet/LICENSE "$vendor/leaflet/LICENSE.txt"
# The bundled script names its source map, which the page does not carry.
sed -i '/^\/\/# sourceMappingURL=/d' "$vendor/leaflet/leaflet.js"

cp node_modules/topojson-client/dist/topojson-client.min.js "$vendor/topojson-client/"
cp node_modules/topojson-client/LICENSE "$vendor/topojson-client/LICENSE.txt"

cp node_modules/world-atlas/land-50m.json node_modules/world-atlas/land-10m.json "$vendor/world-atlas/"
cp node_modules/world-atlas/LICENSE "$vendor/world-atlas/LICENSE.txt"
cat > "$vendor/world-atlas/NOTICE.txt" <<'NOTE'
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
