// The fishing-spot book's forms: what the spot form holds and the SpotInput
// that spots_create and spots_update take. Numbers may be typed with a
// decimal comma, as Vietnamese writes them. The program cleans and checks
// the values (name, coordinates, depth, rating) and answers its own texts;
// here only a field that is not a number at all is refused, since it cannot
// be sent as one.
import { t } from "./i18n.mjs";

export const SPOT_SOURCES = ["manual", "own_vessel"];

export function parseDecimal(text) {
  const trimmed = String(text).trim().replace(",", ".");
  if (!/^[+-]?(\d+(\.\d*)?|\.\d+)$/.test(trimmed)) return null;
  return Number(trimmed);
}

export function splitSpecies(text) {
  return String(text).split(/[,;\n]/).map((s) => s.trim()).filter(Boolean);
}

export function emptySpotForm() {
  return { id: null, name: "", lat: "", lon: "", note: "", species: "", depthM: "", rating: "", source: "manual" };
}

// A form for a new spot at a position (a map click, or the own vessel).
export function spotFormAt(lat, lon, source) {
  return { ...emptySpotForm(), lat: lat.toFixed(5), lon: lon.toFixed(5), source };
}

export function spotToForm(spot) {
  const text = (value) => (value === null || value === undefined ? "" : String(value));
  return {
    id: spot.id,
    name: spot.name || "",
    lat: text(spot.lat),
    lon: text(spot.lon),
    note: text(spot.note),
    species: Array.isArray(spot.species) ? spot.species.join(", ") : "",
    depthM: text(spot.depthM),
    rating: text(spot.rating),
    source: spot.source || "manual",
  };
}

// { command, args } for saving the form, or { error }.
// A new spot leaves out what is empty. A change sends every field the form
// shows, so an emptied note or species list clears it; an emptied depth or
// rating cannot be cleared by the program and is left out (kept).
export function spotSaveCall(form) {
  const editing = form.id !== null && form.id !== undefined;
  const input = { name: form.name };
  for (const [key, label] of [["lat", "spot.lat"], ["lon", "spot.lon"]]) {
    const value = parseDecimal(form[key]);
    if (value === null) return { error: t("spot.notANumber", { field: t(label) }) };
    input[key] = value;
  }
  if (editing || form.note.trim()) input.note = form.note;
  const species = splitSpecies(form.species);
  if (editing || species.length) input.species = species;
  if (String(form.depthM).trim()) {
    const depth = parseDecimal(form.depthM);
    if (depth === null) return { error: t("spot.notANumber", { field: t("spot.depth") }) };
    input.depthM = depth;
  }
  if (String(form.rating).trim()) input.rating = Number(form.rating);
  if (editing) return { command: "spots_update", args: { id: form.id, input } };
  input.source = SPOT_SOURCES.includes(form.source) ? form.source : "manual";
  return { command: "spots_create", args: { input } };
}

export function spotSummary(spot) {
  const parts = [];
  if (typeof spot.depthM === "number") parts.push(t("spot.depthValue", { m: spot.depthM }));
  if (typeof spot.rating === "number") parts.push("★".repeat(Math.max(0, Math.min(5, spot.rating))));
  if (Array.isArray(spot.species) && spot.species.length) parts.push(spot.species.join(", "));
  return parts.join(" · ");
}
