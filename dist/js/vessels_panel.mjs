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
// A click must show what it chose where the eye is, and leave the list as
// it was: the skipper working down 300 rows keeps his place. So the card is
// not part of the column: it floats beside it, over the map's edge, level
// with the row (or the own vessel's box) that was clicked, and the chosen
// row is marked. Drawing, changing or closing the card moves no row. A
// vessel chosen elsewhere (the map, the history) gets its card beside the
// top of the column, and the list is not scrolled for it either.
//
// What does move rows is the own vessel's line or the count above them
// taking another line with a new answer; while the pointer is on a row (or
// on the own vessel's box) that element is kept where it is on screen.
import { byId, clear, el, row, button, setText, writeTerms } from "./dom.mjs";
import { escapePresses } from "./keys.mjs";
import { nameControl, t } from "./i18n.mjs";
import { clock, degrees, number, position, vesselName, mmsiText, OWN_GPS_MMSI, ownVesselTitle, shipClassText, navStatusText } from "./format.mjs";
import { liveListModel, distanceNm, DEFAULT_LIST_ORDER, LIVE_MAX_AGE_MINUTES } from "./live.mjs";
import { HISTORY_HOURS } from "./history.mjs";
import { showUnavailable } from "./unavailable.mjs";
import { keepInPlace } from "./scroll_anchor.mjs";
import { liveCountText } from "./vessel_counts.mjs";
import { motionText, ownFixIsOld, reportAge } from "./freshness.mjs";

