// The plans and prepaid credits of the maker's online service, as the page
// reads them: the list comes from the maker's API through the program's
// proxy command (desktop_api), and card payment happens on the maker's own
// payment page in the program's payment window (open_pay_window). Links
// leave the page only through the program: maker pages with open_external,
// the public pages of the fishing-regulation authorities with
// open_fishing_zone_source. This module holds the rules; plans_panel.mjs
// draws them.

export const PLANS_URL = "https://api.halvoria.com/api/v1/plans";
export const PRICING_PAGE = "https://halvoria.com/pricing";

// The public regulation pages the program opens (its allow-list).
// Each is named by a text key, in the page's language.
export const REGULATION_SOURCES = [
  { url: "https://www.fisheries.go.th/", key: "plans.source.thFisheries" },
  { url: "https://www4.fisheries.go.th/", key: "plans.source.thFisheriesRules" },
  { url: "https://www.dmcr.go.th/", key: "plans.source.thMarine" },
  { url: "https://tongcucthuysan.gov.vn/", key: "plans.source.vnFisheries" },
];

// The arguments of desktop_api for the plan list, in the page's language.
export function plansCallArgs(language) {
  return { call: { url: PLANS_URL, method: "GET", acceptLanguage: language } };
}

function firstText(item, keys) {
  for (const key of keys) {
    if (typeof item[key] === "string" && item[key].trim() !== "") return item[key].trim();
  }
  return null;
}

function firstNumber(item, keys) {
  for (const key of keys) {
    if (typeof item[key] === "number" && Number.isFinite(item[key])) return item[key];
  }
  return null;
}

// desktop_api's refusal when the maker's server cannot be reached: the
// panel's own note says that already, so the reason is not repeated.
export const UNREACHABLE_TEXT = "Không kết nối được máy chủ Halvoria";

// What the panel shows when the plans could not be read: the note of an
// unreachable server alone, or the note of plans that cannot be shown with
// the program's or the server's reason under it.
export function plansFailure(reason) {
  return reason === UNREACHABLE_TEXT
    ? { key: "plans.offline", reason: "" }
    : { key: "plans.unavailable", reason };
}

// One plan or credit pack as the page shows it; null for an entry without
// a name.
export function readOffer(item) {
  if (!item || typeof item !== "object") return null;
  const name = firstText(item, ["name", "title"]);
  if (name === null) return null;
  return {
    id: item.id === undefined ? null : item.id,
    name,
    price: firstNumber(item, ["price", "amount"]),
    currency: firstText(item, ["currency"]),
    period: firstText(item, ["period", "interval"]),
    current: item.current === true,
    payUrl: firstText(item, ["payUrl", "checkoutUrl", "url"]),
  };
}

function offers(list) {
  return Array.isArray(list) ? list.map(readOffer).filter(Boolean) : [];
}

// The answer of desktop_api: { online: true, plans, credits } for a 2xx
// JSON answer, else { online: false, reason } with the server's message or
// its status.
export function readPlansAnswer(answer) {
  if (!answer || typeof answer.status !== "number") return { online: false, reason: "" };
  const body = answer.json;
  if (answer.status < 200 || answer.status > 299) {
    const message = body && typeof body.message === "string" && body.message ? body.message : "HTTP " + answer.status;
    return { online: false, reason: message };
  }
  const result = body && typeof body === "object" && "result" in body ? body.result : body;
  if (Array.isArray(result)) return { online: true, plans: offers(result), credits: [] };
  if (!result || typeof result !== "object") return { online: false, reason: "HTTP " + answer.status };
  return { online: true, plans: offers(result.plans), credits: offers(result.credits || result.packs) };
}

// A price in the page's locale: with its currency when it names one.
export function priceText(offer, locale) {
  if (offer.price === null) return "";
  if (offer.currency && /^[A-Z]{3}$/.test(offer.currency)) {
    try {
      return new Intl.NumberFormat(locale, { style: "currency", currency: offer.currency }).format(offer.price);
    } catch (_) {
      // an unknown currency is written as a number with its code
    }
  }
  const number = new Intl.NumberFormat(locale).format(offer.price);
  return offer.currency ? number + " " + offer.currency : number;
}

// The arguments of open_pay_window for an offer, or null when the offer has
// no payment page.
export function payWindowArgs(offer) {
  return offer.payUrl ? { url: offer.payUrl, title: offer.name } : null;
}

// "pay-window" {"state": "closed"}: the payment window has gone.
export function isPayWindowClosed(event) {
  return Boolean(event && event.payload && event.payload.state === "closed");
}
