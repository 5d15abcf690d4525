// What the assistant asks of the main map: a move to a point ("fly_to",
// sent when it answers with a place) and a proposed map setup ("propose",
// shown as a card under the answer that the skipper may apply). The
// program has checked both; the page still reads them defensively, since
// an old stored conversation or a lost event must never break the panel.

// Whether lat and lon are numbers that name a place on the earth.
export function onEarth(lat, lon) {
  return Number.isFinite(lat) && Number.isFinite(lon) && Math.abs(lat) <= 90 && Math.abs(lon) <= 180;
}

function clamp(value, low, high, fallback) {
  if (!Number.isFinite(value)) return fallback;
  return Math.min(high, Math.max(low, value));
}

function texts(list) {
  return Array.isArray(list) ? list.filter((item) => typeof item === "string" && item) : [];
}

// A move of the main map, or null when the action is not one.
export function flyToOf(action) {
  if (!action || action.type !== "fly_to" || !onEarth(action.lat, action.lon)) return null;
  return {
    lat: action.lat,
    lon: action.lon,
    zoom: clamp(action.zoom, 2, 16, 9),
    label: typeof action.label === "string" ? action.label : "",
  };
}

// A proposal as the page keeps it, from the "propose" action of the event
// or the "proposal" artifact of a stored message (the same card); null when
// it is neither.
export function proposalOf(value) {
  if (!value || (value.type !== "propose" && value.type !== "proposal") || typeof value.id !== "string") return null;
  const centre = value.center && onEarth(value.center.lat, value.center.lon)
    ? { lat: value.center.lat, lon: value.center.lon, zoom: clamp(value.center.zoom, 3, 14, 8) }
    : null;
  return {
    id: value.id,
    title: typeof value.title === "string" ? value.title : "",
    reason: typeof value.reason === "string" ? value.reason : "",
    preset: typeof value.preset === "string" && value.preset ? value.preset : null,
    oceanLayers: texts(value.oceanLayers),
    species: texts(value.species),
    weatherLayers: texts(value.weatherLayers),
    date: typeof value.date === "string" && value.date ? value.date : null,
    center: centre,
  };
}

// The card's stored form: what the message parts hold once the answer is
// stored, so that a proposal seen during the answer and the stored one are
// drawn alike.
export function proposalArtifact(action) {
  return { ...action, type: "proposal" };
}

// The lines of the card, each { key, values } with `values` the ids the
// card names under that heading (names for the ids come from the texts).
export function proposalLines(proposal) {
  const lines = [];
  if (proposal.preset) lines.push({ key: "preset", values: [proposal.preset] });
  if (proposal.oceanLayers.length) lines.push({ key: "ocean", values: proposal.oceanLayers });
  if (proposal.species.length) lines.push({ key: "species", values: proposal.species });
  if (proposal.weatherLayers.length) lines.push({ key: "weather", values: proposal.weatherLayers });
  if (proposal.date) lines.push({ key: "date", values: [proposal.date] });
  return lines;
}

// Whether the card names layers, a preset or a day, which this map does
// not draw: the card then says so, and applying it moves the map only.
export function namesLayers(proposal) {
  return Boolean(proposal.preset || proposal.date || proposal.oceanLayers.length || proposal.species.length || proposal.weatherLayers.length);
}
