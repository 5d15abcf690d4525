// The chart and map cards of the assistant's answers. The chat panel
// rebuilds its whole list on every event of a turn, and again when the
// stored answer arrives; a card is therefore made once per artifact id and
// handed back on every later call, so the chart or map inside is drawn
// once and keeps its zoom and place. Chart.js and Leaflet both need an
// element with a size, so a card draws itself only once it stands in the
// page with a width and a height (a card made while the assistant's tab is
// hidden waits for the tab). A chart or map that cannot be drawn leaves a
// calm line of text in its card; the rest of the chat is not touched.
// Proposals and other artifacts are not drawn here (null).
import { chartConfig } from "./chart_config.mjs";
import { drawMapCard } from "./map_card.mjs";
import { el } from "./dom.mjs";
import { t } from "./i18n.mjs";

// Cards kept beyond those on screen; older ones are let go (and their
// chart or map freed) once they are no longer in the page.
const KEPT_CARDS = 64;

function sized(node) {
  return node.isConnected && node.clientWidth > 0 && node.clientHeight > 0;
}

// Calls `draw` once `node` stands in the page with a size, then
// `resized` on every later change of its size. Gives a function that stops it.
function whenSized(node, draw, resized, { ResizeObserver, setTimeout, clearTimeout }) {
  let drawn = false;
  const check = () => {
    if (!sized(node)) return;
    if (!drawn) {
      drawn = true;
      draw();
    } else {
      resized();
    }
  };
  if (ResizeObserver) {
    const observer = new ResizeObserver(check);
    observer.observe(node);
    return () => observer.disconnect();
  }
  // Without ResizeObserver: look again a few times a second until drawn.
  let timer = null;
  const poll = () => {
    check();
    timer = drawn ? null : setTimeout(poll, 200);
  };
  timer = setTimeout(poll, 0);
  return () => timer !== null && clearTimeout(timer);
}

export function createArtifactCards({
  L,
  Chart,
  land,
  onError = (error) => console.warn("artifact:", error),
  ResizeObserver = globalThis.ResizeObserver,
  setTimeout = globalThis.setTimeout,
  clearTimeout = globalThis.clearTimeout,
}) {
  const cards = new Map(); // artifact id -> { node, release }

  // The card keeps the artifact's title, if any, beside the failure.
  function failed(node, body, title, text, error) {
    onError(error);
    body.replaceChildren(el("p", { className: "muted artifact-failed", text: title ? title + " — " + text : text }));
    node.dataset.drawn = "failed";
  }

  function chartCard(artifact) {
    const canvas = el("canvas");
    const body = el("div", { className: "artifact-body" }, [canvas]);
    const node = el("div", { className: "chat-artifact artifact-card artifact-chart" }, [body]);
    node.dataset.drawn = "waiting";
    let chart = null;
    const stop = whenSized(body, () => {
      try {
        if (typeof Chart !== "function") throw new Error("Chart.js is not loaded");
        chart = new Chart(canvas, chartConfig(artifact));
        node.dataset.drawn = "chart";
      } catch (error) {
        failed(node, body, artifact.title, t("artifact.chartFailed"), error);
      }
    }, () => {}, { ResizeObserver, setTimeout, clearTimeout });
    return { node, release: () => { stop(); if (chart) chart.destroy(); } };
  }

  function mapCard(artifact) {
    const body = el("div", { className: "artifact-body" });
    const heading = el("div", { className: "artifact-title", text: artifact.title || t("artifact.map") });
    const node = el("div", { className: "chat-artifact artifact-card artifact-map" }, [heading, body]);
    node.dataset.drawn = "waiting";
    let map = null;
    const stop = whenSized(body, () => {
      try {
        if (!L || !land) throw new Error("Leaflet is not loaded");
        map = drawMapCard(body, artifact, { L, land, onError });
        node.dataset.drawn = "map";
      } catch (error) {
        if (map) map.remove();
        map = null;
        failed(node, body, "", t("artifact.mapFailed"), error);
      }
    }, () => map && map.invalidateSize(), { ResizeObserver, setTimeout, clearTimeout });
    return { node, release: () => { stop(); if (map) map.remove(); } };
  }

  function forget() {
    for (const [id, card] of cards) {
      if (cards.size <= KEPT_CARDS) return;
      if (card.node.isConnected) continue;
      card.release();
      cards.delete(id);
    }
  }

  return {
    // The card of a chart or map artifact (the same element for the same
    // id), or null for any other artifact.
    node(artifact) {
      if (!artifact || (artifact.type !== "chart" && artifact.type !== "map")) return null;
      const id = typeof artifact.id === "string" && artifact.id ? artifact.id : null;
      if (id && cards.has(id)) return cards.get(id).node;
      const card = artifact.type === "chart" ? chartCard(artifact) : mapCard(artifact);
      if (id) {
        cards.set(id, card);
        forget();
      }
      return card.node;
    },
  };
}
