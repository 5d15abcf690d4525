// What the assistant does to the page beyond its answer text: it moves the
// main map (fly_to), proposes a map view as a card the skipper applies or
// dismisses, refreshes the spot book after changing it, and carries the
// zone the skipper attached to the question. An answer dropped with its
// deleted conversation does none of it, but the spot book still shows the
// spots it changed.
import test from "node:test";
import assert from "node:assert/strict";
import { freshDocumentEachTest } from "./fake_dom.mjs";
import { applyEvent, createTurnState, zoneContextOf } from "../../dist/js/assistant_turn.mjs";
import { flyToOf, namesLayers, proposalLines, proposalOf } from "../../dist/js/map_proposal.mjs";

const byId = freshDocumentEachTest("en");
const { createAssistantPanel } = await import("../../dist/js/assistant_panel.mjs");

const all = (node) => [node, ...node.children.flatMap(all)];
const findButton = (root, text) => all(root).find((n) => n.tagName === "BUTTON" && n.textContent === text);

// A proposal as the program sends it in the "propose" map action.
const propose = {
  center: { lat: 10.12346, lon: 109.5, zoom: 7.3 },
  date: "2025-06-12",
  id: "p1718000000000-4",
  oceanLayers: ["sst"],
  preset: "ws-tuna",
  reason: "Warm water edge east of the shelf",
  species: ["ca_ngu_vay_vang", "muc"],
  title: "Tuna edge",
  type: "propose",
  weatherLayers: ["wave-heights"],
};

test("a map move is read only when it is one, with its zoom kept in range", () => {
  const cases = [
    [{ type: "fly_to", lat: 10.5, lon: 106.7, zoom: 12, label: " Buoy " }, { lat: 10.5, lon: 106.7, zoom: 12, label: " Buoy " }],
    [{ type: "fly_to", lat: 10.5, lon: 106.7 }, { lat: 10.5, lon: 106.7, zoom: 9, label: "" }],
    [{ type: "fly_to", lat: 10.5, lon: 106.7, zoom: 40 }, { lat: 10.5, lon: 106.7, zoom: 16, label: "" }],
    [{ type: "fly_to", lat: 91, lon: 106.7 }, null],
    [{ type: "fly_to", lat: "10", lon: 106.7 }, null],
    [{ ...propose }, null],
    [null, null],
  ];
  for (const [action, expected] of cases) assert.deepEqual(flyToOf(action), expected, JSON.stringify(action));
});

test("a proposal reads alike from the event and from the stored message", () => {
  const fromEvent = proposalOf(propose);
  assert.deepEqual(proposalOf({ ...propose, type: "proposal" }), fromEvent);
  assert.equal(proposalOf({ ...propose, type: "chart" }), null);
  assert.equal(proposalOf({ ...propose, id: 4 }), null);
  assert.deepEqual(fromEvent.center, { lat: 10.12346, lon: 109.5, zoom: 7.3 });
  assert.deepEqual(proposalLines(fromEvent).map((line) => line.key), ["preset", "ocean", "species", "weather", "date"]);
  assert.equal(namesLayers(fromEvent), true);

  // Nulls and empty lists as the program writes an absent part.
  const bare = proposalOf({ ...propose, center: null, date: null, preset: null, oceanLayers: [], species: [], weatherLayers: [] });
  assert.deepEqual(proposalLines(bare), []);
  assert.equal(namesLayers(bare), false);
  assert.equal(proposalOf({ ...propose, center: { lat: 95, lon: 1 } }).center, null);
});

test("a propose action joins the answer as the card the program stores; spot changes are counted", () => {
  const state = createTurnState("r1");
  assert.equal(applyEvent(state, { kind: "map_action", request_id: "r1", action: propose }), true);
  assert.equal(applyEvent(state, { kind: "map_action", request_id: "r1", action: { type: "fly_to", lat: 1, lon: 2, zoom: 9, label: "" } }), true);
  assert.equal(applyEvent(state, { kind: "spots_changed", request_id: "r1" }), true);
  assert.equal(applyEvent(state, { kind: "spots_changed", request_id: "other" }), false);
  assert.equal(state.mapActions.length, 2);
  assert.equal(state.spotsChanged, 1);
  assert.deepEqual(state.parts, [{ type: "artifact", artifact: { ...propose, type: "proposal" } }]);
});

