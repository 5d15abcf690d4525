// The account's saved fishing zones, read and changed through sondrel_api
// (zone_requests.mjs): the list, drawn on the map; a new zone drawn by
// clicking its corners on the map (while this panel is open) and saved with
// a name; a zone archived.
// Nobody signed in is a calm note, not an error; a failure is shown in
// words, in the language of the moment.
import { byId, clear, el, button, showMessage, showDone } from "./dom.mjs";
import { escapePresses } from "./keys.mjs";
import { t } from "./i18n.mjs";
import { errorText } from "./bridge.mjs";
import { showUnavailable } from "./unavailable.mjs";
import { zoneCorners, zoneRing } from "./account.mjs";
import {
  MAX_ZONE_POINTS, invalidZoneIdText, readZoneList, zoneArchiveArgs, zoneChangeFailure, zoneCreateArgs, zonesListArgs,
} from "./zone_requests.mjs";

export function createZonesPanel(invoke, { language, onZones, onDraft, onFocus, confirm }) {
  const panel = byId("panel-zones");
  const drawForm = byId("zone-form");
  let zones = null;
  let signedIn = false;
  let listFailure = null; // () => the text of the list's failure
  let draft = null; // [lat, lon] points while drawing
  drawForm.hidden = true;
  // Nobody signed in is a calm note, neither a success nor a failure.
  byId("zones-signed-out").classList.toggle("note", true);

  const message = (text, isError) => showMessage(byId("zones-message"), text, isError);
  const zoneName = (zone) => (zone && typeof zone.name === "string" && zone.name.trim() ? zone.name : t("zones.unnamed"));

  function renderDraft() {
    drawForm.hidden = draft === null;
    byId("zone-draw").hidden = draft !== null || !signedIn;
    if (draft) byId("zone-draw-hint").textContent = t("zones.drawHint", { n: draft.length });
    onDraft(draft || []);
  }

  function render() {
    showUnavailable("zones-unavailable", listFailure && listFailure());
    const list = clear(byId("zone-list"));
    showMessage(byId("zones-signed-out"), signedIn || zones === null ? "" : t("zones.signIn"), false);
    renderDraft();
    if (!zones || !signedIn) return;
    if (!zones.length) list.appendChild(el("li", { text: t("zones.none"), className: "muted" }));
    for (const zone of zones) {
      const ring = zoneRing(zone);
      list.appendChild(el("li", { className: "entry" }, [
        el("div", { className: "entry-head" }, [
          el("strong", { text: zoneName(zone) }),
          el("span", { className: "spacer" }),
          ring.length ? button(t("zones.show"), () => onFocus(ring)) : null,
          typeof zone.id === "string" || typeof zone.id === "number"
            ? button(t("zones.archive"), () => archive(zone), "danger")
            : null,
        ]),
        ring.length ? el("div", { className: "muted", text: t("zones.points", { n: zoneCorners(ring) }) }) : null,
      ]));
    }
  }

  // Only the answer to the latest reading counts: the list asked for before
  // a sign-out may come after the one asked for since.
  let readings = 0;

  async function load() {
    const reading = ++readings;
    let signedOut = false;
    try {
      const answer = await invoke("sondrel_api", zonesListArgs(language()));
      if (reading !== readings) return;
      const read = readZoneList(answer, language());
      signedIn = read.signedIn === true;
      signedOut = read.signedIn === false;
      zones = "failure" in read ? null : read.zones || [];
      listFailure = "failure" in read ? () => readZoneList(answer, language()).failure : null;
    } catch (error) {
      if (reading !== readings) return;
      const reason = errorText(error);
      zones = null;
      listFailure = () => reason;
    }
    // The drawing belongs to whoever drew it: it goes with a sign-out, but
    // not with a list that could not be read (the network is often down at
    // sea, and the list is read again at every change of language).
    if (signedOut) draft = null;
    render();
    onZones(signedIn && zones ? zones.map((zone) => ({ name: zoneName(zone), ring: zoneRing(zone) })) : []);
  }

  // A change sent through sondrel_api: its answer when the service took it,
  // else false once the failure is shown.
  async function change(args) {
    let answer;
    try {
      answer = await invoke("sondrel_api", args);
    } catch (error) {
      message(errorText(error), true);
      return false;
    }
    if (zoneChangeFailure(answer, language()) === null) return answer;
    message(() => zoneChangeFailure(answer, language()), true);
    return false;
  }

  async function archive(zone) {
    if (!(await confirm(() => t("zones.archiveQuestion", { name: zoneName(zone) }), { yesKey: "zones.archive", danger: true }))) return;
    const args = zoneArchiveArgs(zone.id, language());
    if (!args) {
      message(() => invalidZoneIdText(language()), true);
      return;
    }
    if (!(await change(args))) return;
    showDone(byId("zones-message"), () => t("zones.archived"));
    await load();
  }

  byId("zone-draw").addEventListener("click", () => {
    draft = [];
    drawForm.elements.name.value = "";
    message("", false);
    renderDraft();
  });

  byId("zone-undo").addEventListener("click", () => {
    if (draft && draft.length) draft.pop();
    renderDraft();
  });

  byId("zone-cancel").addEventListener("click", () => {
    draft = null;
    message("", false);
    renderDraft();
  });
  escapePresses(drawForm, () => byId("zone-cancel"));

  drawForm.addEventListener("submit", async (event) => {
    event.preventDefault();
    const name = drawForm.elements.name.value;
    const built = zoneCreateArgs(name, draft || [], language());
    if (built.problem) {
      message(() => t(built.problem, { n: MAX_ZONE_POINTS - 1 }), true);
      return;
    }
    const answer = await change(built.args);
    if (!answer) return;
    draft = null;
    const created = answer.json && typeof answer.json === "object" ? answer.json.result : null;
    const saved = created && typeof created === "object" ? created : built.args.body;
    showDone(byId("zones-message"), () => t("zones.saved", { name: zoneName(saved) }));
    await load();
  });

  return {
    load,
    // True while a new zone is being drawn, shown or not.
    drawing: () => draft !== null,
    // True while map clicks place its corners: only while this panel is
    // open. A drawing left open behind another panel is kept as it is, and
    // a click there means what it means on that panel.
    placing: () => draft !== null && !panel.hidden,
    addPoint(lat, lon) {
      if (draft === null) return;
      draft.push([lat, lon]);
      renderDraft();
    },
    // The zones a question can carry: the saved ones with a ring, and the
    // one being drawn once it has three corners.
    attachable() {
      const found = [];
      if (signedIn && zones) {
        zones.forEach((zone, index) => {
          const ring = zoneRing(zone);
          if (zoneCorners(ring) >= 3) found.push({
            key: "saved:" + (zone.id ?? "#" + index),
            id: zone.id,
            name: typeof zone.name === "string" ? zone.name.trim() : "",
            label: zoneName(zone),
            ring,
            drawn: false,
          });
        });
      }
      if (draft && draft.length >= 3) found.push({ key: "draft", name: drawForm.elements.name.value.trim(), ring: draft.slice(), drawn: true });
      return found;
    },
    rerender: render,
  };
}
