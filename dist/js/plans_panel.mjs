// The plans panel: the service's plans and prepaid credits, each with its
// card payment in the payment window, the maker's pricing page and the
// fishing-regulation authorities' pages. Without a reachable server it says
// so, with the reason and a way to try again; it is never blank. When the
// payment window closes the list is read again, so a new plan or credit
// shows at once.
import { byId, el, clear, button, showMessage } from "./dom.mjs";
import { errorText } from "./bridge.mjs";
import { t, locale, getLanguage } from "./i18n.mjs";
import {
  PRICING_PAGE, REGULATION_SOURCES, plansCallArgs, readPlansAnswer, plansFailure, priceText, payWindowArgs,
} from "./plans.mjs";

export function createPlansPanel(invoke) {
  let state = null; // null: loading; else the read answer
  let reading = null;
  let retrying = false; // the retry button's read is running

  // The retry button shows that it was pressed: it says so and waits,
  // and the note it stands in stays until the answer comes.
  function renderRetry() {
    const retry = byId("plans-retry");
    retry.disabled = retrying;
    retry.dataset.t = retrying ? "plans.retrying" : "plans.retry";
    retry.textContent = t(retry.dataset.t);
    if (retrying) retry.setAttribute("aria-busy", "true");
    else retry.removeAttribute("aria-busy");
  }

  const message = () => byId("plans-message");

  async function open(command, args) {
    try {
      await invoke(command, args);
      showMessage(message(), "", false);
    } catch (error) {
      showMessage(message(), errorText(error), true);
    }
  }

  function offerRow(offer) {
    const pay = payWindowArgs(offer);
    return el("li", { className: offer.current ? "offer current" : "offer" }, [
      el("strong", { text: offer.name }),
      el("span", { className: "muted", text: [priceText(offer, locale()), offer.period].filter(Boolean).join(" / ") }),
      offer.current ? el("span", { className: "chip chip-on", text: t("plans.current") }) : null,
      pay ? button(t("plans.payCard"), () => open("open_pay_window", pay), "primary") : null,
    ]);
  }

  function render() {
    const offline = byId("plans-offline");
    const list = clear(byId("plans-list"));
    const credits = clear(byId("plans-credits"));
    if (state === null) {
      offline.hidden = true;
      list.appendChild(el("li", { className: "muted", text: t("working") }));
      return;
    }
    if (!state.online) {
      const failure = plansFailure(state.reason);
      const note = byId("plans-offline-text");
      note.dataset.t = failure.key;
      note.textContent = t(failure.key);
      offline.querySelector(".reason").textContent = failure.reason;
      offline.hidden = false;
      return;
    }
    offline.hidden = true;
    if (state.plans.length === 0) list.appendChild(el("li", { className: "muted", text: t("plans.none") }));
    for (const offer of state.plans) list.appendChild(offerRow(offer));
    for (const offer of state.credits) credits.appendChild(offerRow(offer));
  }

  async function read() {
    try {
      state = readPlansAnswer(await invoke("desktop_api", plansCallArgs(getLanguage())));
    } catch (error) {
      state = { online: false, reason: errorText(error) };
    }
    render();
  }

  function load() {
    if (!reading) {
      state = null;
      render();
      reading = read().finally(() => {
        reading = null;
      });
    }
    return reading;
  }

  function drawLinks() {
    const sources = clear(byId("regulation-sources"));
    for (const source of REGULATION_SOURCES) {
      sources.appendChild(el("li", {}, [button(t(source.key), () => open("open_fishing_zone_source", { url: source.url }), "source")]));
    }
  }

  byId("plans-retry").addEventListener("click", () => {
    if (reading) return reading;
    retrying = true;
    renderRetry();
    reading = read().finally(() => {
      reading = null;
      retrying = false;
      renderRetry();
    });
    return reading;
  });
  byId("plans-pricing").addEventListener("click", () => open("open_external", { url: PRICING_PAGE }));
  drawLinks();

  return {
    load,
    rerender() {
      render();
      drawLinks();
    },
    // The payment window has gone: the plan or the credits may have changed.
    payWindowClosed() {
      showMessage(message(), () => t("plans.windowClosed"), false);
      return load();
    },
  };
}
