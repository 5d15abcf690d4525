// The links configuration as the AIS panel edits it. ais_links_get_config
// answers a LinksConfig; the form holds its lists as texts ("10110, 2000")
// and its manual sources as rows; ais_links_set_config takes the whole
// configuration back (a missing key would take its default, so every key is
// always sent). The program checks the sources and answers its own texts;
// here only what cannot be sent at all is refused: a list entry that is not
// a whole number in the range the program reads. The form tells whether it
// differs from the configuration it was filled from, so that edits not yet
// saved are kept and shown as such until they are saved or discarded.
import { t } from "./i18n.mjs";

export const SOURCE_KINDS = ["udp", "tcp", "gpsd", "serial"];
const PORT_MAX = 65535;
const BAUD_MAX = 4294967295;

function listText(values) {
  return Array.isArray(values) ? values.join(", ") : "";
}

export function configToForm(config) {
  const c = config || {};
  return {
    autoConnect: c.autoConnect !== false,
    autoUdp: c.autoUdp !== false,
    udpPorts: listText(c.udpPorts),
    autoSerial: c.autoSerial !== false,
    serialBauds: listText(c.serialBauds),
    autoNetwork: c.autoNetwork !== false,
    tcpPorts: listText(c.tcpPorts),
    extraHosts: Array.isArray(c.extraHosts) ? c.extraHosts.join(", ") : "",
    sources: (Array.isArray(c.sources) ? c.sources : []).map(sourceToRow),
  };
}

function fieldText(value) {
  return value === null || value === undefined ? "" : String(value);
}

export function sourceToRow(source) {
  return {
    id: source.id || "",
    kind: SOURCE_KINDS.includes(source.kind) ? source.kind : "udp",
    enabled: source.enabled !== false,
    host: fieldText(source.host),
    port: fieldText(source.port),
    path: fieldText(source.path),
    baud: fieldText(source.baud),
    label: fieldText(source.label),
  };
}

export function emptySourceRow(kind = "udp") {
  return { id: "", kind, enabled: true, host: "", port: "", path: "", baud: "", label: "" };
}

// Which fields a kind of source uses (the others are sent as null).
export function sourceFields(kind) {
  switch (kind) {
    case "udp": return ["port"];
    case "tcp": return ["host", "port"];
    case "gpsd": return ["host", "port"];
    case "serial": return ["path", "baud"];
    default: return [];
  }
}

class FormError extends Error {}

function wholeNumber(text, max, what) {
  const trimmed = text.trim();
  if (!/^\d+$/.test(trimmed) || Number(trimmed) > max) {
    throw new FormError(t(what, { value: trimmed }));
  }
  return Number(trimmed);
}

export function parseNumberList(text, max, what) {
  return text.split(/[\s,;]+/).filter(Boolean).map((item) => wholeNumber(item, max, what));
}

export function parseHostList(text) {
  return text.split(/[\s,;]+/).filter(Boolean);
}

function optionalText(text) {
  const trimmed = text.trim();
  return trimmed ? trimmed : null;
}

function rowToSource(row) {
  const used = sourceFields(row.kind);
  const pick = (field, read) => (used.includes(field) && row[field].trim() ? read(row[field]) : null);
  return {
    id: row.id.trim(),
    kind: row.kind,
    enabled: Boolean(row.enabled),
    host: pick("host", optionalText),
    port: pick("port", (text) => wholeNumber(text, PORT_MAX, "config.badPort")),
    path: pick("path", optionalText),
    baud: pick("baud", (text) => wholeNumber(text, BAUD_MAX, "config.badBaud")),
    label: optionalText(row.label),
  };
}

// { args } ready for ais_links_set_config, or { error } with the text to show.
export function formToSetConfigArgs(form) {
  try {
    const config = {
      autoConnect: Boolean(form.autoConnect),
      autoUdp: Boolean(form.autoUdp),
      udpPorts: parseNumberList(form.udpPorts, PORT_MAX, "config.badPort"),
      autoSerial: Boolean(form.autoSerial),
      serialBauds: parseNumberList(form.serialBauds, BAUD_MAX, "config.badBaud"),
      autoNetwork: Boolean(form.autoNetwork),
      tcpPorts: parseNumberList(form.tcpPorts, PORT_MAX, "config.badPort"),
      extraHosts: parseHostList(form.extraHosts),
      sources: form.sources.map(rowToSource),
    };
    return { args: { config } };
  } catch (error) {
    if (error instanceof FormError) return { error: error.message };
    throw error;
  }
}

// What a form would make the program keep, for comparing two forms: the
// configuration it sends when it can be sent, else its fields as typed. A
// source's id is left out: the program makes it from the endpoint, so an
// endpoint typed back as it was is no change.
function formMeaning(form) {
  const built = formToSetConfigArgs(form);
  if (built.args) {
    const config = { ...built.args.config, sources: built.args.config.sources.map(({ id, ...source }) => source) };
    return JSON.stringify(config);
  }
  const typed = {};
  for (const name of ["autoConnect", "autoUdp", "udpPorts", "autoSerial", "serialBauds", "autoNetwork", "tcpPorts", "extraHosts"]) {
    typed[name] = form[name];
  }
  typed.sources = form.sources.map((row) => [row.kind, row.enabled, row.host, row.port, row.path, row.baud, row.label]);
  return "typed " + JSON.stringify(typed);
}

// Whether `current` holds edits that `saved` (the form as last loaded) has
// not; with nothing loaded yet there is nothing to lose.
export function hasUnsavedEdits(saved, current) {
  if (!saved) return false;
  return formMeaning(saved) !== formMeaning(current);
}
