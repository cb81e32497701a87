/*
 * Runs a document through expat and hands its events to an XmlEvents object, which the C callbacks
 * get back from the parser's user data. The size limit is checked before the parser is made. The
 * leaf reader is one such object: it keeps a stack of open elements and decides at each end
 * whether the text is kept.
 */
#include "platform/core/XmlReader.h"

#include <expat.h>

#include <memory>
#include <string>

#include "platform/core/Settings.h"

namespace platform {

namespace {

struct ParserDeleter {
    void operator()(XML_ParserStruct* parser) const { XML_ParserFree(parser); }
};

// The pointer must have been stored as an XmlEvents*, as readXml does: a cast back from void*
// cannot adjust for a derived type.
XmlEvents& eventsOf(void* userData) { return *static_cast<XmlEvents*>(userData); }

void onStart(void* userData, const XML_Char* name, const XML_Char** attributes) {
    XmlEvents::Attributes list;
    // expat lists names and values in turn and ends the list with a null pointer, hence the steps
    // of two.
    for (const XML_Char** a = attributes; a && a[0] && a[1]; a += 2) list.emplace_back(a[0], a[1]);
    eventsOf(userData).startElement(name, list);
}

void onEnd(void* userData, const XML_Char* name) { eventsOf(userData).endElement(name); }

void onCharacters(void* userData, const XML_Char* text, int length) {
    eventsOf(userData).characters(std::string_view(text, static_cast<std::size_t>(length)));
}

}  // namespace

std::string escapedXmlText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c;
        }
    }
    return out;
}

std::uint64_t maxXmlBytes() { return Settings::positiveNumber("MaxXmlBytes", kDefaultMaxXmlBytes); }

bool readXml(std::string_view document, XmlEvents& events, std::string* error) {
    if (const auto limit = maxXmlBytes(); document.size() > limit) {
        if (error) *error = "document longer than " + std::to_string(limit) + " bytes";
        return false;
    }
    std::unique_ptr<XML_ParserStruct, ParserDeleter> parser(XML_ParserCreate("UTF-8"));
    if (!parser) {
        if (error) *error = "no memory for the XML parser";
        return false;
    }
    XML_SetUserData(parser.get(), &events);
    XML_SetElementHandler(parser.get(), onStart, onEnd);
    XML_SetCharacterDataHandler(parser.get(), onCharacters);
    // External entities and DTDs stay unread: nothing outside the document is fetched.
    XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);

    // expat takes a length as int: feed a long document in pieces.
    constexpr std::size_t kPiece = 1 << 20;
    std::size_t offset = 0;
    // The body runs at least once, so an empty document still gets a final call, which expat
    // reports as an error. With a raised limit, 2,500,000 bytes go in as 1,048,576, 1,048,576 and
    // 402,848.
    do {
        const std::size_t length = std::min(kPiece, document.size() - offset);
        // The final flag makes expat check that the document is complete; without it an unclosed
        // element would pass.
        const bool last = offset + length == document.size();
        if (XML_Parse(parser.get(), document.data() + offset, static_cast<int>(length), last) != XML_STATUS_OK) {
            if (error) {
                *error = std::string(XML_ErrorString(XML_GetErrorCode(parser.get()))) + " at line " +
                         std::to_string(XML_GetCurrentLineNumber(parser.get()));
            }
            return false;
        }
        offset += length;
    } while (offset < document.size());
    return true;
}

namespace {

// Leaf elements by name: each element's text, all of it; elements holding others are not entries.
struct LeafCollector : XmlEvents {
    struct Open {
        std::string name, text;
        bool hasChildren = false;
    };
    std::vector<Open> open;
    std::map<std::string, std::string> leaves;
    void startElement(std::string_view name, const Attributes&) override {
        if (!open.empty()) open.back().hasChildren = true;
        open.push_back({std::string(name), {}, false});
    }
    void characters(std::string_view text) override {
        if (!open.empty()) open.back().text.append(text);
    }
    void endElement(std::string_view) override {
        // The stack holds an element here, since expat reports an end only for an element it has
        // started.
        Open element = std::move(open.back());
        open.pop_back();
        // A later leaf of the same name replaces an earlier one. A root holding a with text 1 and
        // an empty b gives a as 1 and b as an empty text, and no entry for the root.
        if (!element.hasChildren) leaves[element.name] = std::move(element.text);
    }
};

}  // namespace

std::optional<std::map<std::string, std::string>> readXmlLeaves(std::string_view document) {
    LeafCollector collector;
    if (!readXml(document, collector)) return std::nullopt;
    return std::move(collector.leaves);
}

}  // namespace platform