test("the attached zone goes longitude first; a zone being drawn is never a saved one", () => {
  const ring = [[10, 106], [10.5, 106.2], [10.2, 106.8]];
  assert.deepEqual(zoneContextOf({ id: 42, name: "Bãi Cạn", ring, drawn: false }), {
    id: "42", name: "Bãi Cạn", ring: [[106, 10], [106.2, 10.5], [106.8, 10.2]], drawn: false,
  });
  assert.deepEqual(zoneContextOf({ id: "z1", name: "", ring, drawn: true }), {
    ring: [[106, 10], [106.2, 10.5], [106.8, 10.2]], drawn: true,
  });
  assert.equal(zoneContextOf({ name: "x" }), null);
});

// The panel over a bridge whose answers to assistant_chat wait until the
// test ends them: `finish` the latest with its answer, or `pending[i]`
// (resolve, reject) any of them.
function setUp({ zones = [] } = {}) {
  const calls = [];
  const moves = [];
  let spotRefreshes = 0;
  let handler = null;
  const pending = [];
  const invoke = async (command, args = {}) => {
    calls.push([command, args]);
    if (command === "assistant_chat") return new Promise((resolve, reject) => { pending.push({ resolve, reject }); });
    if (command === "chat_list") return [];
    if (command === "assistant_status") return { model: "m", message: null };
    if (command === "assistant_cancel") return null;
    throw "Command " + command + " not found";
  };
  let next = 0;
  const panel = createAssistantPanel(invoke, {
    listen: async (_, fn) => { handler = fn; return () => {}; },
    mapContext: () => ({ center: [106.7, 10.8], zoom: 9 }),
    language: () => "en",
    makeId: () => ["r1", "u1", "a1", "c1", "r2", "u2", "a2", "c2", "r3", "u3", "a3", "c3"][next++],
    zones: () => zones,
    onFlyTo: (place) => moves.push(place),
    onSpotsChanged: () => { spotRefreshes += 1; },
  });
  return {
    calls, moves, panel, pending,
    spotRefreshes: () => spotRefreshes,
    send: (payload) => handler({ event: "assistant-event", id: 1, payload }),
    finish: (answer) => pending.at(-1).resolve(answer),
  };
}

test("during an answer the map moves, the spot book is refreshed and the proposal can be applied once", async () => {
  const { moves, panel, send, spotRefreshes, finish } = setUp();
  await panel.listening;
  const asking = panel.ask("Where is the tuna?");
  send({ kind: "map_action", request_id: "r1", action: { type: "fly_to", lat: 10.5, lon: 109, zoom: 20, label: "Edge" } });
  send({ kind: "map_action", request_id: "other", action: { type: "fly_to", lat: 1, lon: 1 } });
  send({ kind: "spots_changed", request_id: "r1" });
  send({ kind: "spots_changed", request_id: "other" });
  send({ kind: "map_action", request_id: "r1", action: propose });
  assert.deepEqual(moves, [{ lat: 10.5, lon: 109, zoom: 16, label: "Edge" }]);
  assert.equal(spotRefreshes(), 1);

  const view = byId("assistant-messages");
  assert.match(view.textContent, /Tuna edge/);
  assert.match(view.textContent, /Warm water edge east of the shelf/);
  assert.match(view.textContent, /Workspace: Tuna/);
  assert.match(view.textContent, /Fish species: Yellowfin tuna, Squid/);
  assert.match(view.textContent, /Ocean layers: sst/, "an id the page has no name for shows as it is");
  assert.match(view.textContent, /Day: 2025-06-12/);
  assert.match(view.textContent, /zoom 7\.3/);
  assert.match(view.textContent, /draws no data layers/);

  await findButton(view, "Apply").dispatch("click");
  assert.deepEqual(moves[1], { lat: 10.12346, lon: 109.5, zoom: 7.3, label: "Tuna edge" });
  assert.match(byId("assistant-messages").textContent, /The map moved to the suggested place\./);
  assert.equal(findButton(byId("assistant-messages"), "Apply"), undefined);

  // The stored answer carries the same card; it stays applied.
  finish({
    conversationId: "c1",
    title: "Tuna",
    message: { id: "a1", role: "assistant", text: "", parts: [{ type: "artifact", artifact: { ...propose, type: "proposal" } }], meta: {}, createdAt: "" },
  });
  await asking;
  assert.match(byId("assistant-messages").textContent, /The map moved to the suggested place\./);
});

