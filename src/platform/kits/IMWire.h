#pragma once
// A message as text: the JSON object the IM services carry and the store keeps its bodies in.
//   {"id", "from", "to", "chatType", "timestamp", "encrypted", "ext": {...} (absent: none),
//    "bodies": [{"type": "txt", "text"} | {"type": "img"|"video"|"audio"|"file", "name",
//    "remotePath", "length", "thumbnailRemotePath", "width", "height", "thumbnailWidth",
//    "thumbnailHeight", "duration"} | {"type": "loc", "latitude", "longitude", "address"} |
//    {"type": "cmd", "action"}]}
// Only what travels is written: local paths and download states stay on the device. Reading
// checks every field's type and takes nothing else; a text that is not such an object gives none.

#include <optional>
#include <string>

#include "platform/core/JsonFwd.h"
#include "platform/kits/IMMessage.h"

namespace platform::kits {

std::string toWire(const IMMessage& message);
// A received message: files not fetched yet (download state Pending), states of a new arrival.
IMMessageRef fromWire(const std::string& wire);

// The bodies alone, with what stays on this device (local paths, download states): the store's form.
std::string bodiesToText(const IMMessageBodies& bodies);
std::optional<IMMessageBodies> bodiesFromText(const std::string& text);

// The words of a message a word list is checked against: its text bodies and its location's address.
std::string searchableText(const IMMessage& message);

}  // namespace platform::kits
