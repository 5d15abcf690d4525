// The own MMSI that the link workers put into own-ship GPS reports is a copy
// of the AIS store's setting, kept in the links' options so that a worker
// reads it without the store lock. Two writers keep the copy: the supervisor
// every 30 s (the setting may have been written by anyone), and the command
// that changes the setting, before it answers, so that GPS fixes follow the
// change at once rather than up to 30 s later.
//
// Both read the setting and write the copy under the store lock. Otherwise
// a refresh that read the setting just before a change could write its old
// value after the change's own refresh, and the links would carry the
// former MMSI again until the next round.
#pragma once

#include "links/links_manager.hpp"

namespace sondrel::links {

// The store's own MMSI into the options (all ones for none); a store error,
// or a setting that is not a number, keeps the cached value.
void refresh_own_mmsi(LinksManager& manager);

}  // namespace sondrel::links
