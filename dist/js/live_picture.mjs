// The live picture on the page and the vessel chosen in it. The feed's
// answers are the program's, stamped by the machine's clock; each is
// written into the records the page keeps from answer to answer
// (live_records.mjs) and passes through the page's freshness holder before
// anything shows it, so that a
// step of that clock cannot make an old report look new, and then goes to
// the vessel list, the map's markers and the chosen vessel's card and
// track. The header's chip says whether the instruments are heard, from
// the answers and the links' status.
//
// A vessel is chosen in the list or on the map, and then brought into view,
// or in the history, and then shown by its track over the history's hours,
// which the map fits. Either way the vessels panel comes forward with its
// card. Clearing the history leaves no track to show: the choice goes.
import { byId, setText } from "./dom.mjs";
import { t } from "./i18n.mjs";
import { createFreshness } from "./freshness.mjs";
import { createVesselChoice } from "./vessel_choice.mjs";
import { machineClocks } from "./clocks.mjs";
import { createLiveRecords } from "./live_records.mjs";

// `mapView` and `vessels` are the map and the vessels panel, `showPanel(name)`
// brings a side panel forward, `clocks` tell the time (clocks.mjs).
export function createLivePicture(invoke, { mapView, vessels, showPanel, clocks = machineClocks }) {
  const freshness = createFreshness(clocks);
  const choice = createVesselChoice(invoke, { mapView, vessels, showPanel: () => showPanel("vessels"), clocks });
  const records = createLiveRecords();
  const watchingSinceMs = clocks.wallMs();
  let live = null; // the latest answer, as the freshness holder read it
  let liveError = null; // the reason the latest poll failed, or null
  let links = null; // the links' status while it can be read

  function showChip() {
    const chip = byId("live-chip");
    let shown = null;
    if (liveError !== null) shown = { text: t("chip.unavailable"), className: "chip chip-off" };
    else if (live) shown = freshness.chip({ live, links, watchingSinceMs });
    if (!shown) return;
    setText(chip, shown.text);
    if (chip.className !== shown.className) chip.className = shown.className;
  }

  return {
    // Each answer of the live feed, and each failure's reason.
    show(fromProgram) {
      live = freshness.read(records(fromProgram));
      liveError = null;
      vessels.showLive(live);
      mapView.showVessels(live);
      choice.follow(live);
      showChip();
    },
    unavailable(reason) {
      liveError = reason;
      vessels.showUnavailable(reason);
      showChip();
    },
    // The links' status each time it is read, null when it cannot be.
    showLinks(status) {
      links = status;
      showChip();
    },
    // A vessel picked in the list or on the map.
    select: (mmsi) => choice.select(mmsi),
    // A vessel picked in the history, over the history's hours.
    showTrack: (mmsi, hours) => choice.select(mmsi, hours, true),
    historyCleared: () => choice.select(null),
    // A change of language: the list, the markers' labels, the card and the chip.
    rerender() {
      if (live) {
        vessels.showLive(live);
        mapView.showVessels(live);
      } else if (liveError !== null) vessels.showUnavailable(liveError);
      choice.render();
      showChip();
    },
  };
}
