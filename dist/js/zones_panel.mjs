// The account's saved fishing zones: the list (sondrel_zones_list), drawn
// on the map; a new zone drawn by clicking its corners on the map and saved
// with a name (sondrel_zone_create); a zone archived (sondrel_zone_archive).
// Nobody signed in is a calm note, not an error; every error is shown as
// the program words it.
import { byId, clear, el, button, showMessage } from "./dom.mjs";
import { t } from "./i18n.mjs";
import { errorText } from "./bridge.mjs";
import { showUnavailable } from "./unavailable.mjs";
import { zoneCreateArgs, zoneRing } from "./account.mjs";

export function createZonesPanel(invoke, { language, onZones, onDraft, onFocus, confirm }) {
  const drawForm = byId("zone-form");
  let zones = null;
  let signedIn = false;
  let draft = null; // [lat, lon] points while drawing
  drawForm.hidden = true;

  const message = (text, isError) => showMessage(byId("zones-message"), text, isError);
  const zoneName = (zone) => (zone && typeof zone.name === "string" && zone.name.trim() ? zone.name : t("zones.unnamed"));

  function renderDraft() {
    drawForm.hidden = draft === null;
    byId("zone-draw").hidden = draft !== null || !signedIn;
    if (draft) byId("zone-draw-hint").textContent = t("zones.drawHint", { n: draft.length });
    onDraft(draft || []);
  }

  function render() {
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
        ring.length ? el("div", { className: "muted", text: t("zones.points", { n: ring.length }) }) : null,
      ]));
    }
  }

  async function load() {
    try {
      const answer = await invoke("sondrel_zones_list", { language: language() });
      signedIn = Boolean(answer && answer.signedIn);
      zones = answer && Array.isArray(answer.zones) ? answer.zones : [];
      showUnavailable("zones-unavailable", null);
    } catch (error) {
      zones = null;
      showUnavailable("zones-unavailable", errorText(error));
    }
    if (!signedIn) draft = null;
    render();
    onZones(signedIn && zones ? zones.map((zone) => ({ name: zoneName(zone), ring: zoneRing(zone) })) : []);
  }

  async function archive(zone) {
    if (!confirm(t("zones.archiveQuestion", { name: zoneName(zone) }))) return;
    try {
      await invoke("sondrel_zone_archive", { id: String(zone.id), language: language() });
      message(t("zones.archived"), false);
    } catch (error) {
      message(errorText(error), true);
      return;
    }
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

  drawForm.addEventListener("submit", async (event) => {
    event.preventDefault();
    const name = drawForm.elements.name.value;
    const args = zoneCreateArgs(name, draft || [], language());
    if (!args) {
      message(t("zones.needThree"), true);
      return;
    }
    try {
      const created = await invoke("sondrel_zone_create", args);
      draft = null;
      message(t("zones.saved", { name: zoneName(created && typeof created === "object" ? created : { name }) }), false);
    } catch (error) {
      message(errorText(error), true);
      return;
    }
    await load();
  });

  return {
    load,
    // True while map clicks place the corners of a new zone.
    drawing: () => draft !== null,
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
          if (ring.length >= 3) found.push({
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
