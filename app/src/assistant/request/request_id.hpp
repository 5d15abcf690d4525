// The ids the page gives a chat question (request, conversation, the two
// messages): the chat store's id rule, so that what passes here can be
// stored: 1 to 80 bytes of ASCII letters, digits, "-" and "_".
#pragma once

#include <string_view>

#include "store/chat_store.hpp"

namespace sondrel {

inline bool is_valid_request_id(std::string_view id) { return is_valid_chat_id(id); }

}  // namespace sondrel
