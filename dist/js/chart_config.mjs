// The assistant's charts: a chart artifact from the program (its kind, the
// x labels, up to eight series of numbers with null for a missing value, a
// title, axis labels and a unit) turned into the configuration that
// Chart.js draws. Pure data in, configuration out, so every kind can be
// checked without a canvas. The colours are the page's own, chosen to read
// on its dark sheet; animation is off because a card is drawn once and
// then only kept.

export const CHART_KINDS = ["bar", "line", "area", "scatter", "pie"];

// The page's colours (app.css) first, then a few that stay apart from them.
export const PALETTE = ["#8fc3f0", "#6fd3a0", "#f2c26b", "#ff9f6b", "#f08a7e", "#c3a6f0", "#7fe0e0", "#e6eef5"];
const INK = "#e6eef5";
const MUTED = "#8ea3b5";
const GRID = "rgba(36, 80, 111, 0.7)";
const PANEL = "#12324a";

function text(value) {
  return typeof value === "string" ? value : "";
}

// A finite number stays, anything else is a gap.
function value(item) {
  return typeof item === "number" && Number.isFinite(item) ? item : null;
}

// "#rrggbb" with an opacity, for fills under lines and inside bars.
function faded(colour, opacity) {
  const n = parseInt(colour.slice(1), 16);
  return `rgba(${(n >> 16) & 255}, ${(n >> 8) & 255}, ${n & 255}, ${opacity})`;
}

function seriesOf(artifact) {
  const list = Array.isArray(artifact.series) ? artifact.series : [];
  return list
    .filter((s) => s && Array.isArray(s.data))
    .map((s) => ({ name: text(s.name), data: s.data.map(value) }));
}

// The labels along x; without any, the positions 1, 2, 3… of the longest series.
function labelsOf(artifact, series) {
  const labels = Array.isArray(artifact.x) ? artifact.x.map((l) => (l === null || l === undefined ? "" : String(l))) : [];
  if (labels.length) return labels;
  const count = Math.max(0, ...series.map((s) => s.data.length));
  return Array.from({ length: count }, (_, i) => String(i + 1));
}

// Scatter points stand at their label when every label is a number, else
// at the label's position (whose ticks then show the label).
function numericLabels(labels) {
  const numbers = labels.map((l) => (l.trim() === "" ? NaN : Number(l)));
  return numbers.length && numbers.every(Number.isFinite) ? numbers : null;
}

export function formatValue(number, unit) {
  const shown = Number.isInteger(number) ? String(number) : String(Number(number.toPrecision(6)));
  return unit ? shown + " " + unit : shown;
}

function axisTitle(label) {
  return label ? { display: true, text: label, color: MUTED } : { display: false };
}

// The y axis names what is measured and in which unit: "Wave height (m)",
// or the unit alone.
export function yAxisTitle(yLabel, unit) {
  if (yLabel && unit) return yLabel + " (" + unit + ")";
  return yLabel || unit || "";
}

function tooltipLabel(unit, pie) {
  return (context) => {
    const number = pie ? context.parsed : context.parsed.y;
    const name = pie ? context.label : context.dataset.label;
    const shown = number === null || number === undefined || Number.isNaN(number) ? "–" : formatValue(number, unit);
    return name ? name + ": " + shown : shown;
  };
}

function dataset(kind, s, index, labels, xNumbers) {
  const colour = PALETTE[index % PALETTE.length];
  const common = { label: s.name, borderColor: colour, backgroundColor: colour };
  if (kind === "bar") return { ...common, data: s.data, backgroundColor: faded(colour, 0.8), borderWidth: 1 };
  if (kind === "line" || kind === "area") {
    return {
      ...common,
      data: s.data,
      fill: kind === "area" ? "origin" : false,
      backgroundColor: kind === "area" ? faded(colour, 0.25) : colour,
      borderWidth: 2,
      pointRadius: s.data.length > 60 ? 0 : 2,
      spanGaps: false,
      tension: 0,
    };
  }
  // scatter
  const points = [];
  s.data.forEach((y, i) => {
    if (y !== null && i < labels.length) points.push({ x: xNumbers ? xNumbers[i] : i, y });
  });
  return { ...common, data: points, pointRadius: 3 };
}

export function chartConfig(artifact) {
  const source = artifact && typeof artifact === "object" ? artifact : {};
  const kind = CHART_KINDS.includes(source.kind) ? source.kind : "bar";
  const series = seriesOf(source);
  const labels = labelsOf(source, series);
  const unit = text(source.unit);
  const title = text(source.title);
  const plugins = {
    title: { display: Boolean(title), text: title, color: INK, font: { size: 13 } },
    legend: {
      labels: { color: INK, boxWidth: 12, filter: (item) => Boolean(item.text) },
    },
    tooltip: { callbacks: { label: tooltipLabel(unit, kind === "pie") } },
  };
  const options = { animation: false, responsive: true, maintainAspectRatio: false, color: INK, plugins };

  if (kind === "pie") {
    const first = series[0] ? series[0].data : [];
    plugins.legend.display = true;
    plugins.legend.position = "right";
    return {
      type: "pie",
      data: {
        labels,
        datasets: [{
          label: series[0] ? series[0].name : "",
          data: first,
          backgroundColor: first.map((_, i) => PALETTE[i % PALETTE.length]),
          borderColor: PANEL,
          borderWidth: 1,
        }],
      },
      options,
    };
  }

  plugins.legend.display = series.some((s) => s.name);
  const ticks = { color: MUTED };
  const x = { title: axisTitle(text(source.xLabel)), ticks: { ...ticks }, grid: { color: GRID } };
  const y = { title: axisTitle(yAxisTitle(text(source.yLabel), unit)), ticks: { ...ticks }, grid: { color: GRID } };
  // A filled area is read against zero, so its axis shows zero.
  if (kind === "area") y.beginAtZero = true;
  let xNumbers = null;
  if (kind === "scatter") {
    xNumbers = numericLabels(labels);
    x.type = "linear";
    if (!xNumbers) {
      x.ticks.stepSize = 1;
      x.ticks.callback = (v) => (Number.isInteger(v) && v >= 0 && v < labels.length ? labels[v] : "");
    }
  }
  const datasets = series.map((s, i) => dataset(kind, s, i, labels, xNumbers));
  return {
    type: kind === "area" ? "line" : kind,
    data: kind === "scatter" ? { datasets } : { labels, datasets },
    options: { ...options, scales: { x, y } },
  };
}
