#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <fmt/format.h>

#include "platform/core/Settings.h"
#include "platform/core/XmlReader.h"

using namespace platform;

namespace {

// Writes every event as one line: "<name", ">name", or the text piece in quotes.
struct Recorder : XmlEvents {
    std::vector<std::string> events;
    std::string text;
    void startElement(std::string_view name, const Attributes& attributes) override {
        std::string line = fmt::format("<{}", name);
        for (const auto& [key, value] : attributes) line += fmt::format(" {}={}", key, value);
        events.push_back(line);
    }
    void endElement(std::string_view name) override { events.push_back(fmt::format(">{}", name)); }
    void characters(std::string_view piece) override { text += piece; }
};

TEST(XmlReader, handsOverElementsInOrderWithTheirTextResolved) {
    Recorder r;
    ASSERT_TRUE(readXml(R"(<xml a="1"><b>x &amp; y</b><c><![CDATA[<raw>]]></c><d/></xml>)", r));
    EXPECT_EQ(r.events, (std::vector<std::string>{"<xml a=1", "<b", ">b", "<c", ">c", "<d", ">d", ">xml"}));
    EXPECT_EQ(r.text, "x & y<raw>");
}

TEST(XmlReader, refusesWhatIsNotWellFormedAndSaysWhere) {
    for (const char* bad : {"", "<a>", "<a></b>", "plain text", "<a>&unknown;</a>"}) {
        SCOPED_TRACE(bad);
        Recorder r;
        std::string error;
        EXPECT_FALSE(readXml(bad, r, &error));
        EXPECT_NE(error.find("line"), std::string::npos) << error;
    }
}

TEST(XmlReader, aDocumentLongerThanTheSettingIsRefusedUnread) {
    struct Case {
        const char* setting;
        std::size_t bytes;
        bool read;
    } cases[] = {
        {"64", 64, true},
        {"64", 65, false},
        {nullptr, kDefaultMaxXmlBytes, true},
        {nullptr, kDefaultMaxXmlBytes + 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.bytes) + " bytes, setting " + (c.setting ? c.setting : "none"));
        Settings::set("MaxXmlBytes", c.setting ? std::optional<std::string>(c.setting) : std::nullopt);
        // "<a>", then spaces, then "</a>": well-formed whatever its length.
        const std::string document = "<a>" + std::string(c.bytes - 7, ' ') + "</a>";
        Recorder r;
        std::string error;
        EXPECT_EQ(readXml(document, r, &error), c.read) << error;
        EXPECT_EQ(r.events.empty(), !c.read);
    }
    Settings::set("MaxXmlBytes", std::nullopt);
}

TEST(XmlReader, neverReadsAnEntityFromOutsideTheDocument) {
    const auto secret = std::filesystem::temp_directory_path() / "muyou-xml-outside.txt";
    std::ofstream(secret) << "outside";
    Recorder r;
    readXml("<!DOCTYPE a [<!ENTITY s SYSTEM \"file://" + secret.string() + "\">]><a>&s;</a>", r);
    EXPECT_EQ(r.text.find("outside"), std::string::npos);
    std::filesystem::remove(secret);
}

}  // namespace
