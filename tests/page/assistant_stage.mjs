// A stage for the assistant panel: the panel over a recording bridge whose
// commands answer from `answers` (a value, or a function of the arguments;
// a thrown text is a rejection), with the "assistant-event" events a test
// sends itself. Call freshDocumentEachTest before loading this module.
import assert from "node:assert/strict";
import { getLanguage } from "../../dist/js/i18n.mjs";
import { createAssistantPanel } from "../../dist/js/assistant_panel.mjs";

// Its ids are those of one question (r1, u1, a1, c1) unless `makeId` gives
// others; `zones` are those a question may carry.
export function setUp(answers, { makeId = null, zones = () => [] } = {}) {
  const calls = [];
  let handler = null;
  const invoke = async (command, args = {}) => {
    calls.push([command, args]);
    if (!(command in answers)) throw "Command " + command + " not found";
    const answer = answers[command];
    return typeof answer === "function" ? answer(args) : answer;
  };
  const listen = async (event, fn) => {
    assert.equal(event, "assistant-event");
    handler = fn;
    return () => {};
  };
  let next = 0;
  const ids = ["r1", "u1", "a1", "c1"];
  const panel = createAssistantPanel(invoke, {
    listen,
    mapContext: () => ({ center: [106.7, 10.8], zoom: 9 }),
    language: getLanguage,
    zones,
    makeId: makeId || (() => ids[next++]),
  });
  const asked = () => calls.filter(([c]) => c === "assistant_chat").map(([, args]) => args.request);
  return { calls, panel, asked, send: (payload) => handler({ event: "assistant-event", id: 1, payload }) };
}

// A panel whose ids are all different (id1, id2, ...), for more than one
// question.
export function setUpCounting(answers, zones) {
  let next = 0;
  return setUp(answers, { makeId: () => "id" + ++next, zones });
}
