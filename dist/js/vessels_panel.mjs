// The vessel list beside the map: the own vessel, the vessels seen in the
// last 30 minutes (a click selects one), and the card of the selected
// vessel with its track's time window. While ais_live is not answered the
// list gives way to a calm note with the program's reason.
//
// The list is read with the pointer, so it must hold still under it: the
// rows come in an order that a report does not upset (distance from the own
// vessel, or name, chosen with the column headers), and while the pointer
// is on the rows none of them changes place: each keeps its vessel and only
// its texts follow the answers; the order is brought up to date when the
// pointer leaves. A click opens the vessel of the row that was pressed,
// whatever the row shows by the time the button is released.
//
// The selected vessel's card sits above the list in the same scrolling
// column, so drawing it, or a card of another height, would push every row
// down or up; so would a count above the rows that takes a second line.
// While the pointer is on a row (or on the own vessel's box) that element
// is kept where it is on screen instead: a click in the list leaves the
// clicked row under the pointer. Above the card the column has no room to
// give, so while the pointer stays on the list the card does not grow
// shorter. The card then lies above, out of view; it is brought into view
// when the pointer leaves the list, as a vessel chosen elsewhere (the map,
// the history) scrolls the column to the card at once.
import { byId, clear, el, row, button, setText } from "./dom.mjs";
import { t } from "./i18n.mjs";
import { age, clock, degrees, number, position, vesselName, mmsiText, OWN_GPS_MMSI, ownVesselTitle, shipClassText, navStatusText } from "./format.mjs";
import { liveListModel, distanceNm, DEFAULT_LIST_ORDER, LIVE_MAX_AGE_MINUTES } from "./live.mjs";
import { HISTORY_HOURS } from "./history.mjs";
import { showUnavailable } from "./unavailable.mjs";
import { keepInPlace } from "./scroll_anchor.mjs";
import { liveCountText } from "./vessel_counts.mjs";

function buildFrame(card, key, mmsi, live, { onHours, onClose, onCentre }) {
  clear(card);
  const name = el("strong");
  card.appendChild(el("div", { className: "card-head" }, [
    name,
    el("span", { className: "spacer" }),
    live ? button(t("vessel.centre"), onCentre) : null,
    button("×", onClose, "close"),
  ]));
  const facts = el("dl", { className: "overview" });
  card.appendChild(facts);
  const select = el("select");
  for (const h of HISTORY_HOURS) select.appendChild(el("option", { text: t("hours." + h), attrs: { value: h } }));
  select.addEventListener("change", () => onHours(Number(select.value)));
  const trackText = el("span", { className: "muted" });
  card.appendChild(el("div", { className: "actions" }, [el("span", { text: t("vessel.track") }), select, trackText]));
  return { key, name, facts, select, trackText };
}

// A row's title and cell texts, each written only when it changed.
function setRow(tr, title, texts) {
  if (tr.title !== title) tr.title = title;
  texts.forEach((text, i) => setText(tr.children[i], text));
}

// The count's last words for each kind of rows: all listed, the first n.
const LISTED_TEXTS = {
  nearest: ["live.listedNearest", "live.countShownNearest"],
  byName: ["live.listedByName", "live.countShownByName"],
  byNameNoOwn: ["live.listedByNameNoOwn", "live.countShownByNameNoOwn"],
};

// The column headers that choose the order, by the order they choose.
const ORDER_HEADERS = { distance: "live-sort-distance", name: "live-sort-name" };

