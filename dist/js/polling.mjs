// When the page asks the program again. The program expects ais_live every
// 2 s (every 10 s after more than three failures in a row), and
// ais_links_status every 2 s while the AIS panel is open and every 10 s
// while it is closed; neither while the window is hidden.

export const LIVE_EVERY_MS = 2000;
export const LIVE_SLOW_EVERY_MS = 10000;
export const LIVE_FAILURES_BEFORE_SLOWING = 3;
export const LINKS_OPEN_EVERY_MS = 2000;
export const LINKS_CLOSED_EVERY_MS = 10000;

export function liveDelay(failuresInARow) {
  return failuresInARow > LIVE_FAILURES_BEFORE_SLOWING ? LIVE_SLOW_EVERY_MS : LIVE_EVERY_MS;
}

export function linksDelay(panelOpen) {
  return panelOpen ? LINKS_OPEN_EVERY_MS : LINKS_CLOSED_EVERY_MS;
}

// Runs `task` again `delay()` ms after each run ends, never two at once, and
// not at all while the document is hidden; showing it again runs at once.
// `env` holds the document and the timer functions (a test gives fakes).
export function createPoller(task, delay, env = globalThis) {
  const { document } = env;
  let timer = null;
  let running = false;

  const hidden = () => document.visibilityState === "hidden";

  function stopTimer() {
    env.clearTimeout(timer);
    timer = null;
  }

  function schedule() {
    stopTimer();
    if (!hidden()) timer = env.setTimeout(run, delay());
  }

  async function run() {
    timer = null;
    if (hidden() || running) return;
    running = true;
    try {
      await task();
    } finally {
      running = false;
      schedule();
    }
  }

  document.addEventListener("visibilitychange", () => {
    if (hidden()) stopTimer();
    else if (!running) run();
  });

  return {
    // Runs now (unless a run is under way), then on the usual pace.
    now() {
      stopTimer();
      run();
    },
    // The pace changed: the next run waits the new delay from now.
    reschedule() {
      if (!running) schedule();
    },
  };
}
