// The side panel's tabs: one panel shown at a time; `onChange` hears the
// newly shown tab's name.
export function createTabs(root, onChange) {
  const buttons = [...root.querySelectorAll("[data-tab]")];
  const panels = [...document.querySelectorAll("[data-panel]")];
  let current = null;

  function show(name) {
    if (name === current) return;
    current = name;
    for (const b of buttons) b.setAttribute("aria-selected", String(b.dataset.tab === name));
    for (const p of panels) p.hidden = p.dataset.panel !== name;
    onChange(name);
  }

  for (const b of buttons) b.addEventListener("click", () => show(b.dataset.tab));
  return { show, current: () => current };
}