// WebKit drops a click whose pressed element left the page before the
// release: the pieces of text that follow a proposal must not draw its card
// anew, nor the earlier messages.
test("while the text after a proposal comes, the card, its buttons and the earlier messages stay the same elements", async () => {
  const { moves, panel, send, finish } = setUp();
  await panel.listening;
  const first = panel.ask("Where is the tuna?");
  finish({ conversationId: "c1", title: "Tuna", message: { id: "a1", role: "assistant", text: "Go east", parts: [], meta: {}, createdAt: "" } });
  await first;
  panel.ask("And tomorrow?");
  send({ kind: "map_action", request_id: "r2", action: propose });
  const view = byId("assistant-messages");
  const card = all(view).find((n) => n.attributes["data-proposal"] === propose.id);
  const apply = findButton(view, "Apply");
  const earlier = view.children.slice(0, 2);
  for (const piece of ["The edge ", "moves ", "north."]) send({ kind: "text_delta", request_id: "r2", text: piece });
  assert.match(view.textContent, /The edge moves north\./);
  assert.equal(all(view).find((n) => n.attributes["data-proposal"] === propose.id), card);
  assert.equal(findButton(view, "Apply"), apply);
  assert.deepEqual(view.children.slice(0, 2), earlier);

  await apply.dispatch("click");
  assert.equal(moves.at(-1).label, "Tuna edge");
  assert.equal(findButton(view, "Apply"), undefined, "an applied card is drawn anew, without Apply");
  assert.match(view.textContent, /The map moved to the suggested place\./);
});

test("a dismissed proposal keeps one line; a card without a place has nothing to apply", async () => {
  const { panel, send } = setUp();
  await panel.listening;
  panel.ask("Suggest something");
  send({ kind: "map_action", request_id: "r1", action: { ...propose, center: null } });
  let view = byId("assistant-messages");
  assert.equal(findButton(view, "Apply"), undefined);
  assert.match(view.textContent, /nothing to apply here/);
  await findButton(view, "Dismiss").dispatch("click");
  view = byId("assistant-messages");
  assert.match(view.textContent, /Suggestion dismissed: Tuna edge/);
  assert.doesNotMatch(view.textContent, /Warm water/);
});

test("the question carries the zone picked, and a zone gone falls back to none", async () => {
  const zones = [
    { key: "saved:z1", id: "z1", name: "Bãi Cạn", label: "Bãi Cạn", ring: [[10, 106], [10.5, 106.2], [10.2, 106.8]], drawn: false },
    { key: "draft", name: "", ring: [[11, 107], [11.5, 107.2], [11.2, 107.8], [11, 107.9]], drawn: true },
  ];
  const { calls, panel, finish } = setUp({ zones });
  panel.load();
  const picker = byId("assistant-zone");
  assert.deepEqual(picker.children.map((option) => option.textContent), ["No zone", "Bãi Cạn", "Zone being drawn (4 points)"]);

  picker.value = "saved:z1";
  await picker.dispatch("change");
  panel.ask("Conditions in my zone?");
  const request = calls.find(([c]) => c === "assistant_chat")[1].request;
  assert.deepEqual(request.context, {
    center: [106.7, 10.8],
    zoom: 9,
    zone: { id: "z1", name: "Bãi Cạn", ring: [[106, 10], [106.2, 10.5], [106.8, 10.2]], drawn: false },
  });
  finish({ conversationId: "c1", title: "", message: { id: "a1", role: "assistant", text: "ok", parts: [], meta: {}, createdAt: "" } });
  await new Promise((resolve) => setImmediate(resolve));

  // The saved zone was archived meanwhile: the next question goes without it.
  zones.shift();
  await picker.dispatch("focus");
  assert.equal(picker.value, "");
  panel.ask("And now?");
  const second = calls.filter(([c]) => c === "assistant_chat")[1][1].request;
  assert.equal(second.context.zone, undefined);
});

