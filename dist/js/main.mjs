// The page of the desktop application: a map of the live AIS picture with
// the panels of everything the AIS core offers beside it. This module only
// wires the pieces: the bridge, the language, the map, the panels and the
// two polls (ais_live always, ais_links_status faster while the AIS tab is
// shown). Until the program offers a command, the part that needs it shows
// a calm "not available" note with the program's reason.
import { createBridge, errorText } from "./bridge.mjs";
import { byId } from "./dom.mjs";
import { loadLanguage, setLanguage, getLanguage, onLanguageChange, translateDocument } from "./i18n.mjs";
import { createPoller, linksDelay } from "./polling.mjs";
import { createLiveFeed } from "./live.mjs";
import { createLivePicture } from "./live_picture.mjs";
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
import { createZonesOnMap } from "./zones_on_map.mjs";
import { createConversationPanels } from "./conversation_panels.mjs";
import { mapContextOf } from "./assistant_turn.mjs";
import { createArtifactCards } from "./artifact_cards.mjs";
import { createLandSource, fetchBytes } from "./basemap.mjs";
import { createAskDialog } from "./ask_dialog.mjs";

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

// The land's files, read once for the map and the assistant's small maps.
const land = createLandSource(fetchBytes);

// While a zone is drawn in its panel, every click on the map is a corner.
const mapView = createMapView(byId("map"), {
  L: window.L,
  land,
  onVesselClick: (mmsi) => picture.select(mmsi),
  onMapClick: (lat, lon, latlng) => zones.mapClick(lat, lon, latlng),
  placing: () => zones.placing(),
  onError: (error) => console.error("base map:", errorText(error)),
});

const vessels = createVesselsPanel({ onSelect: (mmsi) => picture.select(mmsi) });
const picture = createLivePicture(invoke, { mapView, vessels, showPanel: (name) => tabs.show(name) });

// ---- live polling ------------------------------------------------------------

const feed = createLiveFeed(invoke, { show: picture.show, unavailable: picture.unavailable });

// ---- panels ----------------------------------------------------------------

const links = createLinksPanel(invoke, {
  onStatus(status) {
    picture.showLinks(status);
    store.showLinks(status);
  },
});
const store = createStorePanel(invoke, { onChanged: () => livePoller.now() });
const history = createHistoryPanel(invoke, {
  onShowTrack: picture.showTrack,
  onCleared: () => {
    picture.historyCleared();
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
const zones = createZonesOnMap(invoke, {
  language: getLanguage,
  confirm: ask.confirm,
  mapView,
  zonesChanged: () => assistant.zonesChanged(),
  newSpotAt: (lat, lon) => {
    tabs.show("spots");
    spots.newAt(lat, lon);
  },
});
const account = createAccountPanel(invoke, {
  language: getLanguage,
  onSession: (session) => {
    zones.sessionChanged();
    assistant.sessionChanged(session);
  },
  // The service ended the session: the zones go as with any change of
  // session, while an answer being written is left to the program, which
  // ends it with the reason.
  onSessionEnded: () => {
    zones.sessionChanged();
    assistant.sessionEnded();
  },
  onSignOut: () => assistant.signedOut(),
});
listen("session-ended", () => account.sessionEnded()).catch(() => {});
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
  picture.rerender();
  links.rerender();
  store.rerender();
  history.rerender();
  spots.rerender();
  plans.rerender();
  account.rerender();
  zones.rerender();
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
