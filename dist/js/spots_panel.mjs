// The fishing-spot book: the list (spots_list), the form that creates a
// spot at a clicked position or at the own vessel's position
// (own_vessel_position), changes one (spots_update) or deletes it
// (spots_delete). The spots are drawn on the map too.
import { byId, clear, el, button, showMessage } from "./dom.mjs";
import { t } from "./i18n.mjs";
import { dateTime, position } from "./format.mjs";
import { errorText } from "./bridge.mjs";
import { loadList } from "./unavailable.mjs";
import { spotFormAt, spotToForm, spotSaveCall, spotSummary, emptySpotForm } from "./spots.mjs";

const FIELDS = ["name", "lat", "lon", "note", "species", "depthM", "rating"];

export function createSpotsPanel(invoke, { onSpots, onFocus, confirm }) {
  const form = byId("spot-form");
  let editing = emptySpotForm();
  let spots = null;

  function message(text, isError) {
    showMessage(byId("spots-message"), text, isError);
  }

  function openForm(values) {
    editing = values;
    for (const name of FIELDS) form.elements[name].value = values[name];
    byId("spot-form-title").textContent = values.id === null ? t("spot.new") : t("spot.edit", { name: values.name });
    byId("spot-delete").hidden = values.id === null;
    form.hidden = false;
    form.elements.name.focus();
  }

  function closeForm() {
    form.hidden = true;
    editing = emptySpotForm();
  }

  function render() {
    const list = clear(byId("spot-list"));
    if (!spots) return;
    if (!spots.length) list.appendChild(el("li", { text: t("spots.none"), className: "muted" }));
    for (const spot of spots) {
      const summary = spotSummary(spot);
      list.appendChild(el("li", { className: "entry" }, [
        el("div", { className: "entry-head" }, [
          el("strong", { text: spot.name }),
          el("span", { className: "spacer" }),
          button(t("spot.show"), () => onFocus(spot.lat, spot.lon)),
          button(t("spot.editButton"), () => openForm(spotToForm(spot))),
        ]),
        el("div", { className: "muted", text: position(spot.lat, spot.lon) + " · " + dateTime(spot.updatedAt) }),
        summary ? el("div", { text: summary }) : null,
        spot.note ? el("div", { className: "note", text: spot.note }) : null,
      ]));
    }
  }

  async function load() {
    spots = await loadList(invoke, "spots_list", {}, "spots-unavailable");
    render();
    onSpots(spots || []);
  }

  form.addEventListener("submit", async (event) => {
    event.preventDefault();
    const values = { ...editing };
    for (const name of FIELDS) values[name] = form.elements[name].value;
    const call = spotSaveCall(values);
    if (call.error) {
      message(() => spotSaveCall(values).error, true);
      return;
    }
    try {
      const saved = await invoke(call.command, call.args);
      closeForm();
      const name = saved && saved.name ? saved.name : values.name;
      message(() => t("spot.saved", { name }), false);
      await load();
    } catch (error) {
      message(errorText(error), true);
    }
  });

  byId("spot-cancel").addEventListener("click", () => {
    closeForm();
    message("", false);
  });

  byId("spot-delete").addEventListener("click", async () => {
    if (editing.id === null) return;
    const { id, name } = editing;
    if (!(await confirm(() => t("spot.deleteQuestion", { name }), { yesKey: "dialog.delete", danger: true }))) return;
    try {
      const deleted = await invoke("spots_delete", { id });
      closeForm();
      message(() => t(deleted ? "spot.deleted" : "spot.alreadyGone"), false);
      await load();
    } catch (error) {
      message(errorText(error), true);
    }
  });

  byId("spot-at-own").addEventListener("click", async () => {
    try {
      const own = await invoke("own_vessel_position");
      if (!own) {
        message(() => t("spot.noOwnPosition"), true);
        return;
      }
      message("", false);
      openForm(spotFormAt(own.lat, own.lon, "own_vessel"));
    } catch (error) {
      message(errorText(error), true);
    }
  });

  return {
    load,
    // A new spot at a position picked on the map.
    newAt(lat, lon) {
      message("", false);
      openForm(spotFormAt(lat, lon, "manual"));
    },
    edit(spot) {
      openForm(spotToForm(spot));
    },
    rerender() {
      render();
      if (!form.hidden) {
        byId("spot-form-title").textContent = editing.id === null ? t("spot.new") : t("spot.edit", { name: editing.name });
      }
    },
  };
}
