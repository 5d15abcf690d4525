// The vessels' layer on a stand-in map (fake_map.mjs): what a pointer on a
// vessel shows, which clicks are a vessel's and which belong to what lies
// above the vessels, the own vessel drawn over the pins, and the canvas
// left alone while a zoom is under way.
import test from "node:test";
import assert from "node:assert/strict";
import { installDocument } from "./fake_dom.mjs";
import { fakeStage } from "./fake_map.mjs";
import { markerLook } from "../../dist/js/vessel_marker.mjs";
import { createVesselLayer } from "../../dist/js/vessel_layer.mjs";

// Vessels without heading or course are dots, drawn round their centre.
function vessel(mmsi, lat, lon, { own = false, selected = false } = {}) {
  return { mmsi, lat, lon, own, look: markerLook({}, { own, selected }), vessel: { name: "V" + mmsi } };
}

// The map is centred on 12 N 109 E at zoom 9 (512 pixels a degree).
const OWN = [12, 109];
const OTHER = [12.1, 109.1];

function setUp({ takesClicks } = {}) {
  installDocument();
  const stage = fakeStage({ zoom: 9, centre: OWN });
  stage.map.createPane("vessels");
  stage.map.createPane("own-vessel");
  const clicks = [];
  const layer = createVesselLayer(stage.map, {
    L: stage.L,
    pane: "vessels",
    ownPane: "own-vessel",
    tooltipText: (v) => v.name,
    onClick: (mmsi) => clicks.push(mmsi),
    takesClicks,
    env: stage.env,
  });
  const canvas = stage.map.panes.vessels.children[0];
  const hover = (lat, lon, part) => {
    const at = stage.screenPoint(lat, lon);
    return stage.pointer("mousemove", at.x, at.y, part && stage.element(part));
  };
  const click = (lat, lon, part, type = "click") => {
    const at = stage.screenPoint(lat, lon);
    return stage.pointer(type, at.x, at.y, part && stage.element(part));
  };
  return { ...stage, layer, clicks, canvas, ctx: canvas.getContext(), hover, click };
}

// The layer's own tooltip, when open: the one with content.
const vesselTooltip = (s) => [...s.map.layers].find((layer) => layer.content);
const shown = (tooltip) => tooltip.getElement().style.visibility !== "hidden";
const ownMarker = (s) => [...s.map.layers].find((layer) => layer.options && layer.options.pane === "own-vessel");

test("a pointer on a vessel shows its tooltip alone: the zone's under it is hidden until the pointer leaves the vessel", () => {
  const s = setUp();
  s.layer.show([vessel(1, ...OTHER), vessel(2, 11.9, 108.9)]);
  s.runFrames();
  const label = s.L.tooltip({ permanent: true }); // the assistant's place, labelled
  const zone = s.L.tooltip({ sticky: true });
  s.map.openTooltip(label);
  s.map.openTooltip(zone); // the pointer entered a zone

  s.hover(...OTHER);
  assert.equal(vesselTooltip(s).content.textContent, "V1");
  assert.deepEqual(vesselTooltip(s).latlng, { lat: OTHER[0], lng: OTHER[1] });
  assert.equal(s.map.getContainer().style.cursor, "pointer");
  assert.equal(shown(zone), false, "the zone's tooltip under the vessel");
  assert.equal(shown(label), true, "a label is no pointer's tooltip");

  // A pin's tooltip opening while the pointer is on a vessel is hidden too,
  // and shown as it was the next time it opens.
  const pin = s.L.tooltip({});
  s.map.openTooltip(pin);
  assert.equal(shown(pin), false);
  s.map.closeTooltip(pin);
  assert.equal(shown(pin), true);

  s.hover(11.9, 108.9);
  assert.equal(vesselTooltip(s).content.textContent, "V2");
  assert.equal(shown(zone), false);

  s.hover(11.8, 109.3); // the zone's water, no vessel
  assert.equal(vesselTooltip(s), undefined);
  assert.equal(s.map.getContainer().style.cursor, "");
  assert.equal(shown(zone), true);

  // The tooltip follows its vessel from answer to answer, and goes with it.
  s.hover(...OTHER);
  s.layer.show([vessel(1, 12.102, 109.1), vessel(2, 11.9, 108.9)]);
  s.runFrames();
  assert.deepEqual(vesselTooltip(s).latlng, { lat: 12.102, lng: 109.1 });
  s.layer.show([vessel(2, 11.9, 108.9)]);
  s.runFrames();
  assert.equal(vesselTooltip(s), undefined);
  assert.equal(shown(zone), true);

  // Leaving the map, or a drag or zoom starting, ends the hover.
  for (const end of [() => s.pointer("mouseleave", 0, 0), () => s.map.fire("dragstart"), () => s.map.fire("zoomstart")]) {
    s.hover(11.9, 108.9);
    assert.ok(vesselTooltip(s));
    end();
    assert.equal(vesselTooltip(s), undefined);
    assert.equal(shown(zone), true);
  }

  // A pin over a vessel shows its own tooltip only.
  s.hover(11.9, 108.9, "marker");
  assert.equal(vesselTooltip(s), undefined);
});

