// The history drawer's time windows and the arguments of the history
// commands: list_vessels and load_tracks take from and to as RFC 3339 times
// in UTC; both bounds are included.

export const HISTORY_HOURS = [6, 24, 72, 168];
export const DEFAULT_HISTORY_HOURS = 24;

export function timeRange(hours, nowMs) {
  return {
    from: new Date(nowMs - hours * 3600 * 1000).toISOString(),
    to: new Date(nowMs).toISOString(),
  };
}

export function listVesselsArgs(hours, nowMs) {
  return timeRange(hours, nowMs);
}

export function loadTracksArgs(mmsiList, hours, nowMs) {
  return { mmsi: mmsiList.slice(), ...timeRange(hours, nowMs) };
}
