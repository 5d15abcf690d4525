// The page of the desktop application: a map of the live AIS picture with
// the panels of everything the AIS core offers beside it. This module only
// wires the pieces: the bridge, the language, the map, the panels and the
// two polls (ais_live always, ais_links_status faster while the AIS tab is
// shown). Until the program offers a command, the part that needs it shows
// a calm "not available" note with the program's reason.
import { createBridge, errorText } from "./bridge.mjs";
import { byId, el, button, setText } from "./dom.mjs";
import { loadLanguage, setLanguage, getLanguage, onLanguageChange, translateDocument, t } from "./i18n.mjs";
import { position } from "./format.mjs";
import { createPoller, linksDelay } from "./polling.mjs";
import { createLiveFeed } from "./live.mjs";
import { createVesselChoice } from "./vessel_choice.mjs";
import { createMapView } from "./map_view.mjs";
import { createTabs } from "./tabs.mjs";
import { createVesselsPanel } from "./vessels_panel.mjs";
import { createLinksPanel } from "./links_panel.mjs";
import { createStorePanel } from "./store_panel.mjs";
import { createHistoryPanel } from "./history_panel.mjs";
import { createSpotsPanel } from "./spots_panel.mjs";
import { followUserGuide } from "../guide/user_guide.mjs";
import { createUpdatePanel } from "./update_panel.mjs";
import { createPlansPanel } from "./plans_panel.mjs";
import { isPayWindowClosed } from "./plans.mjs";
import { createAccountPanel } from "./account_panel.mjs";
import { createZonesPanel } from "./zones_panel.mjs";
import { userName } from "./account.mjs";
import { createConversationPanels } from "./conversation_panels.mjs";
import { mapContextOf } from "./assistant_turn.mjs";
import { createArtifactCards } from "./artifact_cards.mjs";
import { createLandSource, fetchBytes } from "./basemap.mjs";
import { createAskDialog } from "./ask_dialog.mjs";
import { createFreshness } from "./freshness.mjs";

const { invoke, listen } = createBridge(window);
const storage = (() => {
  try {
    return window.localStorage;
  } catch (_) {
    return null;
  }
})();
// Questions are asked inside the page, in its language.
const ask = createAskDialog(document.body);

// ---- language ------------------------------------------------------------

loadLanguage(storage);
document.documentElement.lang = getLanguage();
translateDocument(document);
const languageSelect = byId("language");
languageSelect.value = getLanguage();
languageSelect.addEventListener("change", () => setLanguage(languageSelect.value, storage));

// ---- name and version ------------------------------------------------------

async function showNameAndVersion() {
  try {
    const [name, version] = await Promise.all([invoke("core:app|name"), invoke("core:app|version")]);
    byId("app-name").textContent = name;
    byId("app-version").textContent = version;
    document.title = name;
  } catch (_) {
    byId("app-version").textContent = "";
  }
}

byId("app-header").addEventListener("dblclick", (event) => {
  if (event.target.closest("select")) return;
  invoke("core:window|toggle_maximize").catch(() => {});
});

// ---- map and selection ------------------------------------------------------

let live = null;
let liveError = null;
let linksStatus = null; // the links' status while it can be read
const watchingSince = Date.now();

// The land's files, read once for the map and the assistant's small maps.
const land = createLandSource(fetchBytes);

// While a zone is drawn in its panel, every click on the map is a corner.
const mapView = createMapView(byId("map"), {
  L: window.L,
  land,
  onVesselClick: (mmsi) => choice.select(mmsi),
  onMapClick: (lat, lon, latlng) => (zones.placing() ? zones.addPoint(lat, lon) : offerSpotAt(lat, lon, latlng)),
  placing: () => zones.placing(),
  onError: (error) => console.error("base map:", errorText(error)),
});

const vessels = createVesselsPanel({ onSelect: (mmsi) => choice.select(mmsi) });
const choice = createVesselChoice(invoke, { mapView, vessels, showPanel: () => tabs.show("vessels") });

// A click on the map offers to keep the place as a fishing spot.
function offerSpotAt(lat, lon, latlng) {
  const save = button(t("spots.saveHere"), () => {
    mapView.closePopup();
    tabs.show("spots");
    spots.newAt(lat, lon);
  }, "primary");
  // The popup stands in the page while open: its label follows a change of
  // language like the page's own.
  save.dataset.t = "spots.saveHere";
  const content = el("div", { className: "map-popup" }, [el("div", { text: position(lat, lon) }), save]);
  mapView.popupAt(latlng, content);
}

// ---- live polling ------------------------------------------------------------