test("a click on a vessel selects it and closes the open popup; clicks on what lies above the vessels are theirs", () => {
  const s = setUp();
  s.layer.show([vessel(7, ...OWN, { own: true }), vessel(1, ...OTHER)]);
  s.runFrames();
  let popupOpen = false;
  const mapClicks = [];
  s.map.on("preclick", () => (popupOpen = false)); // as Leaflet's popups close
  s.map.on("click", (event) => mapClicks.push(event.latlng));
  const cases = [
    // [what is clicked, where, the part of the map under the pointer, the vessel selected]
    ["a vessel", OTHER, "overlay", 1],
    ["the own vessel", OWN, "overlay", 7],
    ["a pin over a vessel", OTHER, "marker", null],
    ["a pin under the own vessel", OWN, "marker", 7],
    ["a control over a vessel", OTHER, "controls", null],
    ["a popup over a vessel", OTHER, "popup", null],
    ["a tooltip over the own vessel", OWN, "tooltip", null],
    ["open water", [11.7, 108.6], "overlay", null],
  ];
  for (const [name, [lat, lon], part, selected] of cases) {
    s.clicks.length = 0;
    mapClicks.length = 0;
    popupOpen = true;
    const reached = s.click(lat, lon, part);
    assert.deepEqual(s.clicks, selected === null ? [] : [selected], name);
    assert.equal(reached, selected === null, name + ": the click goes on to the map");
    assert.equal(mapClicks.length, selected === null ? 1 : 0, name);
    assert.equal(popupOpen, false, name + ": the popup closes");
  }

  // A double click on a vessel does not zoom the map, nor selects twice.
  s.clicks.length = 0;
  assert.equal(s.click(...OTHER, "overlay", "dblclick"), false);
  assert.deepEqual(s.clicks, []);
  assert.equal(s.click(11.7, 108.6, "overlay", "dblclick"), true);
});

test("while the clicks place a zone's corners, every click is the map's, on a vessel too", () => {
  let placing = true;
  const s = setUp({ takesClicks: () => !placing });
  // A busy coast: 800 vessels, 30 pixels apart, the own vessel among them.
  const fleet = [vessel(7, ...OWN, { own: true })];
  for (let i = 0; i < 800; i += 1) fleet.push(vessel(100 + i, 11.6 + Math.floor(i / 40) * 0.06, 108.4 + (i % 40) * 0.06));
  s.layer.show(fleet);
  s.runFrames();
  const corners = [];
  s.map.on("click", (event) => corners.push([event.latlng.lat, event.latlng.lng]));
  const onVessels = [[11.6, 108.4], [11.6, 109.3], OWN, [12.2, 109.3]];
  for (const [lat, lon] of onVessels) {
    s.hover(lat, lon);
    assert.notEqual(s.map.getContainer().style.cursor, "pointer", "no hand over a vessel while drawing");
    assert.equal(vesselTooltip(s), undefined);
    assert.equal(s.click(lat, lon), true, "the click reaches the map");
  }
  assert.deepEqual(s.clicks, [], "no vessel chosen");
  assert.equal(corners.length, 4, "four corners");
  for (const [i, [lat, lon]] of onVessels.entries()) {
    assert.ok(Math.abs(corners[i][0] - lat) < 1e-9 && Math.abs(corners[i][1] - lon) < 1e-9, "corner " + i);
  }

  // The drawing done, a vessel's click is its own again.
  placing = false;
  assert.equal(s.click(11.6, 108.4), false);
  assert.deepEqual(s.clicks, [100]);
});

