// The live picture as the page holds it between two answers. Every answer
// of ais_live is a fresh copy of the whole coast (on a busy one, 800
// vessels and their texts every two seconds), and the page holds the
// latest until the next arrives. The script engine's young collection,
// which runs about once an answer, finds the answer still held and moves
// it to the old generation, where only a full collection frees it; the
// engine runs those rarely, minutes apart or not at all while the page sits
// untouched, so the web process grew by a copy of the coast every poll.
//
// So the page keeps one record per vessel from answer to answer and writes
// each answer's values into it: the answer itself is dropped as soon as it
// is read, young, and what is held is what was held before, with only the
// values that changed. A text equal to the kept one keeps the kept one (a
// vessel that did not report keeps its time text). A vessel that leaves the
// answer leaves the records.
//
// A report's time is new text at every report, a fifth of the coast at
// every answer, and text written into a kept record is held with it: the
// record keeps the time as a number instead, and gives it back as the same
// text when read. Only a text that reads back exactly is kept so; any
// other is kept as it came.

// A keeper: give it each answer as normalizeLive made it; it gives back
// the same object every time (own, targets and their records reused), with
// the answer's values.
export function createLiveRecords() {
  const records = new Map(); // mmsi -> the record shown for that vessel
  const marks = new Map(); // mmsi -> the answer that last carried it
  // The answer's time is new text at every answer: held as a number too.
  const kept = newRecord("at");
  kept.at = null;
  kept.own = null;
  kept.targets = [];
  let answer = 0;

  function recordOf(vessel) {
    const mmsi = vessel.mmsi;
    let record = records.get(mmsi);
    if (!record) {
      record = newRecord();
      records.set(mmsi, record);
    }
    marks.set(mmsi, answer);
    copyInto(record, vessel);
    return record;
  }

  return function keep(live) {
    answer += 1;
    kept.at = live.at;
    kept.own = live.own ? recordOf(live.own) : null;
    const targets = kept.targets;
    targets.length = live.targets.length;
    live.targets.forEach((target, i) => {
      targets[i] = target && typeof target === "object" ? recordOf(target) : target;
    });
    for (const [mmsi, mark] of marks) {
      if (mark === answer) continue;
      marks.delete(mmsi);
      records.delete(mmsi);
    }
    return kept;
  };
}

// The time of an ISO text such as 2025-03-01T04:05:06.789Z in ms, when the
// text is exactly what the ms give back; else null.
function exactTimeMs(text) {
  if (typeof text !== "string") return null;
  const ms = Date.parse(text);
  return !Number.isNaN(ms) && new Date(ms).toISOString() === text ? ms : null;
}

// A record whose time under `timeKey` (a vessel's report time, positionAt,
// by default) is held as a number whenever its text can be written again
// from it.
export function newRecord(timeKey = "positionAt") {
  let ms = null;
  let text; // the time as it came, when it is not held as a number
  const record = {};
  Object.defineProperty(record, timeKey, {
    enumerable: true,
    configurable: true,
    get: () => (ms === null ? text : new Date(ms).toISOString()),
    set: (value) => {
      ms = exactTimeMs(value);
      text = ms === null ? value : undefined;
    },
  });
  return record;
}

// Writes the values of `from` into `record`: a value equal to the kept one
// is left as it is, a key the answer no longer has goes.
export function copyInto(record, from) {
  for (const key of Object.keys(record)) if (!(key in from)) delete record[key];
  for (const [key, value] of Object.entries(from)) if (record[key] !== value) record[key] = value;
}