const freshness = createFreshness();
function liveChip() {
  const chip = byId("live-chip");
  const show = (text, className) => {
    setText(chip, text);
    if (chip.className !== className) chip.className = className;
  };
  if (liveError !== null) show(t("chip.unavailable"), "chip chip-off");
  else if (live) {
    const { text, className } = freshness.chip({ live, links: linksStatus, watchingSinceMs: watchingSince, nowMs: Date.now() });
    show(text, className);
  }
}

const feed = createLiveFeed(invoke, {
  show(fromProgram) {
    const answer = freshness.read(fromProgram);
    live = answer;
    liveError = null;
    vessels.showLive(answer);
    mapView.showVessels(answer);
    choice.follow(answer);
    liveChip();
  },
  unavailable(reason) {
    liveError = reason;
    vessels.showUnavailable(reason);
    liveChip();
  },
});

// ---- panels ----------------------------------------------------------------

const links = createLinksPanel(invoke, {
  onStatus(status) {
    linksStatus = status;
    liveChip();
    store.showLinks(status);
  },
});
const store = createStorePanel(invoke, { onChanged: () => livePoller.now() });
const history = createHistoryPanel(invoke, {
  onShowTrack: (mmsi, hours) => choice.select(mmsi, hours, true),
  onCleared: () => {
    choice.select(null);
    livePoller.now();
  },
  confirm: ask.confirm,
});
const spots = createSpotsPanel(invoke, {
  onSpots: (list) => mapView.showSpots(list, (spot) => {
    tabs.show("spots");
    spots.edit(spot);
  }),
  onFocus: (lat, lon) => mapView.focus(lat, lon, 11),
  confirm: ask.confirm,
});
const plans = createPlansPanel(invoke);
listen("pay-window", (event) => isPayWindowClosed(event) && plans.payWindowClosed()).catch(() => {});
const zones = createZonesPanel(invoke, {
  language: getLanguage,
  // The zones a question may carry follow at once.
  onZones: (list) => {
    mapView.showZones(list);
    assistant.zonesChanged();
  },
  onDraft: (points) => {
    mapView.showDraft(points);
    assistant.zonesChanged();
  },
  onFocus: (ring) => mapView.fit(ring),
  confirm: ask.confirm,
});
const account = createAccountPanel(invoke, { language: getLanguage, onSession: () => { accountChip(); zones.load(); } });
function accountChip() {
  const session = account.session();
  byId("account-chip").textContent = session && session.signedIn ? userName(session.user) : t("account.chipSignedOut");
}
byId("account-chip").addEventListener("click", () => tabs.show("account"));
const artifactCards = createArtifactCards({ L: window.L, Chart: window.Chart, land });
const conversations = createConversationPanels(invoke, {
  assistant: {
    listen,
    mapContext: () => mapContextOf(mapView.map),
    language: getLanguage,
    artifactCards,
    zones: () => zones.attachable(),
    onFlyTo: (place) => mapView.showPlace(place),
    onSpotsChanged: () => spots.load(),
  },
  confirm: ask.confirm,
  prompt: ask.prompt,
});
const { assistant } = conversations;

const tabs = createTabs(byId("tabs"), (name) => {
  if (name === "ais") {
    linksPoller.now();
    if (byId("store").open) store.load();
  } else {
    linksPoller.reschedule();
  }
  // The history grows with every report: it is read again each time it is
  // shown (and says when it was read).
  if (name === "history") history.load();
  if (name === "plans") plans.load();
  conversations.shown(name);
});

const livePoller = createPoller(feed.poll, feed.delay);
const linksPoller = createPoller(links.poll, () => linksDelay(tabs.current() === "ais"));

onLanguageChange((code) => {
  document.documentElement.lang = code;
  translateDocument(document);
  if (live) {
    vessels.showLive(live);
    mapView.showVessels(live); // the markers' labels
  }
  else if (liveError !== null) vessels.showUnavailable(liveError);
  choice.render();
  liveChip();
  links.rerender();
  store.rerender();
  history.rerender();
  spots.rerender();
  plans.rerender();
  account.rerender();
  zones.rerender();
  accountChip();
  account.load(); // the program's own messages, in the new language
  conversations.rerender();
});

// ---- start -------------------------------------------------------------------

showNameAndVersion();
tabs.show("vessels");
spots.load();
account.load();
livePoller.now();
linksPoller.now();
followUserGuide(invoke, getLanguage, onLanguageChange, (error) => console.warn("user guide:", errorText(error)));
const updates = createUpdatePanel(invoke, { Channel: window.sondrel?.Channel, onError: (e) => console.warn("update:", errorText(e)) });
byId("layout").before(updates.element);
updates.start(window, window);
