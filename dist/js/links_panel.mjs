// The AIS panel's links: the status of every link (polled), the scan and
// restart buttons, and the form of the links configuration. Every answer of
// a button is shown: the new status, or the program's error text as it is.
// Edits of the configuration stay until they are saved or discarded: while
// they differ from what the program keeps, the section says "unsaved" (also
// when folded), its reload button discards them by name, and neither
// unfolding the section nor a change of language reads the saved
// configuration over them.
import { byId, clear, el, button, placeChildren, setText, showMessage, showDone, dropDone, writeTerms } from "./dom.mjs";
import { nameControl, setLiveText, t } from "./i18n.mjs";
import { clock } from "./format.mjs";
import { errorText } from "./bridge.mjs";
import { showUnavailable } from "./unavailable.mjs";
import { linkModel, serialPortModel, linksSummary, createStatusRecords } from "./links_status.mjs";
import {
  configToForm, formToSetConfigArgs, emptySourceRow, hasUnsavedEdits, sourceFields, SOURCE_KINDS,
} from "./links_config.mjs";

// `onStatus(status)` hears each status shown, and null when the status
// cannot be read.
export function createLinksPanel(invoke, { onStatus = () => {} } = {}) {
  const keep = createStatusRecords();
  let lastStatus = null; // the status shown, the same object from answer to answer

  // The overview keeps its elements from poll to poll, as the links do below.
  function renderOverview(status) {
    writeTerms(byId("links-overview"), [
      [t("links.autoConnect"), status.autoConnect ? t("on") : t("off")],
      [t("links.scanning"), status.scanning ? t("yes") : t("no")],
      [t("links.lastScan"), status.lastScanAt ? clock(status.lastScanAt) : t("never")],
      [t("links.rate"), status.sentencesPerMin],
      [t("links.recordsLive"), status.targetsLive],
    ]);
  }

  // Each link keeps its element between polls, so that a button pressed
  // while an answer arrives is still the button released.
  const linkNodes = new Map(); // id -> { node, parts }

  function linkNode(id) {
    let entry = linkNodes.get(id);
    if (entry) return entry;
    const parts = {
      title: el("strong"),
      state: el("span"),
      restart: button("", () => restart(id)),
      where: el("div", { className: "muted" }),
      counts: el("div", { className: "muted" }),
      error: el("div", { className: "link-error" }),
    };
    const node = el("div", { className: "link" }, [
      el("div", { className: "link-head" }, [parts.title, parts.state, el("span", { className: "spacer" }), parts.restart]),
      parts.where, parts.counts, parts.error,
    ]);
    entry = { node, parts };
    linkNodes.set(id, entry);
    return entry;
  }

  function renderLink(link) {
    const m = linkModel(link);
    const { node, parts } = linkNode(m.id);
    // A long label ends in an ellipsis on its line; the whole is its tooltip.
    // Each text is written only when it changed, as the overview's.
    setText(parts.title, m.title);
    if (parts.title.title !== m.title) parts.title.title = m.title;
    setText(parts.state, m.state);
    if (parts.state.className !== m.stateClass) parts.state.className = m.stateClass;
    setText(parts.restart, t("link.restart"));
    // The rate stands with the address, so that the head line leaves the
    // label its room beside the state and the restart button.
    setText(parts.where, [m.endpoint, m.origin, t("link.rate", { n: m.ratePerMin }), ...m.notes].join(" · "));
    setText(parts.counts, t("link.counts", {
      sentences: m.sentences, ais: m.aisMessages, gps: m.gpsFixes, bad: m.badChecksum,
    }) + (m.lastMessageAt ? " · " + t("link.last", { at: clock(m.lastMessageAt) }) : ""));
    setText(parts.error, m.error || "");
    parts.error.hidden = !m.error;
    return node;
  }

  // The note that there are no links stands in the list as a link would,
  // one element kept from poll to poll like theirs.
  const noLinks = el("p", { className: "muted" });

  function renderLinks(links) {
    const list = byId("link-list");
    const ids = new Set(links.map((link) => link.id));
    for (const id of [...linkNodes.keys()]) if (!ids.has(id)) linkNodes.delete(id);
    const nodes = links.map(renderLink);
    if (!nodes.length) {
      setText(noLinks, t("links.none"));
      nodes.push(noLinks);
    }
    placeChildren(list, nodes);
  }

  let portsShown = null;

  function renderPorts(ports) {
    const models = ports.map(serialPortModel);
    // The lines as drawn, in the language of the moment.
    const key = JSON.stringify(models) + t("ports.none") + t("ports.retry");
    if (key === portsShown) return; // unchanged: keep the buttons under the pointer
    portsShown = key;
    const list = clear(byId("serial-ports"));
    if (!ports.length) {
      list.appendChild(el("li", { text: t("ports.none"), className: "muted" }));
      return;
    }
    for (const m of models) {
      list.appendChild(el("li", {}, [
        el("code", { text: m.path }), el("span", { text: " " + m.detail, className: "muted" }),
        m.retryId ? button(t("ports.retry"), () => restart(m.retryId)) : null,
      ]));
    }
  }

  function showStatus(status) {
    lastStatus = status;
    renderOverview(status);
    renderLinks(status.links);
    renderPorts(status.serialPorts);
    byId("links-summary").textContent = linksSummary(status);
    showUnavailable("links-unavailable", null);
    byId("links-content").hidden = false;
    onStatus(status);
  }

  function showStatusUnavailable(reason) {
    byId("links-content").hidden = true;
    showUnavailable("links-unavailable", reason);
    onStatus(null);
  }

  // A button's command: the status it answers is shown at once, and
  // `doneText` makes the page's line that says so.
  async function act(command, args, doneText) {
    const message = byId("links-message");
    showMessage(message, () => t("working"), false);
    try {
      showStatus(keep(await invoke(command, args)));
      showDone(message, doneText);
    } catch (error) {
      showMessage(message, errorText(error), true);
    }
  }

  function restart(id) {
    return act("ais_links_restart", { id }, () => t("links.restarted", { id }));
  }

  byId("links-scan").addEventListener("click", () => act("ais_links_scan", {}, () => t("links.scanned")));

  // ---- configuration form ----------------------------------------------

  const form = byId("config-form");
  const reload = byId("config-reload");
  let rows = [];
  let saved = null; // the form as filled from the program's configuration
  let unsaved = false;

  function showEdits() {
    unsaved = hasUnsavedEdits(saved, readForm());
    byId("config-unsaved").hidden = !unsaved;
    byId("config-unsaved-note").hidden = !unsaved;
    setLiveText(reload, () => t(unsaved ? "config.discard" : "config.reload"));
    // "Saved" no longer holds once the form is changed again.
    if (unsaved) dropDone(byId("config-message"));
  }

  // A field with its name above it: the whole name, however narrow the
  // field, where a placeholder would be cut.
  function labelled(key, input, className) {
    return el("label", { className: "field " + (className || "") }, [el("span", { text: t(key) }), input]);
  }

  function sourceRowNode(row, index) {
    const kind = el("select", { attrs: { "aria-label": t("config.kind"), title: t("config.kind") } });
    for (const k of SOURCE_KINDS) {
      const option = el("option", { text: t("config.kind." + k), attrs: { value: k } });
      if (k === row.kind) option.selected = true;
      kind.appendChild(option);
    }
    // A changed endpoint gets a fresh id from the program.
    kind.addEventListener("change", () => {
      row.kind = kind.value;
      row.id = "";
      renderSources();
      showEdits();
    });
    const enabled = el("input", { attrs: { type: "checkbox", title: t("config.enabled"), "aria-label": t("config.enabled") } });
    enabled.checked = row.enabled;
    enabled.addEventListener("change", () => {
      row.enabled = enabled.checked;
      showEdits();
    });

    const field = (name, className) => {
      const input = el("input", { attrs: { type: "text", name: "source-" + name } });
      input.value = row[name];
      input.addEventListener("input", () => {
        row[name] = input.value;
        if (name !== "label" && name !== "baud") row.id = "";
        showEdits();
      });
      return labelled("config.field." + name, input, className);
    };
    const remove = nameControl(button("×", () => {
      rows.splice(index, 1);
      renderSources();
      showEdits();
    }, "close"), "config.removeSource");
    // What the source is on the first line, where it is on the second.
    return el("div", { className: "source" }, [
      el("div", { className: "source-line" }, [enabled, kind, field("label", "grow"), remove]),
      el("div", { className: "source-line" }, sourceFields(row.kind).map((name) => field(name, "grow"))),
    ]);
  }

  function renderSources() {
    const box = clear(byId("config-sources"));
    rows.forEach((row, index) => box.appendChild(sourceRowNode(row, index)));
    if (!rows.length) box.appendChild(el("p", { text: t("config.noSources"), className: "muted" }));
  }

  function fillForm(config) {
    const values = configToForm(config);
    for (const name of ["autoConnect", "autoUdp", "autoSerial", "autoNetwork"]) form.elements[name].checked = values[name];
    for (const name of ["udpPorts", "serialBauds", "tcpPorts", "extraHosts"]) form.elements[name].value = values[name];
    rows = values.sources;
    renderSources();
    saved = configToForm(config);
    showEdits();
  }

  function readForm() {
    const values = { sources: rows.map((row) => ({ ...row })) };
    for (const name of ["autoConnect", "autoUdp", "autoSerial", "autoNetwork"]) values[name] = form.elements[name].checked;
    for (const name of ["udpPorts", "serialBauds", "tcpPorts", "extraHosts"]) values[name] = form.elements[name].value;
    return values;
  }

  async function loadConfig() {
    try {
      fillForm(await invoke("ais_links_get_config"));
      showUnavailable("config-unavailable", null);
      form.hidden = false;
    } catch (error) {
      form.hidden = true;
      showUnavailable("config-unavailable", errorText(error));
    }
  }

  form.addEventListener("submit", async (event) => {
    event.preventDefault();
    const message = byId("config-message");
    const values = readForm();
    const built = formToSetConfigArgs(values);
    if (built.error) {
      // Worded again from the same values after a change of language.
      showMessage(message, () => formToSetConfigArgs(values).error, true);
      return;
    }
    showMessage(message, () => t("working"), false);
    try {
      showStatus(keep(await invoke("ais_links_set_config", built.args)));
      // The program fills in ids and defaults: show the configuration it keeps.
      await loadConfig();
      showDone(message, () => t("config.saved"));
    } catch (error) {
      showMessage(message, errorText(error), true);
    }
  });
  byId("config-add").addEventListener("click", () => {
    rows.push(emptySourceRow(byId("config-new-kind").value));
    renderSources();
    showEdits();
  });
  showEdits();
  // Reading the saved configuration again is what discards the edits.
  reload.addEventListener("click", () => {
    showMessage(byId("config-message"), "", false);
    return loadConfig();
  });
  for (const type of ["input", "change"]) form.addEventListener(type, showEdits);
  // Unfolded, the section shows the configuration as the program keeps it
  // now, unless edits wait there.
  byId("config").addEventListener("toggle", () => {
    if (byId("config").open && !unsaved) return loadConfig();
    return undefined;
  });

  return {
    async poll() {
      try {
        showStatus(keep(await invoke("ais_links_status")));
      } catch (error) {
        showStatusUnavailable(errorText(error));
      }
    },
    rerender() {
      portsShown = null;
      clear(byId("link-list")); // the texts change: every node is put back
      if (lastStatus) showStatus(lastStatus);
      renderSources();
    },
  };
}
