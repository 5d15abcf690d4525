// What the assistant's commands and the spot and chat commands share: the
// three stores, the assistant turns that are running (each with the flag that
// cancels it) and the guide the page gave the assistant. The setup hook
// registers it once; every call gets the one shared value.
#pragma once

#include "assistant/guide/guide_slot.hpp"
#include "assistant/turn/running_requests.hpp"
#include "store/ais_store.hpp"
#include "store/chat_store.hpp"
#include "store/spot_store.hpp"

namespace sondrel {

struct AssistantState {
    AisStore ais;
    SpotStore spots;
    ChatStore chats;

    // Running requests by request id; empty at start.
    RunningRequests running_requests;

    // The guide the page sent; none at start.
    GuideSlot guide;

    AssistantState(AisStore ais_store, SpotStore spot_store, ChatStore chat_store)
        : ais(std::move(ais_store)), spots(std::move(spot_store)), chats(std::move(chat_store)) {}
};

}  // namespace sondrel
