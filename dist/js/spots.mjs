// The fishing-spot book's forms: what the spot form holds and the SpotInput
// that spots_create and spots_update take. Numbers may be typed with a
// decimal comma, as Vietnamese writes them. The position is written as the
// rest of the page writes it (degrees and decimal minutes) and read back in
// that form or in decimal degrees (coordinates.mjs). The form keeps the
// exact numbers it was opened with: a position left as written is sent as
// it was, not as its rounded text. The program cleans and checks the values
// (name, coordinates, depth, rating) and answers its own texts; here a
// field that cannot be read as a number is refused, since it cannot be sent
// as one, and so is a position off the globe, which the program would
// refuse in Vietnamese only.
import { t } from "./i18n.mjs";
import { coordinate } from "./format.mjs";
import { parseCoordinate, axisLetters, outOfRange } from "./coordinates.mjs";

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
  return {
    id: null, name: "", lat: "", lon: "", note: "", species: "", depthM: "", rating: "", source: "manual",
    latValue: null, lonValue: null,
  };
}

const coordinateText = {
  lat: (value) => coordinate(value, "N", "S"),
  lon: (value) => coordinate(value, "E", "W"),
};

// The position's fields as the page writes it, with the exact numbers kept.
function positionFields(lat, lon) {
  const known = (value) => typeof value === "number" && Number.isFinite(value);
  return {
    lat: known(lat) ? coordinateText.lat(lat) : "",
    lon: known(lon) ? coordinateText.lon(lon) : "",
    latValue: known(lat) ? lat : null,
    lonValue: known(lon) ? lon : null,
  };
}

// A form for a new spot at a position (a map click, or the own vessel).
export function spotFormAt(lat, lon, source) {
  return { ...emptySpotForm(), ...positionFields(lat, lon), source };
}

// A coordinate field's number, or the text of what is wrong with it.
export function readCoordinateField(form, axis) {
  const field = t(axis === "lat" ? "spot.lat" : "spot.lon");
  const read = readCoordinateText(form, axis, field);
  if (read.error) return read;
  const bounds = outOfRange(read.value, axis);
  return bounds ? { error: t("coord.range", { field, ...bounds }) } : read;
}

function readCoordinateText(form, axis, field) {
  const kept = form[axis + "Value"];
  if (typeof kept === "number" && String(form[axis]).trim() === coordinateText[axis](kept)) return { value: kept };
  const text = String(form[axis]).trim();
  if (!text) return { error: t("spot.notANumber", { field }) };
  const read = parseCoordinate(text, axis);
  if (read.problem === "letter") return { error: t("coord.wrongLetter", { field, letter: read.letter, letters: axisLetters(axis) }) };
  if (read.problem === "minutes") return { error: t("coord.minutes", { field }) };
  if (read.problem) return { error: t("coord.invalid", { field, text }) };
  return read;
}

export function spotToForm(spot) {
  const text = (value) => (value === null || value === undefined ? "" : String(value));
  return {
    id: spot.id,
    name: spot.name || "",
    ...positionFields(spot.lat, spot.lon),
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
  for (const axis of ["lat", "lon"]) {
    const read = readCoordinateField(form, axis);
    if (read.error) return { error: read.error };
    input[axis] = read.value;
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
