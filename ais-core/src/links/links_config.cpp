/*
 * The default configuration is just the member initializers of LinksConfig.
 */
#include "links/links_config.hpp"

namespace sondrel::links {

LinksConfig links_config_default() { return LinksConfig{}; }

}  // namespace sondrel::links
