// The vessel list beside the map: the own vessel, the vessels seen in the
// last 30 minutes (a click selects one), and the card of the selected
// vessel with its track's time window. While ais_live is not answered the
// list gives way to a calm note with the program's reason.
import { byId, clear, el, row, button } from "./dom.mjs";
import { t } from "./i18n.mjs";
import { age, clock, number, position, vesselName, shipClassText, navStatusText } from "./format.mjs";
import { liveListModel, LIVE_MAX_AGE_MINUTES } from "./live.mjs";
import { HISTORY_HOURS } from "./history.mjs";

export function createVesselsPanel({ onSelect }) {
  function nowOf(live) {
    return Date.parse(live.at) || Date.now();
  }

  function renderOwn(own, now) {
    const box = clear(byId("own-vessel"));
    if (!own) {
      box.appendChild(el("span", { text: t("own.none"), className: "muted" }));
      return;
    }
    box.appendChild(el("strong", {
      text: t("own.title", { name: vesselName(own) }), className: "pick", onPress: () => onSelect(own.mmsi),
    }));
    box.appendChild(el("div", {
      text: position(own.lat, own.lon) + " · " + number(own.sog, 1) + " " + t("unit.kn") + " · " + number(own.cog, 0) + "° · " +
        age(own.positionAt, now),
    }));
  }

  return {
    showLive(live) {
      const now = nowOf(live);
      renderOwn(live.own, now);
      const model = liveListModel(live);
      const rows = clear(byId("live-rows"));
      for (const target of model.rows) {
        const tr = row([
          vesselName(target),
          number(target.sog, 1),
          number(target.heading ?? target.cog, 0),
          age(target.positionAt, now),
        ], { onPress: () => onSelect(target.mmsi) });
        tr.title = "MMSI " + target.mmsi;
        rows.appendChild(tr);
      }
      let count = t("live.count", { n: model.total, minutes: LIVE_MAX_AGE_MINUTES });
      if (model.hidden > 0) count += " " + t("live.countShown", { n: model.rows.length });
      byId("live-count").textContent = count;
      byId("live-unavailable").hidden = true;
      byId("live-content").hidden = false;
    },
    showUnavailable(reason) {
      byId("live-content").hidden = true;
      const note = byId("live-unavailable");
      note.querySelector(".reason").textContent = reason;
      note.hidden = false;
    },
    // The card of the selected vessel; `vessel` is null when it is not live.
    showSelected(mmsi, vessel, { hours, trackText, onHours, onClose, onCentre }) {
      const card = clear(byId("selected-vessel"));
      if (mmsi === null) {
        card.hidden = true;
        return;
      }
      const name = vessel ? vesselName(vessel) : "MMSI " + mmsi;
      card.appendChild(el("div", { className: "card-head" }, [
        el("strong", { text: name }),
        el("span", { className: "spacer" }),
        vessel ? button(t("vessel.centre"), onCentre) : null,
        button("×", onClose, "close"),
      ]));
      const facts = el("dl", { className: "overview" });
      const add = (term, value) => {
        facts.appendChild(el("dt", { text: term }));
        facts.appendChild(el("dd", { text: value }));
      };
      add("MMSI", mmsi);
      if (vessel) {
        add(t("vessel.class"), shipClassText(vessel.shipClass));
        add(t("vessel.position"), position(vessel.lat, vessel.lon));
        add(t("vessel.sogCog"), number(vessel.sog, 1) + " " + t("unit.kn") + " · " + number(vessel.cog, 0) + "°");
        add(t("vessel.heading"), number(vessel.heading, 0) + "°");
        add(t("vessel.status"), navStatusText(vessel.navStatus));
        add(t("vessel.seen"), clock(vessel.positionAt));
      } else {
        add(t("vessel.position"), t("vessel.notLive"));
      }
      card.appendChild(facts);
      const select = el("select");
      for (const h of HISTORY_HOURS) {
        const option = el("option", { text: t("hours." + h), attrs: { value: h } });
        if (h === hours) option.selected = true;
        select.appendChild(option);
      }
      select.addEventListener("change", () => onHours(Number(select.value)));
      card.appendChild(el("div", { className: "actions" }, [
        el("span", { text: t("vessel.track") }), select,
        el("span", { text: trackText, className: "muted" }),
      ]));
      card.hidden = false;
    },
  };
}
