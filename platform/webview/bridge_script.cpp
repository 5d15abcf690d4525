#include "webview/bridge_script.hpp"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace sondrel::webview {

namespace {

// Ordering: the back end sends answers, events and channel messages in one
// ordered stream. Each message is handed to the page in a task of its own
// (a MessageChannel tick), so the promise reactions of an answer run before
// the next event's handlers, as they were sent.
//
// Call ids start at a random point for every document, so that an answer
// meant for the previous document can never settle a call of this one.
constexpr std::string_view kScript = R"JS((function () {
  'use strict';
  if (window.sondrel) return;
  const port = window.webkit && window.webkit.messageHandlers &&
    window.webkit.messageHandlers.sondrel;
  if (!port) return;
  const callKey = '@CALL_KEY@';

  let lastId = Math.floor(Math.random() * 0x100000000) * 0x1000;
  const nextId = () => ++lastId;
  const pendingCalls = new Map();
  const channels = new Map();
  const eventHandlers = new Map();

  class Channel {
    constructor() {
      this.id = nextId();
      this.onmessage = () => {};
      channels.set(this.id, this);
    }
    toJSON() { return { __sondrelChannelId: this.id }; }
  }

  function invoke(command, args = {}) {
    return new Promise((resolve, reject) => {
      const id = nextId();
      pendingCalls.set(id, { resolve, reject });
      try {
        port.postMessage(callKey + JSON.stringify({ id, cmd: command, args }));
      } catch (error) {
        pendingCalls.delete(id);
        reject(String(error));
      }
    });
  }

  async function listen(event, handler) {
    const id = nextId();
    eventHandlers.set(id, { event, handler });
    try {
      await invoke('core:event|listen', { event, handler: id });
    } catch (error) {
      eventHandlers.delete(id);
      throw error;
    }
    return () => {
      eventHandlers.delete(id);
      return invoke('core:event|unlisten', { event, eventId: id });
    };
  }

  function report(error) { console.error(error); }

  function deliverOne(message) {
    if (message.kind === 'answer') {
      const call = pendingCalls.get(message.id);
      if (!call) return;
      pendingCalls.delete(message.id);
      if (message.ok) call.resolve(message.value); else call.reject(message.value);
    } else if (message.kind === 'event') {
      for (const [id, entry] of eventHandlers) {
        if (entry.event !== message.event) continue;
        try { entry.handler({ event: message.event, id, payload: message.payload }); }
        catch (error) { report(error); }
      }
    } else if (message.kind === 'channel') {
      const channel = channels.get(message.id);
      if (!channel || typeof channel.onmessage !== 'function') return;
      try { channel.onmessage(message.message); } catch (error) { report(error); }
    }
  }

  const queue = [];
  const pump = new MessageChannel();
  let scheduled = false;
  const schedule = () => {
    if (!scheduled) { scheduled = true; pump.port2.postMessage(null); }
  };
  pump.port1.onmessage = () => {
    scheduled = false;
    const message = queue.shift();
    if (queue.length > 0) schedule();
    if (message !== undefined) deliverOne(message);
  };

  Object.defineProperty(window, '__sondrelBridge', {
    value: Object.freeze({
      deliver(batch) { for (const message of batch) queue.push(message); schedule(); }
    })
  });
  Object.defineProperty(window, 'sondrel', {
    value: Object.freeze({ invoke, listen, Channel }),
    enumerable: true
  });
})();
)JS";

}  // namespace

constexpr std::string_view kKeyPlaceholder = "@CALL_KEY@";

std::string new_call_key() {
    std::uint8_t bytes[16];
    std::size_t filled = 0;
    while (filled < sizeof bytes) {
        const ssize_t got = getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (got < 0 && errno == EINTR) continue;
        // Without the system's random source no key can be trusted.
        if (got <= 0) std::abort();
        filled += static_cast<std::size_t>(got);
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string key;
    for (std::uint8_t byte : bytes) {
        key += kHex[byte >> 4];
        key += kHex[byte & 0x0f];
    }
    return key;
}

std::string bridge_script(std::string_view call_key) {
    std::string script(kScript);
    script.replace(script.find(kKeyPlaceholder), kKeyPlaceholder.size(), call_key);
    return script;
}

std::optional<std::string_view> call_text_with_key(std::string_view posted,
                                                   std::string_view call_key) {
    if (call_key.empty() || !posted.starts_with(call_key)) return std::nullopt;
    return posted.substr(call_key.size());
}

}  // namespace sondrel::webview
