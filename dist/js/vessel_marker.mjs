// How a vessel looks on the map. A vessel with a known heading points its
// bow that way; without one its course over ground stands in; with neither
// (or at anchor, barely moving, with no heading) it is a plain dot. The own
// vessel is drawn larger in its own colour, a selected one outlined.
// AIS marks "not available" with heading 511 and course 360, so anything
// outside 0 to 359.9 counts as unknown.

const MOVING_KNOTS = 0.5;

function validAngle(value) {
  return typeof value === "number" && Number.isFinite(value) && value >= 0 && value < 360;
}

// The angle the marker is turned to, or null for a dot.
export function markerRotation(target) {
  if (validAngle(target.heading)) return target.heading;
  const moving = typeof target.sog === "number" && target.sog >= MOVING_KNOTS;
  if (moving && validAngle(target.cog)) return target.cog;
  return null;
}

export function markerLook(target, { own = false, selected = false } = {}) {
  const rotation = markerRotation(target);
  const classes = ["vessel"];
  if (own) classes.push("vessel-own");
  else if (target.shipClass === "class_b") classes.push("vessel-class-b");
  if (selected) classes.push("vessel-selected");
  return {
    rotation: rotation === null ? null : Math.round(rotation),
    shape: rotation === null ? "dot" : "arrow",
    size: own ? 30 : 22,
    className: classes.join(" "),
  };
}

// The icon's markup, made from the look's numbers and fixed class names only.
export function markerSvg(look) {
  const s = look.size;
  if (look.shape === "dot") {
    const r = Math.round(s * 0.28);
    return `<svg class="${look.className}" width="${s}" height="${s}" viewBox="0 0 ${s} ${s}">` +
      `<circle cx="${s / 2}" cy="${s / 2}" r="${r}"/></svg>`;
  }
  const h = s / 2;
  const points = [
    [h, 1], [s * 0.82, s - 2], [h, s * 0.72], [s * 0.18, s - 2],
  ].map(([x, y]) => x.toFixed(1) + "," + y.toFixed(1)).join(" ");
  return `<svg class="${look.className}" width="${s}" height="${s}" viewBox="0 0 ${s} ${s}"` +
    ` style="transform: rotate(${look.rotation}deg)"><polygon points="${points}"/></svg>`;
}

// A key that changes whenever the icon has to be redrawn.
export function lookKey(look) {
  return look.className + "|" + look.shape + "|" + look.rotation;
}
