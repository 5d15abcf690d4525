// The AIS store's figures (ais_status), the own vessel's MMSI
// (set_own_mmsi) and the box for pasted NMEA text (ingest_nmea). The UDP
// ports listening come from the links' status when it is known: ais_status
// names only the first port it finds listening, which may be a silent one
// while others receive.
import { byId, clear, el, showMessage, showDone, dropDone } from "./dom.mjs";
import { t } from "./i18n.mjs";
import { dateTime, DASH } from "./format.mjs";
import { errorText } from "./bridge.mjs";
import { showUnavailable } from "./unavailable.mjs";
import { ownMmsiArgs } from "./own_mmsi.mjs";
import { listeningUdpPorts } from "./links_status.mjs";

export function createStorePanel(invoke, { onChanged }) {
  let lastStatus = null;
  let linksStatus = null; // the links' status, while it is known
  // The UDP ports as shown: the links' status is one object written again
  // with each answer (links_status.mjs), so a change is told from what the
  // overview shows, not from the status before.
  let portsShown = null;

  const udpPorts = (status) => (linksStatus
    ? listeningUdpPorts(linksStatus)
    : [status.udpPort].filter((port) => port !== null && port !== undefined));

  function renderStatus(status) {
    const list = clear(byId("store-overview"));
    const value = (v) => (v === null || v === undefined ? DASH : v);
    const ports = udpPorts(status);
    portsShown = ports.join();
    const entries = [
      [t("store.ownMmsi"), value(status.ownMmsi)],
      [t("store.vessels"), value(status.vesselCount)],
      [t("store.samples"), value(status.sampleCount)],
      [t("store.oldest"), status.oldestSampleAt ? dateTime(status.oldestSampleAt) : DASH],
      [t("store.newest"), status.newestSampleAt ? dateTime(status.newestSampleAt) : DASH],
      [t("store.sentencesOk"), value(status.sentencesOk)],
      [t("store.sentencesIgnored"), value(status.sentencesIgnored)],
      [t("store.udpPort", { n: ports.length }), ports.length ? ports.join(", ") : t("store.noUdp")],
      [t("store.file"), value(status.dbPath)],
    ];
    if (status.lastError) entries.push([t("store.lastError"), status.lastError]);
    for (const [term, v] of entries) {
      list.appendChild(el("dt", { text: term }));
      list.appendChild(el("dd", { text: v }));
    }
  }

  async function load() {
    try {
      lastStatus = await invoke("ais_status");
      renderStatus(lastStatus);
      const input = byId("own-mmsi-form").elements.mmsi;
      if (document.activeElement !== input) input.value = lastStatus.ownMmsi ?? "";
      showUnavailable("store-unavailable", null);
    } catch (error) {
      showUnavailable("store-unavailable", errorText(error));
    }
  }

  byId("own-mmsi-form").addEventListener("submit", async (event) => {
    event.preventDefault();
    const message = byId("own-mmsi-message");
    const typed = event.target.elements.mmsi.value;
    const built = ownMmsiArgs(typed);
    if (built.error) {
      showMessage(message, () => ownMmsiArgs(typed).error, true);
      return;
    }
    try {
      await invoke("set_own_mmsi", built.args);
      const done = built.args.mmsi === null ? "store.ownMmsiCleared" : "store.ownMmsiSaved";
      showDone(message, () => t(done));
      await load();
      onChanged();
    } catch (error) {
      showMessage(message, errorText(error), true);
    }
  });

  // A number typed again is not saved yet.
  byId("own-mmsi-form").elements.mmsi.addEventListener("input", () => dropDone(byId("own-mmsi-message")));

  byId("paste-form").addEventListener("submit", async (event) => {
    event.preventDefault();
    const message = byId("paste-message");
    const text = event.target.elements.text.value;
    if (!text.trim()) {
      showMessage(message, () => t("paste.empty"), true);
      return;
    }
    showMessage(message, () => t("working"), false);
    try {
      const result = await invoke("ingest_nmea", { text });
      showMessage(message, () => t("paste.result", {
        lines: result.lines, decoded: result.decoded, samples: result.samplesStored, ignored: result.ignored,
      }), false);
      onChanged();
      if (byId("store").open) load();
    } catch (error) {
      showMessage(message, errorText(error), true);
    }
  });

  byId("store").addEventListener("toggle", () => {
    if (byId("store").open) load();
  });

  return {
    load,
    rerender() {
      if (lastStatus) renderStatus(lastStatus);
    },
    // The links' status as polled, or null when it cannot be read.
    showLinks(status) {
      linksStatus = status;
      if (lastStatus && udpPorts(lastStatus).join() !== portsShown) renderStatus(lastStatus);
    },
  };
}
