/*
 * Turns messages into JSON and back in two forms, the wire's and the store's, and splits the
 * service's replies into events. One pair of body functions serves both forms: their `local` flag
 * adds the paths and download states that belong to this device, which the wire form neither
 * writes nor believes. An event's message is kept as text in the event, in the form fromWire()
 * reads, so one that cannot be used leaves its neighbours whole. A missing or mistyped detail
 * falls back to an empty or zero value, while a missing id, sender, receiver or body list refuses
 * the message.
 */
#include "platform/kits/IMWire.h"

#include <nlohmann/json.hpp>

#include "platform/core/CryptoLibrary.h"
#include "platform/core/Json.h"

namespace platform::kits {

namespace {

struct BodyName {
    IMMessageBodyType type;
    const char* name;
};
// Read both ways, by nameOf() and typeNamed(). The names stand in stored bodies as well as on the
// wire: after a rename, typeNamed() no longer knows the old name and bodies already stored under
// it are refused.
constexpr BodyName kBodyNames[] = {
    {IMMessageBodyType::Text, "txt"},     {IMMessageBodyType::Image, "img"},   {IMMessageBodyType::Video, "video"},
    {IMMessageBodyType::Location, "loc"}, {IMMessageBodyType::Voice, "audio"}, {IMMessageBodyType::File, "file"},
    {IMMessageBodyType::Command, "cmd"},
};

const char* nameOf(IMMessageBodyType type) {
    for (const auto& entry : kBodyNames)
        if (entry.type == type) return entry.name;
    return "file";
}

// The match is exact. An unknown name gives none, which bodyFrom() turns into null and
// bodiesFrom() into a refusal of the whole list.
std::optional<IMMessageBodyType> typeNamed(const std::string& name) {
    for (const auto& entry : kBodyNames)
        if (name == entry.name) return entry.type;
    return std::nullopt;
}

// A value of another type counts as missing, so a caller cannot tell an absent key from an empty
// string; where that matters (ids, session) the empty result is what gets refused.
std::string text(const Json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

double number(const Json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_number() ? it->get<double>() : 0;
}

// Takes whole numbers alone: 12 gives 12, but 12.0 is a floating value to the parser and gives 0,
// where number() would accept both.
std::int64_t integer(const Json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_number_integer() ? it->get<std::int64_t>() : 0;
}

// True for a JSON true alone; 1 or "true" gives false.
bool boolean(const Json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_boolean() && it->get<bool>();
}

// A size, length or duration from the wire or the store: within [0, most], anything else (a
// negative, an absurd or a missing value) taken as unknown, 0.
constexpr double kMostPixels = 1 << 16;                  // a side of a picture or a movie
// 86400, well within an int, so the durations bounded by it can be cast to int without loss.
constexpr std::int64_t kMostSeconds = 24 * 60 * 60;      // a voice or a movie
constexpr std::int64_t kMostBytes = std::int64_t(1) << 40;   // a file

// Out of range becomes 0 rather than the nearest limit: with a most of 65536, a width of 65536
// stays and 70000 turns into 0, as does -5.
double boundedNumber(const Json& object, const char* key, double most) {
    const double value = number(object, key);
    return value >= 0 && value <= most ? value : 0;
}

std::int64_t boundedInteger(const Json& object, const char* key, std::int64_t most) {
    const std::int64_t value = integer(object, key);
    return value >= 0 && value <= most ? value : 0;
}

// The range check keeps the cast to values 0 to 3; a missing, non-integer or other number, such as
// 7, gives the fallback.
IMDownloadStatus statusFrom(const Json& object, const char* key, IMDownloadStatus fallback) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer()) return fallback;
    const auto value = it->get<int>();
    return value >= 0 && value <= 3 ? static_cast<IMDownloadStatus>(value) : fallback;
}

// One body as JSON; `local` adds what stays on this device.
Json bodyJson(const IMMessageBody& body, bool local) {
    Json out = Json::object();
    out["type"] = nameOf(body.messageBodyType());
    if (auto t = dynamic_cast<const IMTextMessageBody*>(&body)) out["text"] = t->text;
    if (auto l = dynamic_cast<const IMLocationMessageBody*>(&body)) {
        out["latitude"] = l->latitude;
        out["longitude"] = l->longitude;
        out["address"] = l->address;
    }
    if (auto c = dynamic_cast<const IMCommandMessageBody*>(&body)) out["action"] = c->action;
    // Images, videos and voices are file bodies too, so these checks are separate ifs and not a
    // chain: a video collects its fields here, in the visual step and in the duration step.
    if (auto f = dynamic_cast<const IMFileMessageBody*>(&body)) {
        out["name"] = f->displayName;
        out["remotePath"] = f->remotePath;
        out["length"] = f->fileLength;
        if (local) {
            out["localPath"] = f->localPath;
            out["status"] = static_cast<int>(f->attachmentDownloadStatus);
        }
    }
    if (auto v = dynamic_cast<const IMVisualMessageBody*>(&body)) {
        out["width"] = v->size.width;
        out["height"] = v->size.height;
        out["thumbnailWidth"] = v->thumbnailSize.width;
        out["thumbnailHeight"] = v->thumbnailSize.height;
        out["thumbnailRemotePath"] = v->thumbnailRemotePath;
        if (local) {
            out["thumbnailLocalPath"] = v->thumbnailLocalPath;
            out["thumbnailStatus"] = static_cast<int>(v->thumbnailDownloadStatus);
        }
    }
    if (auto v = dynamic_cast<const IMVideoMessageBody*>(&body)) out["duration"] = v->duration;
    if (auto v = dynamic_cast<const IMVoiceMessageBody*>(&body)) out["duration"] = v->duration;
    return out;
}

// Null for anything but an object with a known type. Other fields may be missing and take their
// empty values, so a body is refused for its kind, not for its details.
std::shared_ptr<IMMessageBody> bodyFrom(const Json& in, bool local) {
    if (!in.is_object()) return nullptr;
    const auto type = typeNamed(text(in, "type"));
    if (!type) return nullptr;
    // A received file is not here yet; a stored one says where it is.
    const auto fileStatus = local ? statusFrom(in, "status", IMDownloadStatus::Pending) : IMDownloadStatus::Pending;
    auto fill = [&](IMFileMessageBody& f) {
        f.displayName = text(in, "name");
        f.remotePath = text(in, "remotePath");
        f.fileLength = boundedInteger(in, "length", kMostBytes);
        // A path that arrives over the wire is ignored, so a peer cannot name a file on this
        // device as the body's own.
        f.localPath = local ? text(in, "localPath") : std::string();
        f.attachmentDownloadStatus = fileStatus;
    };
    auto fillVisual = [&](IMVisualMessageBody& v) {
        fill(v);
        // Each side is bounded by itself: 800 by -5 becomes 800 by 0.
        v.size = {boundedNumber(in, "width", kMostPixels), boundedNumber(in, "height", kMostPixels)};
        v.thumbnailSize = {boundedNumber(in, "thumbnailWidth", kMostPixels), boundedNumber(in, "thumbnailHeight", kMostPixels)};
        v.thumbnailRemotePath = text(in, "thumbnailRemotePath");
        v.thumbnailLocalPath = local ? text(in, "thumbnailLocalPath") : std::string();
        v.thumbnailDownloadStatus =
            local ? statusFrom(in, "thumbnailStatus", IMDownloadStatus::Pending) : IMDownloadStatus::Pending;
    };
    switch (*type) {
    case IMMessageBodyType::Text:
        return std::make_shared<IMTextMessageBody>(IMChatText{text(in, "text")});
    case IMMessageBodyType::Location:
        return std::make_shared<IMLocationMessageBody>(
            IMChatLocation{number(in, "latitude"), number(in, "longitude"), text(in, "address")});
    case IMMessageBodyType::Command:
        return std::make_shared<IMCommandMessageBody>(text(in, "action"));
    case IMMessageBodyType::Image: {
        auto body = std::make_shared<IMImageMessageBody>();
        fillVisual(*body);
        return body;
    }
    case IMMessageBodyType::Video: {
        auto body = std::make_shared<IMVideoMessageBody>();
        fillVisual(*body);
        body->duration = static_cast<int>(boundedInteger(in, "duration", kMostSeconds));
        return body;
    }
    case IMMessageBodyType::Voice: {
        auto body = std::make_shared<IMVoiceMessageBody>();
        fill(*body);
        body->duration = static_cast<int>(boundedInteger(in, "duration", kMostSeconds));
        // Has to come after fill() and the duration, being made from both. For a voice from the
        // wire its path is still empty.
        body->chatVoice = std::make_shared<IMChatVoice>(IMChatVoice{body->localPath, body->displayName, body->duration});
        return body;
    }
    case IMMessageBodyType::File: {
        auto body = std::make_shared<IMFileMessageBody>();
        fill(*body);
        return body;
    }
    }
    // Each type in the name table has a case above; a type added to the table without one would
    // end here and be refused as unreadable.
    return nullptr;
}

// Null entries are skipped, so the list written can be shorter than the one given.
Json bodiesJson(const IMMessageBodies& bodies, bool local) {
    Json out = Json::array();
    for (const auto& body : bodies)
        if (body) out.push_back(bodyJson(*body, local));
    return out;
}

// All or nothing: one unreadable body gives none for the list, so a message is never shown with a
// part silently gone. An empty array is a valid, empty list.
std::optional<IMMessageBodies> bodiesFrom(const Json& in, bool local) {
    if (!in.is_array()) return std::nullopt;
    IMMessageBodies bodies;
    for (const auto& item : in) {
        auto body = bodyFrom(item, local);
        if (!body) return std::nullopt;
        bodies.push_back(std::move(body));
    }
    return bodies;
}

// The extension as it travels: without the played mark, which is the receiver's own. None when
// nothing else is left of it.
std::optional<Json> travellingExt(const Json& ext) {
    // Applied on sending and on receiving, so a mark put in by the other side is dropped too.
    // {"isPlayed":true,"a":1} travels as {"a":1}, and {"isPlayed":true} alone gives none.
    if (!ext.is_object()) return std::nullopt;
    if (!ext.contains("isPlayed")) return ext;
    Json out = ext;
    out.erase("isPlayed");
    if (out.empty()) return std::nullopt;
    return out;
}

// Where the events stand in a reply: root object (0), its "events" list (1), an event (2), the
// event's message (3).
constexpr int kEventDepth = 2;
// The parser's depth counts the containers already open around a value, and a container's end is
// reported at the same depth as its start.
constexpr int kMessageDepth = 3;

// Reads a reply whose "events" are read one by one: a container nested deeper within an event's
// message than maxJsonDepth() allows is dropped unbuilt, and its event becomes Unreadable (its
// seq kept), so one bad message cannot spoil the rest.
std::optional<Json> readEventsObject(std::string_view body) {
    if (body.empty()) return std::nullopt;
    const int maxDepth = maxJsonDepth();
    bool eventTooDeep = false;
    const Json::parser_callback_t limit = [&](int depth, Json::parse_event_t event, Json& parsed) {
        using E = Json::parse_event_t;
        if (event == E::object_start || event == E::array_start) {
            // A new event starts clean, so a container dropped earlier in the reply, outside this
            // event, is not held against it.
            if (depth == kEventDepth) eventTooDeep = false;
            // The message itself is the first permitted level. Were the limit 10, depths 3 to 12
            // would be built and a container at depth 13 dropped.
            if (depth >= kMessageDepth + maxDepth) {
                eventTooDeep = true;
                return false;
            }
            return true;
        }
        // Waits for the event's end, when its keys have been read, so the seq is found whether it
        // stands before or after the message.
        if ((event == E::object_end || event == E::array_end) && depth == kEventDepth && eventTooDeep) {
            // eventFrom() matches no such kind, so the event keeps its default kind along with the
            // seq.
            Json marker = {{"kind", "unreadable"}};
            if (parsed.is_object()) {
                if (auto seq = parsed.find("seq"); seq != parsed.end() && seq->is_number_integer()) marker["seq"] = *seq;
            }
            parsed = std::move(marker);
            eventTooDeep = false;
        }
        return true;
    };
    // With exceptions off, malformed text gives a discarded value, which is no object and so ends
    // as none below.
    Json value = Json::parse(body.begin(), body.end(), limit, /*allow_exceptions=*/false);
    if (!value.is_object()) return std::nullopt;
    return value;
}

// The kind is set only once what it needs is there; otherwise the event comes back with its
// default kind.
IMEvent eventFrom(const Json& in) {
    IMEvent event;
    if (!in.is_object()) return event;
    // Read before the kind is looked at, so an event that turns out unusable still carries its
    // seq.
    if (auto seq = in.find("seq"); seq != in.end() && seq->is_number_integer()) event.seq = seq->get<std::int64_t>();
    const std::string kind = text(in, "kind");
    if (kind == "message") {
        auto message = in.find("message");
        if (message != in.end() && message->is_object()) {
            event.kind = IMEvent::Kind::Message;
            // Only checked to be an object here; its ids, type and bodies are judged when
            // fromWire() reads the text.
            event.wire = message->dump(-1, ' ', false, Json::error_handler_t::replace);
        }
    } else if (kind == "receipt") {
        event.receipt.chatId = text(in, "chatId");
        event.receipt.from = text(in, "from");
        if (!event.receipt.chatId.empty() && !event.receipt.from.empty()) event.kind = IMEvent::Kind::Receipt;
    } else if (kind == "kicked") {
        event.kind = IMEvent::Kind::Kicked;
    }
    return event;
}

// One event out for each entry, in the same order, even for an entry that is no object. A missing
// or mistyped list gives an empty result, so a caller that must tell the two apart checks first,
// as readEventsReply() does.
std::vector<IMEvent> eventsFrom(const Json& reply) {
    std::vector<IMEvent> out;
    auto events = reply.find("events");
    if (events == reply.end() || !events->is_array()) return out;
    out.reserve(events->size());
    for (const auto& event : *events) out.push_back(eventFrom(event));
    return out;
}

}  // namespace

