// The page of the desktop application: its name and version, the live AIS
// targets and the state of the NMEA links. Everything comes from the
// program through the bridge that the window injects (window.sondrel): the
// built-ins "core:app|name" and "core:app|version", and the commands
// ais_live and ais_links_status, which the page polls.
//
// Polling follows the program's expectations: ais_live every 2 s (every
// 10 s after more than three failures in a row), ais_links_status every
// 2 s while the AIS panel is open and every 10 s while it is closed, and
// neither while the window is hidden. Until the program offers a command,
// its call is rejected and the page shows a calm "not available" note.
"use strict";

(function () {
  const LIVE_EVERY_MS = 2000;
  const LIVE_SLOW_EVERY_MS = 10000;
  const LIVE_FAILURES_BEFORE_SLOWING = 3;
  const LINKS_OPEN_EVERY_MS = 2000;
  const LINKS_CLOSED_EVERY_MS = 10000;
  const LIVE_MAX_AGE_MINUTES = 30;
  const LIVE_ROWS_SHOWN = 300;

  const $ = (id) => document.getElementById(id);

  // ---- bridge -----------------------------------------------------------

  function invoke(command, args) {
    const bridge = window.sondrel;
    if (!bridge || typeof bridge.invoke !== "function") {
      return Promise.reject("the connection to the application is missing");
    }
    return bridge.invoke(command, args || {});
  }

  // Rejections carry the program's error value: normally a text.
  function reasonText(error) {
    if (typeof error === "string") return error;
    if (error && typeof error.message === "string") return error.message;
    try {
      return JSON.stringify(error);
    } catch (_) {
      return String(error);
    }
  }

  // ---- small DOM helpers (text only: data never becomes markup) ---------

  function element(tag, text, className) {
    const node = document.createElement(tag);
    if (text !== undefined && text !== null) node.textContent = String(text);
    if (className) node.className = className;
    return node;
  }

  function row(cells) {
    const tr = document.createElement("tr");
    for (const cell of cells) tr.appendChild(cell instanceof Node ? wrapCell(cell) : element("td", cell));
    return tr;
  }

  function wrapCell(node) {
    const td = document.createElement("td");
    td.appendChild(node);
    return td;
  }

  function showUnavailable(contentId, noteId, error) {
    $(contentId).hidden = true;
    const note = $(noteId);
    note.querySelector(".reason").textContent = reasonText(error);
    note.hidden = false;
  }

  function showContent(contentId, noteId) {
    $(noteId).hidden = true;
    $(contentId).hidden = false;
  }

  // ---- formatting -------------------------------------------------------

  const dash = "–";

  function number(value, digits) {
    return typeof value === "number" && isFinite(value) ? value.toFixed(digits) : dash;
  }

  function position(lat, lon) {
    if (typeof lat !== "number" || typeof lon !== "number") return dash;
    const ns = lat >= 0 ? "N" : "S";
    const ew = lon >= 0 ? "E" : "W";
    return Math.abs(lat).toFixed(4) + "° " + ns + "  " + Math.abs(lon).toFixed(4) + "° " + ew;
  }

  // Store times are UTC texts such as 2025-03-01T04:05:06.789Z.
  function age(timeText, now) {
    if (typeof timeText !== "string") return dash;
    const at = Date.parse(timeText);
    if (isNaN(at)) return timeText;
    const seconds = Math.max(0, Math.round((now - at) / 1000));
    if (seconds < 60) return seconds + " s ago";
    const minutes = Math.round(seconds / 60);
    if (minutes < 60) return minutes + " min ago";
    return Math.round(minutes / 60) + " h ago";
  }

  function clock(timeText) {
    if (typeof timeText !== "string") return dash;
    const at = new Date(timeText);
    return isNaN(at.getTime()) ? timeText : at.toLocaleTimeString();
  }

  function vesselName(target) {
    return target.name && target.name.trim() ? target.name : "MMSI " + target.mmsi;
  }

  // ---- polling ----------------------------------------------------------

  // Runs `task` again `delay()` ms after each run ends, never two at once,
  // and not at all while the window is hidden; showing the window again
  // polls at once.
  function poller(task, delay) {
    let timer = null;
    let running = false;

    function hidden() {
      return document.visibilityState === "hidden";
    }

    function schedule() {
      clearTimeout(timer);
      timer = null;
      if (!hidden()) timer = setTimeout(run, delay());
    }

    async function run() {
      timer = null;
      if (hidden() || running) return;
      running = true;
      try {
        await task();
      } finally {
        running = false;
        schedule();
      }
    }

    document.addEventListener("visibilitychange", () => {
      if (hidden()) {
        clearTimeout(timer);
        timer = null;
      } else if (!running) {
        run();
      }
    });

    return {
      now() {
        clearTimeout(timer);
        run();
      },
      reschedule() {
        if (!running) schedule();
      },
    };
  }

  // ---- live targets -----------------------------------------------------

  let liveFailures = 0;

  function renderOwn(own, now) {
    const box = $("own-vessel");
    box.textContent = "";
    if (!own) {
      box.appendChild(element("span", "Own vessel: no position yet", "muted"));
      return;
    }
    box.appendChild(element("strong", "Own vessel: " + vesselName(own)));
    box.appendChild(
      element(
        "div",
        position(own.lat, own.lon) +
          " · SOG " + number(own.sog, 1) + " kn · COG " + number(own.cog, 0) + "°" +
          " · " + age(own.positionAt, now)
      )
    );
  }

  function renderLive(live) {
    const now = Date.parse(live.at) || Date.now();
    renderOwn(live.own, now);
    const targets = Array.isArray(live.targets) ? live.targets : [];
    const shown = targets.slice(0, LIVE_ROWS_SHOWN);
    const rows = $("live-rows");
    rows.textContent = "";
    for (const t of shown) {
      rows.appendChild(
        row([
          vesselName(t),
          t.mmsi,
          t.shipClass || dash,
          position(t.lat, t.lon),
          number(t.sog, 1),
          number(t.cog, 0),
          number(t.heading, 0),
          t.navStatus || dash,
          age(t.positionAt, now),
        ])
      );
    }
    let count = targets.length === 1 ? "1 vessel" : targets.length + " vessels";
    count += " seen in the last " + LIVE_MAX_AGE_MINUTES + " minutes";
    if (targets.length > shown.length) count += " (newest " + shown.length + " listed)";
    $("live-count").textContent = count;
    $("live-updated").textContent = "updated " + clock(live.at);
    showContent("live-content", "live-unavailable");
  }

  async function pollLive() {
    try {
      const live = await invoke("ais_live", { maxAgeMinutes: LIVE_MAX_AGE_MINUTES });
      liveFailures = 0;
      renderLive(live || {});
    } catch (error) {
      liveFailures += 1;
      showUnavailable("live-content", "live-unavailable", error);
    }
  }

  function liveDelay() {
    return liveFailures > LIVE_FAILURES_BEFORE_SLOWING ? LIVE_SLOW_EVERY_MS : LIVE_EVERY_MS;
  }

  // ---- links status -----------------------------------------------------

  function stateBadge(state) {
    return element("span", state, "state state-" + String(state).replace(/[^a-z]/g, ""));
  }

  function linkNote(link) {
    const notes = [];
    if (!link.enabled) notes.push("disabled");
    if (typeof link.retryInSec === "number") notes.push("retry in " + link.retryInSec + " s");
    if (link.lastError) notes.push(link.lastError);
    const cell = element("span", notes.join(" · ") || "");
    return cell;
  }

  function renderOverview(status) {
    const list = $("links-overview");
    list.textContent = "";
    const entries = [
      ["Automatic connection", status.autoConnect ? "on" : "off"],
      ["Scanning", status.scanning ? "yes" : "no"],
      ["Last scan", status.lastScanAt ? clock(status.lastScanAt) : "never"],
      ["Sentences per minute", status.sentencesPerMin],
      ["Vessels seen in 10 min", status.targetsLive],
    ];
    for (const [term, value] of entries) {
      list.appendChild(element("dt", term));
      list.appendChild(element("dd", value));
    }
  }

  function renderSerialPorts(ports) {
    const list = $("serial-ports");
    list.textContent = "";
    if (!ports.length) {
      list.appendChild(element("li", "No serial ports found", "muted"));
      return;
    }
    const hex = (v) => (typeof v === "number" ? v.toString(16).padStart(4, "0") : "????");
    for (const port of ports) {
      const parts = [port.path, port.kind];
      const device = [port.manufacturer, port.product].filter(Boolean).join(" ");
      if (device) parts.push(device);
      if (typeof port.vid === "number" || typeof port.pid === "number") {
        parts.push(hex(port.vid) + ":" + hex(port.pid));
      }
      if (port.inUse) parts.push("in use");
      if (port.notNmea) parts.push("no NMEA found");
      list.appendChild(element("li", parts.join(" · ")));
    }
  }

  function renderLinks(status) {
    const links = Array.isArray(status.links) ? status.links : [];
    const rows = $("link-rows");
    rows.textContent = "";
    for (const link of links) {
      rows.appendChild(
        row([
          link.label || link.id,
          link.endpoint,
          stateBadge(link.state),
          link.ratePerMin,
          link.sentences,
          link.badChecksum,
          link.aisMessages,
          link.gpsFixes,
          clock(link.lastMessageAt),
          linkNote(link),
        ])
      );
    }
    if (!links.length) {
      const empty = element("td", "No links yet", "muted");
      empty.colSpan = 10;
      const tr = document.createElement("tr");
      tr.appendChild(empty);
      rows.appendChild(tr);
    }
    renderOverview(status);
    renderSerialPorts(Array.isArray(status.serialPorts) ? status.serialPorts : []);
    const connected = links.filter((l) => l.state === "connected" || l.state === "listening").length;
    $("links-summary").textContent =
      connected + " of " + links.length + " receiving · " + status.sentencesPerMin + " sentences/min";
    showContent("links-content", "links-unavailable");
  }

  async function pollLinks() {
    try {
      renderLinks((await invoke("ais_links_status")) || {});
    } catch (error) {
      $("links-summary").textContent = "";
      showUnavailable("links-content", "links-unavailable", error);
    }
  }

  // ---- start ------------------------------------------------------------

  async function showNameAndVersion() {
    try {
      const [name, version] = await Promise.all([invoke("core:app|name"), invoke("core:app|version")]);
      $("app-name").textContent = name;
      $("app-version").textContent = "version " + version;
      document.title = name;
    } catch (error) {
      $("app-version").textContent = "";
    }
  }

  function start() {
    showNameAndVersion();

    const panel = $("ais-panel");
    const live = poller(pollLive, liveDelay);
    const links = poller(pollLinks, () => (panel.open ? LINKS_OPEN_EVERY_MS : LINKS_CLOSED_EVERY_MS));
    panel.addEventListener("toggle", () => (panel.open ? links.now() : links.reschedule()));

    $("app-header").addEventListener("dblclick", () => {
      invoke("core:window|toggle_maximize").catch(() => {});
    });

    live.now();
    links.now();
  }

  start();
})();
