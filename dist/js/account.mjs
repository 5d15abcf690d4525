// The account's logic, apart from the DOM: the arguments of the account
// and sign-up commands, the field a sign-up error belongs to, the
// catalogue's countries, and the rings of saved zones. Every command that
// words messages gets the page's language code.

// The version of the Terms of Use the sign-up form's box accepts.
export const TERMS_VERSION = "1";

// The languages an account can be kept in, as the program knows them.
export const ACCOUNT_LANGUAGES = [
  ["vi", "Tiếng Việt"], ["en", "English"], ["th", "ไทย"], ["zh-CN", "简体中文"], ["zh-TW", "繁體中文"],
];

export function loginArgs(login, password, language) {
  return { login, password, language };
}

export function passwordArgs(currentPassword, newPassword, language) {
  return { currentPassword, newPassword, language };
}

// The form as the program reads it; an empty full name is left out and an
// unticked terms box accepts no version (the program then names the box).
export function signupArgs(values, language) {
  const form = {
    email: values.email,
    password: values.password,
    country: values.country,
    accountLanguage: values.accountLanguage || language,
    termsVersion: values.terms ? TERMS_VERSION : "",
  };
  if (values.fullname && values.fullname.trim()) form.fullname = values.fullname;
  return { form, language };
}

// A rejection of the sign-up commands: a field error object names its
// field; anything else (a refused argument, a text) belongs to no field.
export function fieldErrorOf(error) {
  if (error && typeof error === "object" && typeof error.message === "string") {
    return { field: typeof error.field === "string" ? error.field : null, message: error.message };
  }
  return { field: null, message: typeof error === "string" ? error : JSON.stringify(error) };
}

// The catalogue's countries as [code, name] pairs: entries are the
// backend's, so a plain code, or an object with a code and a name.
export function countryChoices(catalogue) {
  const list = catalogue && Array.isArray(catalogue.countries) ? catalogue.countries : [];
  const choices = [];
  for (const entry of list) {
    if (typeof entry === "string") {
      choices.push([entry, entry]);
    } else if (entry && typeof entry === "object") {
      const code = [entry.code, entry.iso2, entry.id].find((v) => typeof v === "string");
      if (!code) continue;
      const name = [entry.name, entry.name_en, entry.name_vi].find((v) => typeof v === "string");
      choices.push([code, name || code]);
    }
  }
  return choices;
}

// A short line for the catalogue's trial offer, or null.
export function trialText(catalogue) {
  const trial = catalogue && catalogue.trial;
  if (!trial || typeof trial !== "object") return null;
  for (const key of ["description", "label", "name", "title"]) {
    if (typeof trial[key] === "string" && trial[key].trim()) return trial[key];
  }
  return null;
}

export function userName(user) {
  if (!user || typeof user !== "object") return "";
  for (const key of ["fullname", "username", "email"]) {
    if (typeof user[key] === "string" && user[key]) return user[key];
  }
  return user.id === undefined || user.id === null ? "" : String(user.id);
}

function pairsToLatLon(pairs) {
  const out = [];
  for (const pair of Array.isArray(pairs) ? pairs : []) {
    if (Array.isArray(pair) && Number.isFinite(pair[0]) && Number.isFinite(pair[1])) out.push([pair[1], pair[0]]);
    else if (pair && Number.isFinite(pair.lat) && Number.isFinite(pair.lng ?? pair.lon)) out.push([pair.lat, pair.lng ?? pair.lon]);
  }
  return out;
}

// The outer ring of a saved zone as [lat, lon] points for the map: from its
// GeoJSON polygon (an object or its text), else from its coordinates.
export function zoneRing(zone) {
  if (!zone || typeof zone !== "object") return [];
  let geometry = zone.polygonGeoJson;
  if (typeof geometry === "string") {
    try {
      geometry = JSON.parse(geometry);
    } catch (_) {
      geometry = null;
    }
  }
  if (geometry && geometry.type === "Feature") geometry = geometry.geometry;
  if (geometry && geometry.type === "Polygon" && Array.isArray(geometry.coordinates)) {
    return pairsToLatLon(geometry.coordinates[0]);
  }
  if (geometry && geometry.type === "MultiPolygon" && Array.isArray(geometry.coordinates) && geometry.coordinates[0]) {
    return pairsToLatLon(geometry.coordinates[0][0]);
  }
  return pairsToLatLon(zone.coordinates);
}

// How many corners a zone's ring has. A polygon's ring is stored closed,
// its first point repeated at its end; that repeat is no corner.
export function zoneCorners(ring) {
  const n = ring.length;
  if (n < 2) return n;
  const [first, last] = [ring[0], ring[n - 1]];
  return first[0] === last[0] && first[1] === last[1] ? n - 1 : n;
}