test("a click at the end of a drag is no click on a vessel, and a drag shows no tooltip", () => {
  const s = setUp();
  s.layer.show([vessel(1, ...OTHER)]);
  s.runFrames();
  s.map.dragging.dragMoving = true;
  s.hover(...OTHER);
  assert.equal(vesselTooltip(s), undefined);
  s.map.dragging.dragMoving = false;
  s.map.dragging.dragMoved = true;
  assert.equal(s.click(...OTHER), true, "Leaflet sees it, and leaves a drag's end alone");
  assert.deepEqual(s.clicks, []);
  s.map.dragging.dragMoved = false;
  assert.equal(s.click(...OTHER), false);
  assert.deepEqual(s.clicks, [1]);
});

test("during a zoom nothing is drawn; the vessel is found where the scaled canvas shows it, and drawn anew at the zoom's end", () => {
  const s = setUp();
  s.layer.show([vessel(1, ...OTHER)]);
  s.runFrames();
  const before = s.map.latLngToLayerPoint(OTHER).round();
  assert.deepEqual(s.ctx.dots(), [[before.x, before.y]]);

  s.ctx.calls.length = 0;
  s.startZoom(1);
  s.layer.show([vessel(1, 12.11, 109.1)]); // an answer arriving meanwhile
  s.runFrames();
  assert.deepEqual(s.ctx.calls, [], "the canvas keeps the old drawing, scaled");

  const seen = s.drawnAt(before);
  s.pointer("mousemove", seen.x, seen.y);
  assert.equal(vesselTooltip(s).content.textContent, "V1");
  assert.equal(s.pointer("click", seen.x, seen.y), false);
  assert.deepEqual(s.clicks, [1]);

  s.endZoom();
  const after = s.map.latLngToLayerPoint([12.11, 109.1]).round();
  assert.deepEqual(s.ctx.dots(), [[after.x, after.y]]);
  s.clicks.length = 0;
  s.click(12.11, 109.1);
  assert.deepEqual(s.clicks, [1]);
  assert.equal(s.pendingFrames(), 0);
});

test("the own vessel lies over the pins, on a canvas of its own that follows it without redrawing the others", () => {
  const s = setUp();
  s.layer.show([vessel(7, ...OWN, { own: true }), vessel(1, ...OTHER)]);
  s.runFrames();
  const other = s.map.latLngToLayerPoint(OTHER).round();
  assert.deepEqual(s.ctx.dots(), [[other.x, other.y]], "the others' canvas holds the others only");
  const marker = ownMarker(s);
  assert.deepEqual(marker.latlng, { lat: OWN[0], lng: OWN[1] });
  assert.equal(marker.options.interactive, false, "its clicks are looked up as every vessel's");
  const ownCanvas = s.map.panes["own-vessel"].children[0];
  const box = markerLook({}, { own: true }).size + 16;
  assert.deepEqual(marker.options.icon.options.iconSize, [box, box]);
  assert.deepEqual(ownCanvas.getContext().dots(), [[box / 2, box / 2]], "drawn round its centre");

  // The own vessel moves each second: only its marker follows.
  s.ctx.calls.length = 0;
  ownCanvas.getContext().calls.length = 0;
  s.layer.show([vessel(7, 12.001, 109, { own: true }), vessel(1, ...OTHER)]);
  s.runFrames();
  assert.deepEqual(s.ctx.calls, []);
  assert.deepEqual(ownCanvas.getContext().calls, []);
  assert.deepEqual(ownMarker(s).latlng, { lat: 12.001, lng: 109 });
  assert.equal(ownMarker(s).moves, 1);
  s.layer.show([vessel(7, 12.001, 109, { own: true }), vessel(1, ...OTHER)]);
  s.runFrames();
  assert.equal(ownMarker(s).moves, 1, "a still own vessel leaves its marker where it is");

  // Selected, it is drawn again, outlined.
  s.layer.show([vessel(7, 12.001, 109, { own: true, selected: true }), vessel(1, ...OTHER)]);
  s.runFrames();
  assert.equal(ownMarker(s), marker);
  assert.deepEqual(ownCanvas.getContext().dots(), [[box / 2, box / 2]]);
  assert.deepEqual(s.ctx.calls, []);

  // Another vessel moving north is drawn anew where it now is.
  s.layer.show([vessel(7, 12.001, 109, { own: true, selected: true }), vessel(1, 12.103, 109.1)]);
  s.runFrames();
  const north = s.map.latLngToLayerPoint([12.103, 109.1]).round();
  assert.deepEqual(s.ctx.dots(), [[north.x, north.y]]);

  // An answer without the own vessel takes it off the map.
  s.layer.show([vessel(1, 12.103, 109.1)]);
  s.runFrames();
  assert.equal(ownMarker(s), undefined);
  assert.deepEqual(s.map.panes["own-vessel"].children, []);
});
