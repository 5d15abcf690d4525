// The history drawer: the vessels with track samples in a time window
// (list_vessels), a click shows one's track on the map, and the whole
// history can be cleared (clear_history, after a question).
//
// The list is a reading of the store at one moment, while reports keep
// adding samples. Reading the whole window again and again would cost the
// store a scan of every sample of every vessel (millions on a busy coast),
// so the list is read when the drawer is shown or "Xem" is pressed, and
// says when it was read.
import { byId, clear, el, row, setText, showMessage } from "./dom.mjs";
import { t } from "./i18n.mjs";
import { clock, dayTime, vesselName, namesOwnVessel, mmsiText } from "./format.mjs";
import { errorText } from "./bridge.mjs";
import { HISTORY_HOURS, DEFAULT_HISTORY_HOURS, listVesselsArgs } from "./history.mjs";

// A vessel's name in the list, the own vessel marked as such unless its
// name says so already.
function ownMark(summary) {
  const name = vesselName(summary);
  return summary.isOwn && !namesOwnVessel(name) ? name + " · " + t("own.short") : name;
}

export function createHistoryPanel(invoke, { onShowTrack, onCleared, confirm }) {
  const select = byId("history-hours");
  let summaries = null;
  let readAt = null; // the time of the list's reading, as a time text

  function fillHours() {
    const chosen = Number(select.value) || DEFAULT_HISTORY_HOURS;
    clear(select);
    for (const h of HISTORY_HOURS) {
      const option = el("option", { text: t("hours." + h), attrs: { value: h } });
      if (h === chosen) option.selected = true;
      select.appendChild(option);
    }
  }

  function render() {
    setText(byId("history-read"), readAt ? t("history.readAt", { time: clock(readAt) }) : "");
    const rows = clear(byId("history-rows"));
    if (!summaries) return;
    if (!summaries.length) {
      const td = el("td", { text: t("history.none"), className: "muted", attrs: { colspan: 4 } });
      rows.appendChild(el("tr", {}, [td]));
      return;
    }
    for (const s of summaries) {
      // The window spans a week at most: its times need no year.
      const tr = row([ownMark(s), s.sampleCount, dayTime(s.firstAt), dayTime(s.lastAt)],
        { onClick: () => onShowTrack(s.mmsi, Number(select.value)) });
      tr.title = mmsiText(s.mmsi);
      rows.appendChild(tr);
    }
  }

  async function load() {
    const message = byId("history-message");
    showMessage(message, () => t("working"), false);
    try {
      const args = listVesselsArgs(Number(select.value), Date.now());
      const answer = await invoke("list_vessels", args);
      summaries = Array.isArray(answer) ? answer : [];
      readAt = args.to;
      showMessage(message, "", false);
    } catch (error) {
      summaries = null;
      readAt = null;
      showMessage(message, errorText(error), true);
    }
    render();
  }

  byId("history-load").addEventListener("click", load);
  select.addEventListener("change", load);
  byId("history-clear").addEventListener("click", async () => {
    if (!(await confirm(() => t("history.clearQuestion"), { yesKey: "history.clear", danger: true }))) return;
    const message = byId("history-message");
    try {
      await invoke("clear_history");
      onCleared();
      await load();
      showMessage(message, () => t("history.cleared"), false);
    } catch (error) {
      showMessage(message, errorText(error), true);
    }
  });

  fillHours();
  return {
    load,
    rerender() {
      fillHours();
      render();
    },
  };
}
