// Keeping a row still while something above it in the same scrolling
// column appears, changes height or goes away. Browsers with CSS scroll
// anchoring do this themselves; WebKitGTK does not, so a row under the
// skipper's pointer would jump away by the height of what was drawn above
// it, and the next click would land on another row.
// The cure is to measure the row before and after the change and scroll
// the column by the difference.
//
// A list shorter than the column cannot scroll at all, so the column ends
// with an empty `room` that grows by what the scroll lacks; the owner
// empties it when the pointer has left, when a jump no longer matters.

// Runs `change` and scrolls `scroller` so that `anchor` ends where it
// started on screen; without an anchor it only runs `change`. Above the
// column's top nothing can be added, so there the row moves by what is left.
export function keepInPlace(scroller, anchor, room, change) {
  if (!anchor) {
    change();
    return;
  }
  const before = anchor.getBoundingClientRect().top;
  change();
  const shift = anchor.getBoundingClientRect().top - before;
  if (shift === 0) return;
  const wanted = scroller.scrollTop + shift;
  scroller.scrollTop = wanted;
  // (A scroll stops at whole pixels: a fraction left over is no jump.)
  if (wanted - scroller.scrollTop >= 1) {
    // A column that was not full must first be filled: what the scroll
    // lacks and one column's height more is always enough at one go.
    const lack = wanted - scroller.scrollTop;
    room.style.height = (parseFloat(room.style.height) || 0) + lack + scroller.clientHeight + "px";
    scroller.scrollTop = wanted;
  }
}