export function createVesselsPanel({ onSelect }) {
  let frame = null;
  let ownBox = null; // the own vessel's title and line, kept while it is known
  let order = DEFAULT_LIST_ORDER;
  let last = null; // the latest answer, drawn again when the order may change
  let held = false; // the pointer is on the rows
  let pressed = null; // the MMSI of the row pressed, until the button is released
  let listed = "nearest"; // what the drawn rows are (see liveListModel)
  let pointed = null; // the row or the own vessel's box under the pointer
  let shownMmsi = null; // the vessel whose card is drawn
  const column = byId("panel-vessels");
  const room = column.appendChild(el("div", { className: "anchor-room" }));
  const card = byId("selected-vessel");
  let cardUnseen = false; // a card was drawn above the held list, out of view

  // The pointer has left what was kept in place: the column may close up,
  // and a card drawn meanwhile (scrolled away above) comes into view.
  function letGo() {
    pointed = null;
    room.style.height = "";
    card.style.minHeight = "";
    if (cardUnseen && !card.hidden) column.scrollTop = 0;
    cardUnseen = false;
  }

  function nowOf(live) {
    return Date.parse(live.at) || Date.now();
  }

  // The own vessel's box keeps its elements from answer to answer; only
  // its texts change (the age every time), so a poll repaints that line
  // and not the panel around it.
  function renderOwn(own, now) {
    const box = byId("own-vessel");
    const known = Boolean(own);
    if (!ownBox || ownBox.known !== known) {
      ownBox = known
        ? { known, mmsi: null, title: el("strong", { className: "pick", onPress: () => onSelect(ownBox.mmsi) }), line: el("div") }
        : { known, line: el("span", { className: "muted" }) };
      clear(box);
      if (known) box.appendChild(ownBox.title);
      box.appendChild(ownBox.line);
    }
    if (!known) {
      setText(ownBox.line, t("own.none"));
      return;
    }
    ownBox.mmsi = own.mmsi;
    setText(ownBox.title, ownVesselTitle(own));
    setText(ownBox.line, position(own.lat, own.lon) + " · " + number(own.sog, 1) + " " + t("unit.kn") + " · " +
      degrees(own.cog) + " · " + age(own.positionAt, now));
  }

  function writeRow(tr, target, distance, now) {
    tr.mmsi = target.mmsi;
    setRow(tr, mmsiText(target.mmsi), [
      vesselName(target),
      number(distance, 1),
      number(target.sog, 1),
      number(target.cog, 0),
      age(target.positionAt, now),
    ]);
  }

  // The rows stay from answer to answer and only their texts change: a
  // busy coast fills all 300 every two seconds.
  function drawRows(live, now) {
    const model = liveListModel(live, order);
    const rows = byId("live-rows");
    while (rows.children.length > model.rows.length) rows.removeChild(rows.children[rows.children.length - 1]);
    model.rows.forEach(({ target, distance }, i) => {
      let tr = rows.children[i];
      if (!tr) {
        tr = row(["", "", "", "", ""]);
        tr.addEventListener("mousedown", (event) => {
          if (event.button === 0) pressed = tr.mmsi;
        });
        tr.addEventListener("mouseenter", () => {
          pointed = tr;
        });
        rows.appendChild(tr);
      }
      if (tr.className) tr.className = "";
      writeRow(tr, target, distance, now);
    });
    listed = model.listed;
    writeCount(live, model.rows.length);
  }

  // The count ends with what the rows are, all of them or the first 300
  // (when there are rows at all).
  function writeCount(live, shown) {
    const [all, first] = LISTED_TEXTS[listed];
    let count = liveCountText(live, LIVE_MAX_AGE_MINUTES);
    if (live.targets.length) count += " " + (shown < live.targets.length ? t(first, { n: shown }) : t(all));
    setText(byId("live-count"), count);
  }

  // While the pointer is on the rows each row keeps its vessel: its texts
  // follow the answer, and a vessel that has left the answer keeps its last
  // texts, dimmed, until the pointer leaves.
  function refreshHeldRows(live, now) {
    const byMmsi = new Map();
    for (const target of live.targets) byMmsi.set(target.mmsi, target);
    for (const tr of byId("live-rows").children) {
      const target = byMmsi.get(tr.mmsi);
      const className = target ? "" : "gone";
      if (tr.className !== className) tr.className = className;
      if (target) writeRow(tr, target, distanceNm(live.own, target), now);
    }
    writeCount(live, byId("live-rows").children.length);
  }

  function markOrder() {
    for (const [name, id] of Object.entries(ORDER_HEADERS)) {
      const header = byId(id);
      header.classList.toggle("sorted", name === order);
      header.setAttribute("aria-pressed", String(name === order));
    }
  }

  function chooseOrder(name) {
    order = name;
    markOrder();
    if (last) drawRows(last, nowOf(last));
  }

  for (const [name, id] of Object.entries(ORDER_HEADERS)) byId(id).addEventListener("click", () => chooseOrder(name));
  markOrder();

  const rows = byId("live-rows");
  rows.addEventListener("mouseenter", () => {
    held = true;
  });
  rows.addEventListener("mouseleave", () => {
    held = false;
    letGo();
    if (last) drawRows(last, nowOf(last));
  });
  // The release on the rows opens the pressed row's vessel; a release
  // anywhere else (a drag away) opens nothing. The rows' listener runs
  // before the document's, which only forgets the press.
  rows.addEventListener("mouseup", (event) => {
    if (event.button !== 0 || pressed === null) return;
    const mmsi = pressed;
    pressed = null;
    onSelect(mmsi);
  });
  document.addEventListener("mouseup", () => {
    pressed = null;
  });
  const ownVessel = byId("own-vessel");
  ownVessel.addEventListener("mouseenter", () => {
    pointed = ownVessel;
  });
  ownVessel.addEventListener("mouseleave", () => {
    if (pointed === ownVessel) letGo();
  });

  function drawSelected(card, mmsi, vessel, options) {
    if (mmsi === null) {
      clear(card);
      frame = null;
      card.hidden = true;
      return;
    }
    const frameKey = mmsi + "|" + Boolean(vessel) + "|" + t("vessel.track");
    if (!frame || frame.key !== frameKey) frame = buildFrame(card, frameKey, mmsi, Boolean(vessel), options);
    frame.name.textContent = vesselName(vessel || { mmsi });
    frame.select.value = String(options.hours);
    frame.trackText.textContent = options.trackText;
    const facts = clear(frame.facts);
    const add = (term, value) => {
      facts.appendChild(el("dt", { text: term }));
      facts.appendChild(el("dd", { text: value }));
    };
    if (mmsi !== OWN_GPS_MMSI) add("MMSI", mmsi);
    if (vessel) {
      add(t("vessel.class"), shipClassText(vessel.shipClass));
      add(t("vessel.position"), position(vessel.lat, vessel.lon));
      add(t("vessel.sogCog"), number(vessel.sog, 1) + " " + t("unit.kn") + " · " + degrees(vessel.cog));
      add(t("vessel.heading"), degrees(vessel.heading));
      add(t("vessel.status"), navStatusText(vessel.navStatus));
      add(t("vessel.seen"), clock(vessel.positionAt));
    } else {
      add(t("vessel.position"), t("vessel.notLive"));
    }
    card.hidden = false;
  }

  return {
    // The own vessel's line and the count above the rows may take another
    // line with a new answer; the row under the pointer stays put all the same.
    showLive(live) {
      last = live;
      const now = nowOf(live);
      keepInPlace(column, pointed, room, () => {
        renderOwn(live.own, now);
        if (held && byId("live-rows").children.length) refreshHeldRows(live, now);
        else drawRows(live, now);
        showUnavailable("live-unavailable", null);
        if (byId("live-content").hidden) byId("live-content").hidden = false;
      });
    },
    showUnavailable(reason) {
      byId("live-content").hidden = true;
      showUnavailable("live-unavailable", reason);
    },
    // The card of the selected vessel; `vessel` is null when it is not live.
    // The card's frame (its buttons and the track's time window) is built
    // once per vessel and language, so that a poll never closes the list of
    // time windows under the pointer; the facts are rewritten each time.
    showSelected(mmsi, vessel, options) {
      const anchor = pointed;
      if (anchor && !card.hidden) {
        const height = card.getBoundingClientRect().height;
        if (height > (parseFloat(card.style.minHeight) || 0)) card.style.minHeight = height + "px";
      }
      keepInPlace(column, anchor, room, () => drawSelected(card, mmsi, vessel, options));
      if (anchor && mmsi !== shownMmsi && column.scrollTop > 0) cardUnseen = true;
      if (mmsi !== null && mmsi !== shownMmsi && !anchor) column.scrollTop = 0;
      shownMmsi = mmsi;
    },
  };
}