function buildFrame(card, key, mmsi, live, { onHours, onClose, onCentre }) {
  clear(card);
  const name = el("strong");
  const close = nameControl(button("×", onClose, "close"), "close");
  card.appendChild(el("div", { className: "card-head" }, [
    name,
    el("span", { className: "spacer" }),
    live ? button(t("vessel.centre"), onCentre) : null,
    close,
  ]));
  const facts = el("dl", { className: "overview" });
  card.appendChild(facts);
  const select = el("select");
  for (const h of HISTORY_HOURS) select.appendChild(el("option", { text: t("hours." + h), attrs: { value: h } }));
  select.addEventListener("change", () => onHours(Number(select.value)));
  const trackText = el("span", { className: "muted" });
  card.appendChild(el("div", { className: "actions" }, [el("span", { text: t("vessel.track") }), select, trackText]));
  return { key, name, facts, select, trackText, close };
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

// The card's least distance from the column's top and bottom, in pixels.
const CARD_MARGIN = 12;

// The column headers that choose the order, by the order they choose.
const ORDER_HEADERS = { distance: "live-sort-distance", name: "live-sort-name" };

export function createVesselsPanel({ onSelect }) {
  let frame = null;
  let ownBox = null; // the own vessel's title and line, kept while it is known
  let order = DEFAULT_LIST_ORDER;
  let last = null; // the latest answer, drawn again when the order may change
  let held = false; // the pointer is on the rows
  let pressed = null; // { mmsi, row } of the row pressed, until the button is released
  let listed = "nearest"; // what the drawn rows are (see liveListModel)
  let pointed = null; // the row or the own vessel's box under the pointer
  let shownMmsi = null; // the vessel whose card is drawn, and whose row is marked
  let picked = null; // { mmsi, at }: the list's last pick and the element clicked, until its card is placed
  const column = byId("panel-vessels");
  const room = column.appendChild(el("div", { className: "anchor-room" }));
  const card = byId("selected-vessel");
  escapePresses(card, () => (frame ? frame.close : null));

  // The pointer has left what was kept in place: the column may close up.
  function letGo() {
    pointed = null;
    room.style.height = "";
  }

  // The own vessel's box keeps its elements from answer to answer; only
  // its texts change (the age every time), so a poll repaints that line
  // and not the panel around it. Speed and course of an old fix are marked
  // old, with its age, in the warning colour.
  function renderOwn(live, old) {
    const own = live.own;
    const box = byId("own-vessel");
    const known = Boolean(own);
    if (!ownBox || ownBox.known !== known) {
      ownBox = known
        ? {
          known, mmsi: null, title: el("strong", { className: "pick", onPress: () => pick(ownBox.mmsi, byId("own-vessel")) }),
          where: el("span", { className: "part" }), motion: el("span", { className: "part" }), when: el("span", { className: "part" }),
        }
        : { known, line: el("span", { className: "muted" }) };
      // The line breaks between its parts, never inside one.
      const dot = () => el("span", { text: " · " });
      if (known) ownBox.line = el("div", {}, [ownBox.where, dot(), ownBox.motion, dot(), ownBox.when]);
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
    setText(ownBox.where, position(own.lat, own.lon));
    setText(ownBox.motion, motionText(number(own.sog, 1) + " " + t("unit.kn") + " · " + degrees(own.cog), old));
    setText(ownBox.when, reportAge(live, own.positionAt));
    const className = old ? "part stale" : "part";
    if (ownBox.motion.className !== className) ownBox.motion.className = ownBox.when.className = className;
  }

  // A row's marks: dimmed while its vessel has left the answer (`gone`),
  // lit while its vessel is the chosen one.
  function markRow(tr, gone = tr.gone) {
    tr.gone = gone;
    const marks = [];
    if (gone) marks.push("gone");
    if (tr.mmsi === shownMmsi) marks.push("chosen");
    const className = marks.join(" ");
    if (tr.className !== className) tr.className = className;
  }

  function writeRow(tr, target, distance, live) {
    tr.mmsi = target.mmsi;
    setRow(tr, mmsiText(target.mmsi), [
      vesselName(target),
      number(distance, 1),
      number(target.sog, 1),
      number(target.cog, 0),
      reportAge(live, target.positionAt),
    ]);
  }

  // The rows stay from answer to answer and only their texts change: a
  // busy coast fills all 300 every two seconds.
  function drawRows(live) {
    const model = liveListModel(live, order);
    const rows = byId("live-rows");
    while (rows.children.length > model.rows.length) rows.removeChild(rows.children[rows.children.length - 1]);
    model.rows.forEach(({ target, distance }, i) => {
      let tr = rows.children[i];
      if (!tr) {
        tr = row(["", "", "", "", ""]);
        tr.addEventListener("mousedown", (event) => {
          if (event.button === 0) pressed = { mmsi: tr.mmsi, row: tr };
        });
        tr.addEventListener("mouseenter", () => {
          pointed = tr;
        });
        rows.appendChild(tr);
      }
      writeRow(tr, target, distance, live);
      markRow(tr, false);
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
  function refreshHeldRows(live) {
    const byMmsi = new Map();
    for (const target of live.targets) byMmsi.set(target.mmsi, target);
    for (const tr of byId("live-rows").children) {
      const target = byMmsi.get(tr.mmsi);
      markRow(tr, !target);
      if (target) writeRow(tr, target, distanceNm(live.own, target), live);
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
    if (last) drawRows(last);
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
    if (last) drawRows(last);
  });
  // A vessel chosen in the list: its card is placed beside `at`, the
  // element clicked, when it is drawn.
  function pick(mmsi, at) {
    picked = { mmsi, at };
    onSelect(mmsi);
  }

  // The release on the rows opens the pressed row's vessel, its card level
  // with the row under the pointer; a release anywhere else (a drag away)
  // opens nothing. The rows' listener runs before the document's, which
  // only forgets the press.
  rows.addEventListener("mouseup", (event) => {
    if (event.button !== 0 || pressed === null) return;
    const { mmsi, row: pressedRow } = pressed;
    pressed = null;
    pick(mmsi, pointed || pressedRow);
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

  // Puts the card's top at `top` (a screen position), or as near as keeps
  // the card whole inside the column's height. A column on a tab not shown
  // has no height: the card keeps its place for when the tab comes back.
  function placeCard(top) {
    const area = column.getBoundingClientRect();
    if (!(area.height > 0)) return;
    const lowest = area.top + area.height - card.getBoundingClientRect().height - CARD_MARGIN;
    const text = Math.round(Math.max(area.top + CARD_MARGIN, Math.min(top, lowest))) + "px";
    if (card.style.top !== text) card.style.top = text;
  }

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
    // The facts keep their elements from answer to answer, as the rows do:
    // the card is drawn again at every answer.
    const facts = [];
    const add = (...entry) => facts.push(entry);
    const old = ownFixIsOld(last, vessel);
    const motion = (text) => [motionText(text, old), old ? "stale" : ""];
    if (mmsi !== OWN_GPS_MMSI) add("MMSI", mmsi);
    if (vessel) {
      add(t("vessel.class"), shipClassText(vessel.shipClass));
      add(t("vessel.position"), position(vessel.lat, vessel.lon));
      add(t("vessel.sogCog"), ...motion(number(vessel.sog, 1) + " " + t("unit.kn") + " · " + degrees(vessel.cog)));
      add(t("vessel.heading"), ...motion(degrees(vessel.heading)));
      add(t("vessel.status"), navStatusText(vessel.navStatus));
      add(t("vessel.seen"), clock(vessel.positionAt));
    } else {
      add(t("vessel.position"), t("vessel.notLive"));
    }
    writeTerms(frame.facts, facts);
    card.hidden = false;
  }

  return {
    // The own vessel's line and the count above the rows may take another
    // line with a new answer; the row under the pointer stays put all the same.
    showLive(live) {
      last = live;
      keepInPlace(column, pointed, room, () => {
        renderOwn(live, ownFixIsOld(live, live.own));
        if (held && byId("live-rows").children.length) refreshHeldRows(live);
        else drawRows(live);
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
    // A vessel picked in the list gets its card level with what was
    // clicked, one chosen elsewhere beside the column's top; a card drawn
    // again stays where it is.
    showSelected(mmsi, vessel, options) {
      drawSelected(card, mmsi, vessel, options);
      const at = picked && picked.mmsi === mmsi ? picked.at : null;
      picked = null;
      if (at) placeCard(at.getBoundingClientRect().top);
      else if (mmsi !== null && mmsi !== shownMmsi) placeCard(column.getBoundingClientRect().top);
      else if (mmsi !== null) placeCard(parseFloat(card.style.top) || 0);
      if (mmsi === shownMmsi) return;
      shownMmsi = mmsi;
      for (const tr of byId("live-rows").children) markRow(tr);
    },
    // The card's box on the screen, or null while it is not shown (a closed
    // card, or one on a tab not shown, has no size): the map keeps the
    // chosen vessel out from under it.
    cardBox() {
      const box = card.getBoundingClientRect();
      return box.width > 0 && box.height > 0 ? box : null;
    },
  };
}
