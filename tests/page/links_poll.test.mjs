// The AIS panel's links from poll to poll. Each link keeps its line and the
// overview its terms (links_panel.mjs), so whatever they show must be
// written again: the state's word and colour as the state changes, and
// every term of the page's in a new language, at once and at the polls
// after.
import test from "node:test";
import assert from "node:assert/strict";
import { freshDocumentEachTest } from "./fake_dom.mjs";
import { setLanguage } from "../../dist/js/i18n.mjs";

const byId = freshDocumentEachTest("vi");
const { createLinksPanel } = await import("../../dist/js/links_panel.mjs");

const link = (id, state, extra = {}) => ({
  id, kind: "tcp", origin: "manual", label: "", endpoint: id.slice(4), state, enabled: true, sentences: 5, badChecksum: 0,
  aisMessages: 4, gpsFixes: 0, ratePerMin: 0, lastMessageAt: null, lastError: null, retryInSec: null, ...extra,
});
const status = (links) => ({ autoConnect: true, scanning: false, lastScanAt: null, sentencesPerMin: 12, targetsLive: 3, links, serialPorts: [] });

// A links panel polled over a bridge that answers `answer.status`.
function polledPanel() {
  const answer = { status: status([]) };
  const panel = createLinksPanel(async (command) => {
    assert.equal(command, "ais_links_status");
    return answer.status;
  });
  // Each link's state as shown: [its word, its class].
  const states = () => byId("link-list").children.map((node) => {
    const state = node.children[0].children[1];
    return [state.textContent, state.className];
  });
  const overview = () => byId("links-overview").children.map((node) => node.textContent);
  return { answer, panel, states, overview };
}

test("a link's state is shown in its word and colour, both written again as the state changes, an unknown one in no state's colour", async () => {
  const { answer, panel, states } = polledPanel();
  const steady = link("udp:10110", "listening", { kind: "udp" });
  // [the link's state, its word, its class]
  const cases = [
    ["connecting", "đang kết nối", "state state-connecting"],
    ["connected", "đã kết nối", "state state-connected"],
    ["retrying", "chờ thử lại", "state state-retrying"],
    ["error", "lỗi", "state state-error"],
    ["sleeping", "sleeping", "state state-unknown"],
    ["connected", "đã kết nối", "state state-connected"],
  ];
  for (const [state, word, className] of cases) {
    answer.status = status([link("tcp:10.0.0.5:10110", state), steady]);
    await panel.poll();
    assert.deepEqual(states(), [[word, className], ["đang nghe", "state state-listening"]], state);
  }
});

test("the overview's terms and the links' states follow a change of language, and the polls after keep to it", async () => {
  const { answer, panel, states, overview } = polledPanel();
  answer.status = status([link("tcp:10.0.0.5:10110", "connected")]);
  await panel.poll();
  const vi = [
    "Tự động kết nối", "bật", "Đang dò", "không", "Lần dò gần nhất", "chưa lần nào", "Câu mỗi phút", "12",
    "Bản ghi tàu trong 10 phút (cả tàu mình)", "3",
  ];
  const en = [
    "Automatic connection", "on", "Scanning", "no", "Last scan", "never", "Sentences per minute", "12",
    "Vessel records in 10 min (own included)", "3",
  ];
  assert.deepEqual(overview(), vi);
  // [the language, the overview, the link's state]
  const cases = [["en", en, "connected"], ["vi", vi, "đã kết nối"]];
  for (const [language, terms, state] of cases) {
    setLanguage(language);
    panel.rerender();
    assert.deepEqual(overview(), terms, language);
    assert.deepEqual(states(), [[state, "state state-connected"]], language);
    await panel.poll();
    assert.deepEqual(overview(), terms, language + ", a poll later");
  }
});
