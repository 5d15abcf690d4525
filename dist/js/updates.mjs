// When the page asks the program for updates, and how it follows a
// download. The page checks 5 s after it starts (so the first check does not
// compete with the map's start), every 4 hours after that, and whenever the
// system reports that the network is back. An install reports its download
// as "started", "progress" and "finished" messages; followDownload turns
// them into the numbers a progress bar needs.

export const FIRST_CHECK_MS = 5000;
export const CHECK_EVERY_MS = 4 * 60 * 60 * 1000;

// check(): runs one check (returns a promise); its failures are handed to
// onError and never stop the schedule. clock: {setTimeout, clearTimeout,
// setInterval, clearInterval}; events: the object that fires "online"
// (the window). Returns a function that stops the schedule.
export function scheduleUpdateChecks(check, clock, events, onError) {
  const run = () => {
    Promise.resolve()
      .then(check)
      .catch((error) => {
        if (onError) onError(error);
      });
  };
  const first = clock.setTimeout(run, FIRST_CHECK_MS);
  const repeat = clock.setInterval(run, CHECK_EVERY_MS);
  events.addEventListener("online", run);
  return function stop() {
    clock.clearTimeout(first);
    clock.clearInterval(repeat);
    events.removeEventListener("online", run);
  };
}

// The progress of one download: received bytes, the total when the
// program knows it (null otherwise), and whether the body is complete.
export function followDownload() {
  const progress = { received: 0, total: null, finished: false };
  return {
    progress,
    // One message of the install's channel.
    apply(message) {
      if (message.event === "started") {
        progress.total = message.data ? message.data.contentLength : null;
      } else if (message.event === "progress") {
        progress.received += message.data.chunkLength;
      } else if (message.event === "finished") {
        progress.finished = true;
      }
      return progress;
    },
    // 0 to 100, or null while the total is unknown.
    percent() {
      if (progress.finished) return 100;
      if (!progress.total) return null;
      return Math.min(100, Math.floor((progress.received * 100) / progress.total));
    },
  };
}
