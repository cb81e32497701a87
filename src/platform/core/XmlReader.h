#pragma once
// Event-driven reading of an XML document (expat): the start and end of each element and the
// character data between, in document order. A CDATA section is character data like any other;
// entities are resolved, and the text of one element may arrive in several pieces (at entities,
// line breaks and buffer edges): a reader that wants an element's text collects the pieces.
// Entities are never fetched from outside the document.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

class XmlEvents {
public:
    virtual ~XmlEvents() = default;
    using Attributes = std::vector<std::pair<std::string, std::string>>;
    virtual void startElement(std::string_view /*name*/, const Attributes& /*attributes*/) {}
    virtual void endElement(std::string_view /*name*/) {}
    virtual void characters(std::string_view /*text*/) {}
};

// The text with "&", "<" and ">" as entities: one element's text whatever it holds.
std::string escapedXmlText(std::string_view text);

// Documents longer than the setting "MaxXmlBytes" (1 MB by default; a payment answer is well under
// a kilobyte) are refused before the parser sees a byte.
inline constexpr std::uint64_t kDefaultMaxXmlBytes = 1024 * 1024;
std::uint64_t maxXmlBytes();

// Reads the whole document, handing its events to `events`. False when it is not well-formed
// (the events before the fault were handed over), with expat's words and the line in `error`, or
// when it is longer than maxXmlBytes().
bool readXml(std::string_view document, XmlEvents& events, std::string* error = nullptr);

// The leaf elements of a flat document (a payment answer's "<xml><name>text</name>...</xml>"): each
// element holding no other, by name, with all of its text. None when the document cannot be read.
std::optional<std::map<std::string, std::string>> readXmlLeaves(std::string_view document);

}  // namespace platform
