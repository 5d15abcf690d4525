// How many vessels the page says it sees, worded the same in the header and
// above the vessel list. ais_live answers the own vessel apart from the
// others, so the header's number counts both and the list's line says how
// that number is made up (the own vessel is shown above the list, not in
// it). The AIS panel's number comes from the links' status and counts
// something else: the stored vessel records with a position in the last 10
// minutes, the own vessel's among them (twice for a while after an own MMSI
// is set: the GPS stand-in's record and the own MMSI's). Its label says so
// rather than pretending to be the same count.
import { t } from "./i18n.mjs";

// { own: 0 or 1, others, total } of a normalized ais_live answer.
export function liveVesselCount(live) {
  const own = live && live.own ? 1 : 0;
  const others = live && Array.isArray(live.targets) ? live.targets.length : 0;
  return { own, others, total: own + others };
}

// The line above the vessel list; its first number is the header's.
export function liveCountText(live, minutes) {
  const { own, others, total } = liveVesselCount(live);
  if (!own) return t("live.count", { n: others, minutes });
  if (!others) return t("live.countOwnOnly", { minutes });
  return t("live.countWithOwn", { n: total, others, minutes });
}
