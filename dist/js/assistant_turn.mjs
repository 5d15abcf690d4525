// One question to the assistant as the page follows it: the request sent
// with assistant_chat (ids the program accepts, the map as the skipper sees
// it), and the answer built up from the "assistant-event" events of that
// request while the program works: answer and thinking text, tool chips
// with their summaries, charts and maps, the fish charged and a billing
// refusal, the map's moves and proposals, and changes of the spot book.
// Events of other requests are ignored. The answer of assistant_chat,
// stored by the program, stays the full record; events may be lost.
import { proposalArtifact } from "./map_proposal.mjs";
import { tOr } from "./i18n.mjs";

// A request id, conversation id or message id: 1 to 80 of A-Z a-z 0-9 - _.
export function newId(source = globalThis.crypto) {
  if (source && typeof source.randomUUID === "function") return source.randomUUID();
  let id = "";
  for (let i = 0; i < 32; i += 1) id += Math.floor(Math.random() * 16).toString(16);
  return id;
}

// The map context of a Leaflet map: centre and picked points are
// [longitude, latitude], bounds [west, south, east, north].
export function mapContextOf(map) {
  const context = {};
  if (!map) return context;
  try {
    const centre = map.getCenter();
    if (centre && Number.isFinite(centre.lat) && Number.isFinite(centre.lng)) context.center = [centre.lng, centre.lat];
    const zoom = map.getZoom();
    if (Number.isFinite(zoom)) context.zoom = zoom;
    const bounds = map.getBounds();
    if (bounds) {
      const box = [bounds.getWest(), bounds.getSouth(), bounds.getEast(), bounds.getNorth()];
      if (box.every(Number.isFinite)) context.bounds = box;
    }
  } catch (_) {
    // a map that is not ready yet: the question goes without it
  }
  return context;
}

// The zone attached to a question: a saved zone or the one being drawn,
// its ring as the page holds it ([lat, lon]) turned longitude first. The
// program checks the ring; a zone being drawn never counts as saved.
export function zoneContextOf(zone) {
  if (!zone || !Array.isArray(zone.ring)) return null;
  const context = {};
  if (!zone.drawn && (typeof zone.id === "string" || typeof zone.id === "number")) context.id = String(zone.id);
  if (typeof zone.name === "string" && zone.name) context.name = zone.name;
  context.ring = zone.ring
    .filter((point) => Array.isArray(point) && Number.isFinite(point[0]) && Number.isFinite(point[1]))
    .map(([lat, lon]) => [lon, lat]);
  context.drawn = Boolean(zone.drawn);
  return context;
}

export function chatRequest({ question, conversationId, language, context, ids }) {
  return {
    requestId: ids.requestId,
    conversationId,
    userMessageId: ids.userMessageId,
    assistantMessageId: ids.assistantMessageId,
    message: question,
    context: context || {},
    language,
  };
}

export function createTurnState(requestId) {
  return {
    requestId,
    conversationId: null,
    title: null,
    parts: [],
    mapActions: [],
    spotsChanged: 0,
    fishCharged: null,
    fishBalance: null,
    billing: null,
  };
}

function appendText(parts, type, text) {
  if (!text) return;
  const last = parts[parts.length - 1];
  if (last && last.type === type) last.text = (typeof last.text === "string" ? last.text : "") + text;
  else parts.push({ type, text });
}

// Applies one event payload; false when it belongs to another request or
// is not understood.
export function applyEvent(state, payload) {
  if (!state || !payload || payload.request_id !== state.requestId) return false;
  switch (payload.kind) {
    case "conversation":
      state.conversationId = payload.conversation_id;
      state.title = payload.title;
      return true;
    case "text_delta":
      appendText(state.parts, "text", payload.text);
      return true;
    case "thinking_delta":
      appendText(state.parts, "thinking", payload.text);
      return true;
    case "tool_start":
      state.parts.push({ type: "tool", id: payload.id, name: payload.name, input: payload.input, state: "running" });
      return true;
    case "tool_end": {
      for (let i = state.parts.length - 1; i >= 0; i -= 1) {
        const part = state.parts[i];
        if (part.type === "tool" && part.id === payload.id) {
          part.state = payload.ok ? "ok" : "error";
          part.summary = payload.summary;
          break;
        }
      }
      return true;
    }
    case "artifact":
      state.parts.push({ type: "artifact", artifact: payload.artifact });
      return true;
    case "map_action":
      state.mapActions.push(payload.action);
      // The proposal's card stands in the answer where the program stores it.
      if (payload.action && payload.action.type === "propose") {
        state.parts.push({ type: "artifact", artifact: proposalArtifact(payload.action) });
      }
      return true;
    case "spots_changed":
      state.spotsChanged += 1;
      return true;
    case "fish":
      state.fishCharged = payload.fish_charged;
      state.fishBalance = payload.fish_balance;
      return true;
    case "billing":
      state.billing = { code: payload.code, feature: payload.feature, fishBalance: payload.fish_balance };
      return true;
    default:
      return false;
  }
}

// The parts of a stored message; a message without parts is its text.
export function messageParts(message) {
  if (message && Array.isArray(message.parts) && message.parts.length) return message.parts;
  return message && message.text ? [{ type: "text", text: message.text }] : [];
}

// A tool in the page's words: the program sends its name for the model
// (get_fishing_conditions); a tool the page does not know keeps that name.
export function toolName(name) {
  return tOr("tool." + name, String(name || ""));
}

// What a tool chip shows: the summary once the call ended, else what the
// tool is doing.
export function chipText(part) {
  return part.summary || toolName(part.name);
}
