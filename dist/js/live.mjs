// The live picture: ais_live answers the own vessel and the vessels seen in
// the last 30 minutes. This module asks for it and counts failures in a row
// (the polling pace depends on them); what the answer becomes on the list
// is decided by liveListModel, which the vessel list draws.
import { errorText } from "./bridge.mjs";
import { liveDelay } from "./polling.mjs";

export const LIVE_MAX_AGE_MINUTES = 30;
export const LIVE_ROWS_SHOWN = 300;

// `show(live)` gets each answer, `unavailable(text)` each rejection's text.
export function createLiveFeed(invoke, { show, unavailable }) {
  let failures = 0;
  return {
    async poll() {
      let live;
      try {
        live = await invoke("ais_live", { maxAgeMinutes: LIVE_MAX_AGE_MINUTES });
      } catch (error) {
        failures += 1;
        unavailable(errorText(error));
        return;
      }
      failures = 0;
      show(normalizeLive(live));
    },
    delay: () => liveDelay(failures),
  };
}

export function normalizeLive(live) {
  const value = live && typeof live === "object" ? live : {};
  return {
    at: typeof value.at === "string" ? value.at : null,
    own: value.own && typeof value.own === "object" ? value.own : null,
    targets: Array.isArray(value.targets) ? value.targets : [],
  };
}

// The rows of the vessel list: newest first as answered, at most 300, with
// how many were left out.
export function liveListModel(live) {
  const rows = live.targets.slice(0, LIVE_ROWS_SHOWN);
  return { rows, total: live.targets.length, hidden: live.targets.length - rows.length };
}

// The answer's vessel with this MMSI, the own vessel included.
export function findVessel(live, mmsi) {
  if (!live) return null;
  if (live.own && live.own.mmsi === mmsi) return live.own;
  return live.targets.find((target) => target.mmsi === mmsi) || null;
}