// 32 hexadecimal digits, so 2^128 possible ids.
std::string newMessageId() { return randomCharacters("0123456789abcdef", 32); }

// A reply without an "events" list is a failure, while an empty list is a good reply with nothing
// new.
std::optional<IMEventsReply> readEventsReply(std::string_view body) {
    auto reply = readEventsObject(body);
    if (!reply) return std::nullopt;
    auto events = reply->find("events");
    if (events == reply->end() || !events->is_array()) return std::nullopt;
    IMEventsReply out;
    out.events = eventsFrom(*reply);
    return out;
}

// Here the session is what must be present: a login reply without events is accepted with none,
// and `after` keeps its default when it is missing or no integer.
std::optional<IMEventsReply> readLoginReply(std::string_view body) {
    auto reply = readEventsObject(body);
    if (!reply) return std::nullopt;
    IMEventsReply out;
    out.session = text(*reply, "session");
    if (out.session.empty()) return std::nullopt;
    if (auto after = reply->find("after"); after != reply->end() && after->is_number_integer())
        out.after = after->get<std::int64_t>();
    out.events = eventsFrom(*reply);
    return out;
}

// The delivery state and the conversation's name are not sent, since they differ on each side;
// fromWire() sets them for the receiver.
std::string toWire(const IMMessage& message) {
    Json out = Json::object();
    out["id"] = message.messageId;
    out["from"] = message.from;
    out["to"] = message.to;
    out["chatType"] = static_cast<int>(message.messageType);
    out["timestamp"] = message.timestamp;
    out["encrypted"] = message.requireEncryption;
    if (message.ext) {
        if (auto ext = travellingExt(*message.ext)) out["ext"] = std::move(*ext);
    }
    out["bodies"] = bodiesJson(message.messageBodies, false);
    // The replace handler writes a replacement character for bytes that are not valid UTF-8, where
    // the default handler would throw.
    return out.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Null when the text is no object, or when an id, sender, receiver, known chat type or readable
// body list is missing from it.
IMMessageRef fromWire(const std::string& wire) {
    auto parsed = JSONObject(std::string_view(wire));
    if (!parsed || !parsed->is_object()) return nullptr;
    const Json& in = *parsed;
    auto message = std::make_shared<IMMessage>();
    message->messageId = text(in, "id");
    message->from = text(in, "from");
    message->to = text(in, "to");
    if (message->messageId.empty() || message->from.empty() || message->to.empty()) return nullptr;
    const auto chatType = integer(in, "chatType");
    // Keeps the cast below within 0 to 2. A missing chatType was read as 0 and passes as that
    // type.
    if (chatType < 0 || chatType > 2) return nullptr;
    message->messageType = static_cast<IMConversationType>(chatType);
    // Named from the receiver's side: a chat from u1 to u2 is filed under u1, while a message from
    // u1 to the group g1 is filed under g1.
    message->conversationChatter = message->messageType == IMConversationType::Chat ? message->from : message->to;
    message->timestamp = integer(in, "timestamp");
    message->requireEncryption = boolean(in, "encrypted");
    if (auto ext = in.find("ext"); ext != in.end()) {
        if (auto kept = travellingExt(*ext)) message->ext = std::make_shared<const Json>(std::move(*kept));
    }
    auto bodies = in.find("bodies");
    // A missing list refuses the message, but an empty one is let through.
    auto parsedBodies = bodies == in.end() ? std::nullopt : bodiesFrom(*bodies, false);
    if (!parsedBodies) return nullptr;
    message->messageBodies = std::move(*parsedBodies);
    message->deliveryState = IMDeliveryState::Delivered;
    return message;
}

std::string bodiesToText(const IMMessageBodies& bodies) { return bodiesJson(bodies, true).dump(-1, ' ', false, Json::error_handler_t::replace); }

// Reads what bodiesToText() wrote, local paths and states included; none for empty, malformed or
// deeper nested text.
std::optional<IMMessageBodies> bodiesFromText(std::string_view stored) {
    // The store's form is a list of flat objects: anything nested deeper is no such form, and is
    // dropped unbuilt as soon as it opens.
    constexpr int kBodiesDepth = 2;
    // Returning false from the callback merely drops that one value and parsing goes on, so
    // without this flag the rest would pass as a complete list. The list opens at depth 0 and its
    // bodies at 1; bodyJson() gives a body no containers, so nothing of ours reaches 2.
    bool tooDeep = false;
    const Json::parser_callback_t flat = [&tooDeep](int depth, Json::parse_event_t event, Json&) {
        if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
            depth >= kBodiesDepth) {
            tooDeep = true;
            return false;
        }
        return true;
    };
    const Json parsed = Json::parse(stored.begin(), stored.end(), flat, /*allow_exceptions=*/false);
    if (tooDeep || parsed.is_discarded()) return std::nullopt;
    return bodiesFrom(parsed, true);
}

// Texts and place addresses in body order, each ended by a line break so words of neighbouring
// bodies do not run together. Other kinds add nothing: a message with just a picture gives an
// empty string.
std::string searchableText(const IMMessage& message) {
    std::string out;
    for (const auto& body : message.messageBodies) {
        if (auto t = std::dynamic_pointer_cast<IMTextMessageBody>(body)) out += t->text + "\n";
        if (auto l = std::dynamic_pointer_cast<IMLocationMessageBody>(body)) out += l->address + "\n";
    }
    return out;
}

}  // namespace platform::kits
