// The public catalogue of the sign-up form (sondrel_public_catalog): the
// countries, the trial offer and whether sign-up is open. It changes
// rarely, so an answer is reused for 5 minutes instead of asking the
// service each time the form opens. The answer is worded in the language it
// was asked in, so each language keeps its own. A failure is not kept: the
// next opening asks again.

export const CATALOGUE_REUSE_MS = 5 * 60 * 1000;

// `clock.now` gives the time in ms.
export function createCatalogue(invoke, clock) {
  const kept = new Map(); // language -> { at, answer } or { asking }

  return function catalogue(language) {
    const entry = kept.get(language);
    if (entry && entry.asking) return entry.asking;
    if (entry && clock.now - entry.at < CATALOGUE_REUSE_MS) return Promise.resolve(entry.answer);
    const asking = invoke("sondrel_public_catalog", { language }).then(
      (answer) => {
        kept.set(language, { at: clock.now, answer });
        return answer;
      },
      (error) => {
        kept.delete(language);
        throw error;
      },
    );
    kept.set(language, { asking });
    return asking;
  };
}