// A question whose conversation was deleted while it was answered is
// dropped: whatever its turn still sends or answers, and whenever (while
// the next question is answered, or after), nothing of it reaches the
// screen, but a spot it saved is in the spot book.
const droppedEndings = [
  ["answers after the next answer came", true, (ending) => ending.resolve({
    conversationId: "c1", title: "Spot",
    message: { id: "a1", role: "assistant", text: "Saved the spot.", parts: [], meta: { cancelled: true }, createdAt: "" },
  })],
  ["fails while the next answer streams", false, (ending) => ending.reject("FOREIGN KEY constraint failed")],
];
for (const [how, nextAnswered, end] of droppedEndings) {
  test(`a dropped answer that ${how} moves no map and shows nothing; the spot it saved is in the spot book`, async () => {
    const { calls, moves, panel, pending, send, spotRefreshes } = setUp();
    await panel.listening;
    const dropping = panel.ask("Save this spot and take me there");
    send({ kind: "conversation", request_id: "r1", conversation_id: "c1", title: "Spot" });
    await panel.forget("c1");

    // The next question goes at once, while the dropped turn still works.
    const asking = panel.ask("Wind tonight?");
    const requests = calls.filter(([c]) => c === "assistant_chat").map(([, args]) => args.request);
    assert.equal(requests.length, 2, "not held back by the dropped answer");
    assert.equal(requests[1].conversationId, "c2");
    send({ kind: "text_delta", request_id: "r2", text: "Force 5" });

    send({ kind: "map_action", request_id: "r1", action: { type: "fly_to", lat: 10.5, lon: 109, zoom: 9, label: "Spot" } });
    send({ kind: "map_action", request_id: "r1", action: propose });
    send({ kind: "spots_changed", request_id: "r1" });
    send({ kind: "text_delta", request_id: "r1", text: "Saved the spot." });
    assert.deepEqual(moves, [], "the map stays where the skipper has it");
    assert.equal(spotRefreshes(), 1, "the spot it saved shows in the spot book");

    const answerNext = () => pending[1].resolve({
      conversationId: "c2", title: "Wind",
      message: { id: "a2", role: "assistant", text: "Force 5.", parts: [], meta: {}, createdAt: "" },
    });
    if (nextAnswered) {
      answerNext();
      await asking;
    }
    end(pending[0]);
    assert.equal(await dropping, true, "nothing of it comes back to the box");
    const view = byId("assistant-messages");
    if (!nextAnswered) {
      send({ kind: "text_delta", request_id: "r2", text: " from the north" });
      assert.match(view.textContent, /Wind tonight\?.*Force 5 from the north/, "the answer being given goes on");
      assert.equal(byId("assistant-cancel").hidden, false, "and can still be stopped");
      answerNext();
      await asking;
    }
    assert.match(view.textContent, /Wind tonight\?.*Force 5\./);
    assert.doesNotMatch(view.textContent, /Spot|Saved|Tuna/);
    assert.equal(byId("assistant-message").hidden, true, "no failure beside the box");
    panel.ask("And tomorrow?");
    assert.equal(calls.filter(([c]) => c === "assistant_chat")[2][1].request.conversationId, "c2",
      "the open conversation is the one answered, never the dropped one's");
  });
}
