#pragma once
// A message as text: the JSON object the IM services carry and the store keeps its bodies in.
//   {"id", "from", "to", "chatType", "timestamp", "encrypted", "ext": {...} (absent: none),
//    "bodies": [{"type": "txt", "text"} | {"type": "img"|"video"|"audio"|"file", "name",
//    "remotePath", "length", "thumbnailRemotePath", "width", "height", "thumbnailWidth",
//    "thumbnailHeight", "duration"} | {"type": "loc", "latitude", "longitude", "address"} |
//    {"type": "cmd", "action"}]}
// Only what travels is written: local paths, download states and the voice's played mark (the
// extension's "isPlayed", the receiver's own) stay on the device. Reading checks every field's
// type and takes nothing else; a text that is not such an object gives none.
//
// The replies of the stand-in's IM service that carry events (login and events, IMRemote.h) are
// read here too, one event at a time: an event that cannot be read (a message nested deeper than
// "MaxJsonDepth", a wrong shape, an unknown kind) is one Unreadable event with its seq, and the
// others of the reply are taken all the same.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/JsonFwd.h"
#include "platform/kits/IMMessage.h"

namespace platform::kits {

// A new message id: 16 bytes of the secure generator as 32 hexadecimal digits, so nobody can
// foresee the id of another's message.
std::string newMessageId();

std::string toWire(const IMMessage& message);
// A received message: files not fetched yet (download state Pending), states of a new arrival.
IMMessageRef fromWire(const std::string& wire);

// The bodies alone, with what stays on this device (local paths, download states): the store's form.
std::string bodiesToText(const IMMessageBodies& bodies);
std::optional<IMMessageBodies> bodiesFromText(std::string_view text);

// The words of a message a word list is checked against: its text bodies and its location's address.
std::string searchableText(const IMMessage& message);

// One event of a reply: a message (its wire text), a read receipt of the peer, the end of the
// session for a login elsewhere, or one that cannot be read (skipped, its seq still counts).
struct IMEvent {
    enum class Kind { Message, Receipt, Kicked, Unreadable };
    Kind kind = Kind::Unreadable;
    std::optional<std::int64_t> seq;
    std::string wire;      // Message
    IMReceipt receipt;     // Receipt: chatId and from
};

struct IMEventsReply {
    std::string session;                // login: the session token
    std::optional<std::int64_t> after;  // login: the seq of its last event (or the confirmed cursor)
    std::vector<IMEvent> events;        // oldest first
};

// An events reply {"events": [...]}; none when it is not such an object (garbage, a wrong shape).
std::optional<IMEventsReply> readEventsReply(std::string_view body);
// A login reply {"session", "after", "events"}; none without a session text.
std::optional<IMEventsReply> readLoginReply(std::string_view body);

}  // namespace platform::kits
