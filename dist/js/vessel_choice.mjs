// The chosen vessel: its card beside the list, its mark and track on the
// map, and its place in view. A choice must show what it chose where the
// eye is: a vessel picked in the list (or on the map) is brought into the
// part of the map that its card leaves free when it is not seen there, at
// the zoom the skipper chose; one picked in the history is shown by its
// track, which the map fits once it is read. The card follows the live
// answers, and so does the track (selected_track.mjs).
import { DEFAULT_HISTORY_HOURS } from "./history.mjs";
import { findVessel, hasPosition } from "./live.mjs";
import { createSelectedTrack } from "./selected_track.mjs";
import { machineClocks, momentOf } from "./clocks.mjs";

// `mapView` and `vessels` are the map and the vessels panel, `showPanel()`
// brings the vessels panel forward, `clocks` tell the time (clocks.mjs).
export function createVesselChoice(invoke, { mapView, vessels, showPanel, clocks = machineClocks }) {
  const now = () => momentOf(clocks);
  let live = null; // the latest live answer
  let selected = null; // { mmsi, hours }

  const track = createSelectedTrack(invoke, {
    draw(points, end, own, fit) {
      mapView.showTrack(points, end, own);
      if (fit) mapView.fit(end ? [...points, end] : points, vessels.cardBox());
    },
    clear: () => mapView.clearTrack(),
    changed: () => render(),
  });

  function render() {
    if (!selected) {
      vessels.showSelected(null);
      return;
    }
    const vessel = findVessel(live, selected.mmsi);
    vessels.showSelected(selected.mmsi, vessel, {
      hours: selected.hours,
      trackText: track.text(),
      onHours: (hours) => {
        selected.hours = hours;
        track.choose(selected.mmsi, hours, { now: now(), vessel: findVessel(live, selected.mmsi) });
      },
      onClose: () => select(null),
      onCentre: () => {
        const here = selected && findVessel(live, selected.mmsi);
        if (here) mapView.focus(here.lat, here.lon, null, vessels.cardBox());
      },
    });
  }

  // `fit`: the vessel was chosen for its track, which the map fits when it
  // is read; otherwise the vessel itself is brought into view.
  function select(mmsi, hours, fit) {
    selected = mmsi === null ? null : { mmsi, hours: hours || DEFAULT_HISTORY_HOURS };
    mapView.select(mmsi);
    if (live) mapView.showVessels(live);
    if (!selected) {
      track.drop();
      render();
      return;
    }
    showPanel();
    const vessel = findVessel(live, mmsi);
    track.choose(mmsi, selected.hours, { now: now(), vessel, fit: Boolean(fit) });
    if (!fit && hasPosition(vessel)) mapView.reveal(vessel.lat, vessel.lon, vessels.cardBox());
  }

  return {
    select,
    render,
    // Each live answer: the card and the track follow the vessel.
    follow(answer) {
      live = answer;
      if (!selected) return;
      track.follow(findVessel(answer, selected.mmsi), now());
      render();
    },
  };
}
