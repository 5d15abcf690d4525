// The public catalogue of the sign-up form (sondrel_public_catalog): the
// countries, the trial offer and whether sign-up is open. It changes
// rarely, so one answer is reused for 5 minutes instead of asking the
// service each time the form opens. The request to the service carries no
// language (the language only words the command's own error messages), so
// the answer is the same in every language: a change of language neither
// asks again nor loses the answer held, and offline the form still opens
// with it. A failure is not kept: the next opening asks again.

export const CATALOGUE_REUSE_MS = 5 * 60 * 1000;

// `clock.now` gives the time in ms.
export function createCatalogue(invoke, clock) {
  let kept = null; // { at, answer }
  let asking = null;

  // `language` words the error text of a failed call.
  return function catalogue(language) {
    if (asking) return asking;
    if (kept && clock.now - kept.at < CATALOGUE_REUSE_MS) return Promise.resolve(kept.answer);
    asking = invoke("sondrel_public_catalog", { language }).then(
      (answer) => {
        kept = { at: clock.now, answer };
        asking = null;
        return answer;
      },
      (error) => {
        asking = null;
        throw error;
      },
    );
    return asking;
  };
}
