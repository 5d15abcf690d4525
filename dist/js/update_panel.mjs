// The update bar above the map. It shows a release the program offers (its
// version, date and notes), installs it when the skipper agrees, following
// the download on the install's channel, and stays until the program starts
// again from the new release. A forced update offers quitting instead of
// "later". A failed install shows the program's text and can be tried again.
import { el, button, clear } from "./dom.mjs";
import { t, onLanguageChange } from "./i18n.mjs";
import { errorText } from "./bridge.mjs";
import { scheduleUpdateChecks, followDownload } from "./updates.mjs";

function megabytes(bytes) {
  return (bytes / (1024 * 1024)).toFixed(1) + " MB";
}

// invoke: the bridge call; Channel: the bridge's channel class; onError:
// where failed checks and a failed quit go (they change nothing shown).
export function createUpdatePanel(invoke, { Channel, onError = () => {} }) {
  const element = el("section", { className: "update-bar", attrs: { "aria-live": "polite" } });
  element.hidden = true;
  let offer = null; // the latest UpdateInfo, or null
  let download = null; // followDownload() while an install runs
  let failure = null; // the text of the last failed install
  let later = false; // "later" hides an optional offer until another version comes

  function progressLines() {
    const percent = download.percent();
    let text;
    if (download.progress.finished) text = t("update.installing");
    else if (percent !== null) text = t("update.downloading", { percent });
    else text = t("update.downloadingSize", { size: megabytes(download.progress.received) });
    return [
      el("progress", { attrs: { max: 100, value: percent } }),
      el("p", { className: "update-progress", text }),
    ];
  }

  function render() {
    clear(element);
    element.hidden = !offer || (later && !offer.forceUpdate && !download);
    if (element.hidden) return;
    const title = [
      el("strong", { text: t("update.available", { version: offer.version }) }),
      el("span", { className: "muted", text: t("update.current", { version: offer.currentVersion }) }),
    ];
    if (offer.pubDate) title.push(el("span", { className: "muted", text: t("update.published", { date: offer.pubDate }) }));
    element.appendChild(el("div", { className: "update-title" }, title));
    if (offer.notes !== null && offer.notes !== undefined) {
      element.appendChild(el("pre", { className: "update-notes", text: offer.notes }));
    }
    if (offer.forceUpdate) element.appendChild(el("p", { className: "update-forced", text: t("update.forced") }));
    if (download) {
      for (const line of progressLines()) element.appendChild(line);
      return;
    }
    if (failure !== null) element.appendChild(el("p", { className: "error", text: t("update.failed", { reason: failure }) }));
    element.appendChild(el("div", { className: "update-actions" }, [
      button(t("update.install"), install, "primary"),
      offer.forceUpdate ? button(t("update.quit"), quit) : button(t("update.later"), () => {
        later = true;
        render();
      }),
    ]));
  }

  // One check; what it finds replaces the offer shown, unless an install
  // runs (the program then keeps the offer being installed too).
  async function check() {
    const info = await invoke("update_check");
    if (download) return info;
    if (!info || !offer || info.version !== offer.version) {
      later = false;
      failure = null;
    }
    offer = info || null;
    render();
    return info;
  }

  // Resolves when the program answers, which it does only when the install
  // failed: on success the application starts again.
  async function install() {
    if (!offer || download) return;
    failure = null;
    const following = followDownload();
    download = following;
    const channel = new Channel();
    channel.onmessage = (message) => {
      if (download !== following) return;
      following.apply(message);
      render();
    };
    render();
    try {
      await invoke("update_install", { onEvent: channel });
    } catch (error) {
      failure = errorText(error);
    }
    download = null;
    render();
  }

  function quit() {
    return invoke("app_quit").catch(onError);
  }

  onLanguageChange(render);
  return {
    element,
    check,
    install,
    // Checks 5 s from now, every 4 hours and when the network is back.
    start(clock, events) {
      return scheduleUpdateChecks(check, clock, events, onError);
    },
  };
}
