// The events a page listens to. The page registers a listener through the
// built-in "core:event|listen" with an id of its own choosing; an event is
// sent to the page only while it has a listener for that name, and the
// page's bridge hands it to its handlers. A new document starts with none.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sondrel::webview {

class EventListeners {
public:
    void add(std::string event, std::uint64_t handler_id);
    void remove(std::string_view event, std::uint64_t handler_id);
    bool listening(std::string_view event) const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<std::pair<std::string, std::uint64_t>> listeners_;
};

// Event names are kept to letters, digits and "-", "/", ":", "_", so that
// a name is never mistaken for anything else on its way to the page.
bool is_valid_event_name(std::string_view event);

}  // namespace sondrel::webview
