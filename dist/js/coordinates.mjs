// Reading a coordinate typed by hand. The page writes positions in degrees
// and decimal minutes (12°35.238′N, format.mjs), and a skipper may type
// them back that way, or with seconds, or as decimal degrees read off
// another device (12.5873, -12.5873, 12,5873 with a decimal comma). The
// hemisphere may be a letter before or after the number (N/S for a
// latitude, E/W for a longitude) or a sign, not both. Anything else is
// refused with the reason, so the field can say what is wrong. The range
// (90° and 180°) is the program's to check, with its own words.

const AXES = {
  lat: { positive: "N", negative: "S" },
  lon: { positive: "E", negative: "W" },
};

// What separates degrees, minutes and seconds: the symbols and blanks.
const SEPARATORS = /[°º˚'′’"″\s]+/;
const NUMBER = /^(\d+(\.\d*)?|\.\d+)$/;

export function axisLetters(axis) {
  return AXES[axis].positive + "/" + AXES[axis].negative;
}

// { value } in degrees (south and west negative), or { problem } with
// "invalid", "letter" (with the letter) or "minutes".
export function parseCoordinate(text, axis) {
  const { positive, negative } = AXES[axis];
  const whole = String(text).trim().replace(/,/g, ".");
  const parts = /^([NSEW])?\s*([+-])?\s*(.*?)\s*([NSEW])?$/i.exec(whole);
  const [, before, sign, body, after] = parts;
  if ((before && after) || ((before || after) && sign) || !body) return { problem: "invalid" };
  const letter = (before || after || "").toUpperCase();
  if (letter && letter !== positive && letter !== negative) return { problem: "letter", letter };

  const numbers = body.split(SEPARATORS).filter(Boolean);
  if (numbers.length < 1 || numbers.length > 3 || !numbers.every((n) => NUMBER.test(n))) return { problem: "invalid" };
  // Only the last number may have a fraction: 12.5°30′ means nothing.
  if (numbers.slice(0, -1).some((n) => n.includes("."))) return { problem: "invalid" };
  const [degrees, minutes = 0, seconds = 0] = numbers.map(Number);
  if (minutes >= 60 || seconds >= 60) return { problem: "minutes" };

  const size = degrees + minutes / 60 + seconds / 3600;
  return { value: sign === "-" || letter === negative ? -size : size };
}

// The longitude of a place on one of the map's copies of the world, brought
// back into -180 to 180: the map repeats the world sideways, and a click on
// a copy must name the same place as a click on the world itself.
export function oneWorldLongitude(lon) {
  const wrapped = ((((lon + 180) % 360) + 360) % 360) - 180;
  return wrapped === -180 && lon > 0 ? 180 : wrapped;
}
