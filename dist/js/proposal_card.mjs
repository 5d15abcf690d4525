// The card of a map setup that the assistant proposes: its title and
// reason, what it names (workspace, layers, species, weather, day) and the
// place to look at, with Apply and Dismiss. The assistant changes nothing
// itself; the skipper decides. This map draws no data layers, so applying
// moves the map to the proposed place, and the card says so when it names
// layers.
import { el, button } from "./dom.mjs";
import { t, tOr } from "./i18n.mjs";
import { position } from "./format.mjs";
import { namesLayers, proposalLines } from "./map_proposal.mjs";

function lineNode(line) {
  const names = line.values.map((id) => (line.key === "date" ? id : tOr("layer." + id, id)));
  return el("div", { className: "proposal-line" }, [
    el("span", { className: "muted", text: t("proposal." + line.key) + ": " }),
    el("span", { text: names.join(", ") }),
  ]);
}

// `state` is "new", "applied" or "dismissed"; a dismissed card keeps one
// line so that the answer still shows a suggestion was made.
export function proposalCard(proposal, state, { onApply, onDismiss }) {
  if (state === "dismissed") {
    return el("div", { className: "proposal-card card muted", text: t("proposal.dismissed", { title: proposal.title }) });
  }
  const centre = proposal.center;
  const actions = [];
  if (centre && state !== "applied") actions.push(button(t("proposal.apply"), () => onApply(proposal), "primary"));
  if (state !== "applied") actions.push(button(t("proposal.dismiss"), () => onDismiss(proposal)));
  return el("div", { className: "proposal-card card", attrs: { "data-proposal": proposal.id } }, [
    el("div", { className: "proposal-head" }, [
      el("span", { className: "muted", text: t("proposal.heading") }),
      el("strong", { text: proposal.title }),
    ]),
    proposal.reason ? el("div", { className: "proposal-reason", text: proposal.reason }) : null,
    ...proposalLines(proposal).map(lineNode),
    centre
      ? el("div", { className: "proposal-line" }, [
          el("span", { className: "muted", text: t("proposal.centre") + ": " }),
          el("span", { text: t("proposal.place", { position: position(centre.lat, centre.lon), zoom: String(centre.zoom) }) }),
        ])
      : null,
    namesLayers(proposal) ? el("div", { className: "muted", text: t(centre ? "proposal.layersNotDrawn" : "proposal.nothingToApply") }) : null,
    state === "applied" ? el("div", { className: "proposal-done", text: t("proposal.applied") }) : null,
    actions.length ? el("div", { className: "actions" }, actions) : null,
  ]);
}
