// The page's one road to the program: window.sondrel.invoke, which the
// window injects. Calls are rejected with the program's error value,
// normally a text; the page shows that text as it is, so this module also
// turns any rejection into the text to show.

// Invokes a command; a missing bridge (the page opened outside the
// application) is a rejection like any other.
export function createBridge(host = globalThis.window) {
  return {
    invoke(command, args = {}) {
      const bridge = host && host.sondrel;
      if (!bridge || typeof bridge.invoke !== "function") {
        return Promise.reject("the connection to the application is missing");
      }
      return bridge.invoke(command, args);
    },
    // Listens to an event of the program; a promise of the unlisten function.
    listen(event, handler) {
      const bridge = host && host.sondrel;
      if (!bridge || typeof bridge.listen !== "function") {
        return Promise.reject("the connection to the application is missing");
      }
      return bridge.listen(event, handler);
    },
  };
}

export function errorText(error) {
  if (typeof error === "string") return error;
  if (error && typeof error.message === "string") return error.message;
  try {
    return JSON.stringify(error);
  } catch (_) {
    return String(error);
  }
}

// "Command {name} not found": the program does not offer the command (yet).
// The page then shows a calm "not available" note instead of an error.
export function isMissingCommand(error) {
  return /^Command \S+ not found$/.test(errorText(error));
}
