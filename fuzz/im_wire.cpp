// Any bytes as what the IM link reads from the service: the first byte picks an events reply, a
// login reply or a bare message (the wire text of a peer's message); the rest is the body. Every
// message the readers hand on is read as the client reads it, and a message it takes must come
// back the same from its own wire text and its stored bodies.

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "platform/core/Log.h"
#include "platform/kits/IMWire.h"

namespace {

using namespace platform::kits;

void readMessage(const std::string& wire) {
    auto message = fromWire(wire);
    if (!message) return;
    fuzz::require(!message->messageId.empty() && !message->from.empty() && !message->to.empty(),
                  "a message taken has its id, sender and receiver");
    (void)searchableText(*message);
    auto again = fromWire(toWire(*message));
    fuzz::require(again != nullptr, "a message taken reads back from its own wire text");
    fuzz::require(again->messageId == message->messageId && again->from == message->from && again->to == message->to &&
                      again->timestamp == message->timestamp,
                  "a message's wire text keeps its id, sender, receiver and time");
    fuzz::require(again->messageBodies.size() == message->messageBodies.size(), "a message's wire text keeps its bodies");
    if (message->ext) fuzz::require(!message->ext->contains("isPlayed"), "the played mark never comes from the wire");
    auto stored = bodiesFromText(bodiesToText(message->messageBodies));
    fuzz::require(stored && stored->size() == message->messageBodies.size(), "a message's bodies read back from the store's text");
}

void readEvents(const std::optional<IMEventsReply>& reply) {
    if (!reply) return;
    for (const auto& event : reply->events) {
        if (event.kind == IMEvent::Kind::Message) readMessage(event.wire);
        if (event.kind == IMEvent::Kind::Receipt)
            fuzz::require(!event.receipt.chatId.empty() && !event.receipt.from.empty(), "a receipt names its message and reader");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::LogCapture quiet;
    if (size == 0) return 0;
    const std::string_view body(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
    case 0:
        readEvents(readEventsReply(body));
        break;
    case 1: {
        auto reply = readLoginReply(body);
        if (reply) fuzz::require(!reply->session.empty(), "a login reply taken has its session");
        readEvents(reply);
        break;
    }
    default:
        readMessage(std::string(body));
        break;
    }
    return 0;
}
