// How numbers, positions and times read on the page. Store times are UTC
// texts such as 2025-03-01T04:05:06.789Z; the page shows them in the
// computer's own time zone.
import { locale, t, tOr } from "./i18n.mjs";

export const DASH = "–";

export function number(value, digits) {
  return typeof value === "number" && Number.isFinite(value) ? value.toFixed(digits) : DASH;
}

export function degrees(value) {
  const text = number(value, 0);
  return text === DASH ? DASH : text + "°";
}

// Degrees and decimal minutes, as on a chart plotter: 12°12.000′N.
export function coordinate(value, positive, negative) {
  if (typeof value !== "number" || !Number.isFinite(value)) return DASH;
  const hemisphere = value >= 0 ? positive : negative;
  const absolute = Math.abs(value);
  let degrees = Math.floor(absolute);
  let minutes = (absolute - degrees) * 60;
  if (Number(minutes.toFixed(3)) >= 60) {
    degrees += 1;
    minutes = 0;
  }
  return degrees + "°" + minutes.toFixed(3).padStart(6, "0") + "′" + hemisphere;
}

export function position(lat, lon) {
  if (typeof lat !== "number" || typeof lon !== "number") return DASH;
  return coordinate(lat, "N", "S") + " " + coordinate(lon, "E", "W");
}

// How long before `nowMs` the time text was; `atMs`, when given, is when it
// counts from instead (a time heard ahead of the clock, freshness.mjs).
export function age(timeText, nowMs, atMs = null) {
  if (typeof timeText !== "string") return DASH;
  const at = atMs ?? Date.parse(timeText);
  if (Number.isNaN(at)) return timeText;
  const seconds = Math.max(0, Math.round((nowMs - at) / 1000));
  if (seconds < 60) return t("age.seconds", { n: seconds });
  const minutes = Math.round(seconds / 60);
  if (minutes < 60) return t("age.minutes", { n: minutes });
  const hours = Math.round(minutes / 60);
  if (hours < 48) return t("age.hours", { n: hours });
  return t("age.days", { n: Math.round(hours / 24) });
}

// One formatter per form of time, kept while the language and the
// computer's time zone stay. The engine makes a new formatter, with the
// calendar, time zone and number formats under it, for every
// toLocaleString call, and those native parts are freed only when the
// garbage collector happens to run, which they do not hasten: a history
// list of 800 vessels made 1,600 of them at every drawing, and the web
// process grew by a hundred megabytes.
const CLOCK = { hour12: false, hour: "numeric", minute: "numeric", second: "numeric" };
const DATE_TIME = { hour12: false, year: "numeric", month: "2-digit", day: "2-digit", hour: "2-digit", minute: "2-digit" };
const DAY_TIME = { hour12: false, month: "numeric", day: "numeric", hour: "2-digit", minute: "2-digit" };
const formatters = new Map(); // options -> { key, format }

function formatTime(at, options) {
  const key = locale() + " " + new Date().getTimezoneOffset();
  let kept = formatters.get(options);
  if (!kept || kept.key !== key) {
    kept = { key, format: new Intl.DateTimeFormat(locale(), options).format };
    formatters.set(options, kept);
  }
  return kept.format(at);
}

function localTime(timeText, options) {
  if (typeof timeText !== "string") return DASH;
  const at = new Date(timeText);
  return Number.isNaN(at.getTime()) ? timeText : formatTime(at, options);
}

export function clock(timeText) {
  return localTime(timeText, CLOCK);
}

export function dateTime(timeText) {
  return localTime(timeText, DATE_TIME);
}

// A time of the last few days: day and month without the year, which
// leaves a narrow column its room.
export function dayTime(timeText) {
  return localTime(timeText, DAY_TIME);
}

// The name the program gives the own vessel while no own MMSI is known and
// only the GPS reports it: a stand-in, shown in the page's language.
export const OWN_GPS_NAME = "Tàu mình (GPS)";

// The GPS stand-in carries MMSI 0, which no vessel is given: wherever the
// page would name it by its number it takes the stand-in's name instead, so
// that it has one name everywhere.
export const OWN_GPS_MMSI = 0;

export function mmsiText(mmsi) {
  return mmsi === OWN_GPS_MMSI ? t("own.gps") : "MMSI " + (mmsi ?? DASH);
}

export function vesselName(vessel) {
  const name = vessel && typeof vessel.name === "string" ? vessel.name.trim() : "";
  if (name === OWN_GPS_NAME) return t("own.gps");
  return name || mmsiText(vessel ? vessel.mmsi : null);
}

// Whether a vessel's name already says "own vessel" (the GPS stand-in, or
// a boat its crew named so), so that a line about the own vessel does not
// say it twice.
export function namesOwnVessel(name) {
  const label = t("own.label").toLocaleLowerCase(locale());
  return name.toLocaleLowerCase(locale()).startsWith(label);
}

// The own vessel's line: "Tàu mình: {name}", or the name alone when it says
// so already.
export function ownVesselTitle(own) {
  const name = vesselName(own);
  return namesOwnVessel(name) ? name : t("own.title", { name });
}

export function shipClassText(shipClass) {
  return typeof shipClass === "string" && shipClass ? tOr("class." + shipClass, shipClass) : DASH;
}

export function navStatusText(status) {
  return typeof status === "string" && status ? tOr("nav." + status, status) : DASH;
}
