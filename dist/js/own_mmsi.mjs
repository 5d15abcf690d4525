// The own vessel's MMSI as typed: nine digits in practice, any whole number
// the program reads (0 to 4,294,967,295); an empty field clears it.
import { t } from "./i18n.mjs";

export function ownMmsiArgs(text) {
  const trimmed = String(text).trim();
  if (!trimmed) return { args: { mmsi: null } };
  if (!/^\d+$/.test(trimmed) || Number(trimmed) > 4294967295) {
    return { error: t("mmsi.invalid", { value: trimmed }) };
  }
  return { args: { mmsi: Number(trimmed) } };
}
