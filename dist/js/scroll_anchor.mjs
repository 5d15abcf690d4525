// Keeping a row still while something above it in the same scrolling
// column appears, changes height or goes away. Browsers with CSS scroll
// anchoring do this themselves; WebKitGTK does not, so a row the skipper
// has just clicked would jump away from under the pointer by the height of
// what was drawn above it, and the next click would land on another row.
// The cure is to measure the row before and after the change and scroll
// the column by the difference.

// Runs `change` and scrolls `scroller` so that `anchor` ends where it
// started on screen; without an anchor it only runs `change`. Where the
// column cannot scroll that far (its top, or a short content) the browser
// stops the scroll and the row moves by what is left.
export function keepInPlace(scroller, anchor, change) {
  if (!anchor) {
    change();
    return;
  }
  const before = anchor.getBoundingClientRect().top;
  change();
  const shift = anchor.getBoundingClientRect().top - before;
  if (shift !== 0) scroller.scrollTop += shift;
}
