// The page's two clocks. The machine's clock (`wallMs`) gives the times the
// program writes and reads, but it can be stepped at any moment, back or
// forward (a laptop put right by GPS or the network). The monotonic clock
// (`monotonicMs`) only runs on: it measures how long ago something was
// seen and paces what is done again and again. A moment is both clocks'
// times, { wallMs, monotonicMs }. Tests hand in clocks of their own and
// step them independently.

export const machineClocks = {
  wallMs: () => Date.now(),
  monotonicMs: () => performance.now(),
};

export function momentOf(clocks) {
  return { wallMs: clocks.wallMs(), monotonicMs: clocks.monotonicMs() };
}

// How far the machine's clock may fall behind the monotonic one before it
// counts as set back: the program judges its times in whole seconds.
const CLOCK_SET_BACK_MS = 1000;

// Whether the machine's clock was set back between the moments `then` and
// `now`: it shows less time gone by than the monotonic clock. (A machine
// that slept shows more: its monotonic clock stands still meanwhile.)
export function clockSetBack(then, now) {
  return now.wallMs - then.wallMs < now.monotonicMs - then.monotonicMs - CLOCK_SET_BACK_MS;
}
