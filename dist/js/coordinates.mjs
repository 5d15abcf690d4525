// Reading a coordinate typed by hand. The page writes positions in degrees
// and decimal minutes (12°35.238′N, format.mjs), and a skipper may type
// them back that way, or with seconds, or as decimal degrees read off
// another device (12.5873, -12.5873, 12,5873 with a decimal comma). The
// hemisphere may be a letter before or after the number (N/S for a
// latitude, E/W for a longitude) or a sign, not both. Anything else is
// refused with the reason, so the field can say what is wrong, and so is a
// position off the globe (beyond 90° or 180°): the program would refuse it
// too, but in Vietnamese whatever the page's language.
//
// The value is the number the text stands for, as near as a double comes:
// 23°32′24″ is sent as 23.54, as 23.54 typed would be, not with the
// rounding of three sums (23.540000000000003) that the program would then
// write back in its messages.

const AXES = {
  lat: { positive: "N", negative: "S", limit: 90 },
  lon: { positive: "E", negative: "W", limit: 180 },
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
  const [, minutes = 0, seconds = 0] = numbers.map(Number);
  if (minutes >= 60 || seconds >= 60) return { problem: "minutes" };

  const size = degreesOf(numbers);
  return { value: sign === "-" || letter === negative ? -size : size };
}

// Degrees, minutes and seconds (as typed; only the last with a fraction)
// counted in whole steps of the last one's last decimal and divided once:
// one rounding, to the double nearest the number written.
function degreesOf(numbers) {
  const last = numbers[numbers.length - 1];
  const point = last.indexOf(".");
  let step = point < 0 ? 1 : 10 ** (last.length - point - 1);
  let steps = Number(last.replace(".", ""));
  for (let i = numbers.length - 2; i >= 0; i--) {
    step *= 60;
    steps += Number(numbers[i]) * step;
  }
  if (Number.isSafeInteger(steps) && Number.isSafeInteger(step)) return steps / step;
  // More digits than a double holds: no exact count to be had.
  const [degrees, minutes = 0, seconds = 0] = numbers.map(Number);
  return degrees + minutes / 60 + seconds / 3600;
}

// The axis's bounds as the page writes them ("90°S" and "90°N"), or null
// when `value` lies within them.
export function outOfRange(value, axis) {
  const { positive, negative, limit } = AXES[axis];
  if (Math.abs(value) <= limit) return null;
  return { low: limit + "°" + negative, high: limit + "°" + positive };
}

// The longitude of a place on one of the map's copies of the world, brought
// back into -180 to 180: the map repeats the world sideways, and a click on
// a copy must name the same place as a click on the world itself. A click on
// the world itself keeps its number as it is (going round by 360° would
// round it: 23.54 would come back as 23.539999999999964).
export function oneWorldLongitude(lon) {
  if (lon >= -180 && lon <= 180) return lon;
  const wrapped = ((((lon + 180) % 360) + 360) % 360) - 180;
  return wrapped === -180 && lon > 0 ? 180 : wrapped;
}
