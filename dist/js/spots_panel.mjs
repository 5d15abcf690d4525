// The fishing-spot book: the list (spots_list), the form that creates a
// spot at a clicked position or at the own vessel's position
// (own_vessel_position), changes one (spots_update) or deletes it
// (spots_delete). The spots are drawn on the map too.
//
// What was typed in the form is not lost by another press: a new spot
// being typed keeps its name, note and the rest when another place is
// picked for it (the press asked for that place, nothing else), and a form
// with typing not saved is given up for another spot only after a question.
// Nor by the assistant: a spot it deletes while open here leaves the form,
// or, with typing not saved, stays as a new spot to be stored again.
import { byId, clear, el, button, showMessage } from "./dom.mjs";
import { escapePresses } from "./keys.mjs";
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
    showForm();
  }

  function showTitle() {
    byId("spot-form-title").textContent = editing.id === null ? t("spot.new") : t("spot.edit", { name: editing.name });
  }

  function showForm() {
    showTitle();
    byId("spot-delete").hidden = editing.id === null;
    form.hidden = false;
    form.elements.name.focus();
  }

  // Whether the open form holds typing not saved: a field that is no longer
  // what the form was opened with.
  function typedUnsaved() {
    return !form.hidden && FIELDS.some((name) => String(form.elements[name].value) !== String(editing[name]));
  }

  // Whether the skipper gives up the typing not saved.
  async function discardTyped() {
    const { id, name } = editing;
    const question = id === null ? () => t("spot.discardNew") : () => t("spot.discardEdit", { name });
    return Boolean(await confirm(question, { yesKey: "spot.discard", danger: true }));
  }

  // A new spot at a place. A new spot already open takes the place and
  // keeps what was typed in its other fields; its position is the one the
  // press gave, and so is where the position came from.
  async function newSpotAt(lat, lon, source) {
    const values = spotFormAt(lat, lon, source);
    if (!form.hidden && editing.id === null) {
      editing = values;
      form.elements.lat.value = values.lat;
      form.elements.lon.value = values.lon;
      showForm();
      return;
    }
    if (typedUnsaved() && !(await discardTyped())) return;
    openForm(values);
  }

  // A stored spot to change.
  async function editSpot(spot) {
    if (typedUnsaved() && !(await discardTyped())) return;
    openForm(spotToForm(spot));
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
          button(t("spot.editButton"), () => editSpot(spot)),
        ]),
        el("div", { className: "muted", text: position(spot.lat, spot.lon) + " · " + dateTime(spot.updatedAt) }),
        summary ? el("div", { text: summary }) : null,
        spot.note ? el("div", { className: "note", text: spot.note }) : null,
      ]));
    }
  }

  // The spot open in the form was deleted elsewhere (by the assistant):
  // the form no longer shows it as stored. Typing not saved stays, as a new
  // spot that Save stores again; a form without any is closed.
  function followDeleted() {
    if (form.hidden || editing.id === null || !spots || spots.some((spot) => spot.id === editing.id)) return;
    const { name } = editing;
    if (typedUnsaved()) {
      editing = { ...editing, id: null };
      showTitle();
      byId("spot-delete").hidden = true;
      message(() => t("spot.goneKeptAsNew", { name }), false);
    } else {
      closeForm();
      message(() => t("spot.alreadyGone"), false);
    }
  }

  async function load() {
    spots = await loadList(invoke, "spots_list", {}, "spots-unavailable");
    followDeleted();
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
  escapePresses(form, () => byId("spot-cancel"));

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
      await newSpotAt(own.lat, own.lon, "own_vessel");
    } catch (error) {
      message(errorText(error), true);
    }
  });

  return {
    load,
    // A new spot at a position picked on the map.
    newAt(lat, lon) {
      message("", false);
      return newSpotAt(lat, lon, "manual");
    },
    edit: editSpot,
    rerender() {
      render();
      if (!form.hidden) showTitle();
    },
  };
}
