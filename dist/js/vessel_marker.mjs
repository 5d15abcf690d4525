// How a vessel looks on the map. A vessel with a known heading points its
// bow that way; without one its course over ground stands in; with neither
// (or at anchor, barely moving, with no heading) it is a plain dot. The own
// vessel is drawn larger in its own colour, a selected one outlined.
// AIS marks "not available" with heading 511 and course 360, so anything
// outside 0 to 359.9 counts as unknown.
//
// Every vessel is drawn on one canvas (vessel_layer.mjs); this module holds
// what is decided per vessel: its look, its outline, the order of drawing
// (the southern over the northern, the own vessel over all) and which
// vessel a pointer is on.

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

// The fill names a colour of the page's style sheet (app.css).
//
// A look is shared by every vessel that looks alike and kept from answer to
// answer: the map holds one per vessel drawn, and a new one for each vessel
// at every answer would be 800 objects every two seconds that the page
// holds until the next, which the script engine's young collection then
// moves to its old generation (live_records.mjs). There are at most
// 361 angles (or none) × 3 fills × 2 sizes and outlines × selected or not.
const looks = new Map();

export function markerLook(target, { own = false, selected = false } = {}) {
  const turned = markerRotation(target);
  const rotation = turned === null ? null : Math.round(turned);
  let fill = "--target";
  if (own) fill = "--own";
  else if (target.shipClass === "class_b") fill = "--target-b";
  const key = rotation + fill + (own ? "o" : "") + (selected ? "s" : "");
  let look = looks.get(key);
  if (!look) {
    let stroke = own ? "#ffffff" : "#1b1b1b";
    let lineWidth = own ? 2 : 1;
    if (selected) {
      stroke = "#ffffff";
      lineWidth = 3;
    }
    look = Object.freeze({
      rotation,
      shape: rotation === null ? "dot" : "arrow",
      size: own ? 30 : 22,
      fill,
      stroke,
      lineWidth,
    });
    looks.set(key, look);
  }
  return look;
}

// How many looks are kept (a test bounds it).
export function keptLookCount() {
  return looks.size;
}

// The arrow's corners around the marker's centre, bow up (before turning),
// to a tenth of a pixel.
export function arrowPoints(size) {
  const h = size / 2;
  const fromCentre = (v) => (Math.round(v * 10) - h * 10) / 10;
  return [[h, 1], [size * 0.82, size - 2], [h, size * 0.72], [size * 0.18, size - 2]]
    .map(([x, y]) => [fromCentre(x), fromCentre(y)]);
}

export function dotRadius(size) {
  return Math.round(size * 0.28);
}

// The outline of a look around its centre, turned: [x0, y0, x1, y1, ...]
// for an arrow, null for a dot. Kept per size and angle, since a busy coast
// repeats them.
const outlines = new Map();
function outline(look) {
  if (look.shape === "dot") return null;
  const key = look.size * 1000 + look.rotation;
  let points = outlines.get(key);
  if (!points) {
    const angle = (look.rotation * Math.PI) / 180;
    const cos = Math.cos(angle);
    const sin = Math.sin(angle);
    points = arrowPoints(look.size).flatMap(([x, y]) => [x * cos - y * sin, x * sin + y * cos]);
    outlines.set(key, points);
  }
  return points;
}

// Draws the first `count` markers (all by default) centred on their
// (x, y) on a 2D context, in the given order; `colours` maps the looks'
// fill names to colours. The context's style is set only where it changes,
// as the looks mostly repeat.
export function drawMarkers(ctx, markers, colours, count = markers.length) {
  ctx.lineJoin = "miter";
  ctx.miterLimit = 4;
  let fill = null;
  let stroke = null;
  let width = null;
  for (let i = 0; i < count; i++) {
    const { look, x, y } = markers[i];
    const fillColour = colours[look.fill] || "#f2c26b";
    if (fillColour !== fill) ctx.fillStyle = fill = fillColour;
    if (look.stroke !== stroke) ctx.strokeStyle = stroke = look.stroke;
    if (look.lineWidth !== width) ctx.lineWidth = width = look.lineWidth;
    ctx.beginPath();
    const points = outline(look);
    if (points === null) {
      ctx.arc(x, y, dotRadius(look.size), 0, 2 * Math.PI);
    } else {
      ctx.moveTo(x + points[0], y + points[1]);
      for (let i = 2; i < points.length; i += 2) ctx.lineTo(x + points[i], y + points[i + 1]);
      ctx.closePath();
    }
    ctx.fill();
    ctx.stroke();
  }
}

// The markers in the order they are drawn, from { x, y, own } items with
// their pixel positions: the northern first, so the southern lie over them,
// and the own vessel last, over all.
export function drawingOrder(items) {
  return items
    .map((item, index) => ({ item, index }))
    .sort((a, b) => (a.item.own - b.item.own) || (a.item.y - b.item.y) || (a.index - b.index))
    .map(({ item }) => item);
}

export function sameLook(a, b) {
  return a.shape === b.shape && a.rotation === b.rotation && a.size === b.size && a.fill === b.fill &&
    a.stroke === b.stroke && a.lineWidth === b.lineWidth;
}

// The order of drawing as a comparison, for a sort that keeps the order of
// equals (as Array.prototype.sort does): drawingOrder's, in place.
export function drawnBefore(a, b) {
  return (a.own - b.own) || (a.y - b.y);
}

// Whether two lists of markers in drawing order make the same picture; the
// first `aCount` of `a` and `bCount` of `b` (all by default) are compared.
export function sameDrawing(a, b, aCount = a.length, bCount = b.length) {
  if (aCount !== bCount) return false;
  for (let i = 0; i < aCount; i++) {
    if (a[i].x !== b[i].x || a[i].y !== b[i].y || !sameLook(a[i].look, b[i].look)) return false;
  }
  return true;
}

// The topmost of the drawn markers (in drawing order, with x, y, size)
// whose square holds the point, or null.
export function markerAt(drawn, x, y) {
  for (let i = drawn.length - 1; i >= 0; i--) {
    const m = drawn[i];
    const half = m.size / 2;
    if (Math.abs(x - m.x) <= half && Math.abs(y - m.y) <= half) return m;
  }
  return null;
}
