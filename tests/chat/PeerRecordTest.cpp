// The peer record made from a look-up entry, and the look-up's reply read into an outcome.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chat/conversationModel.h"
#include "platform/core/Json.h"

namespace muyou {
namespace {

using Kind = PeerLookupOutcome::Kind;

// Checks how JSON from the server becomes peer records and a look-up outcome, without any network.
// record() builds the expected value of an entry, with an empty optional for each member the entry
// does not supply. The first test feeds every entry to both ways of making a record, and the
// second gives peerLookupOutcome a status and a body and checks the kind, names and message it
// returns.
conversationModel record(std::optional<std::string> id, std::optional<std::string> name,
                         std::optional<std::string> chatId, std::optional<std::string> head) {
    return {std::move(id), std::move(name), std::move(chatId), std::move(head)};
}

TEST(PeerRecord, bothWaysOfMakingARecordReadAnEntry) {
    struct Case {
        const char* entry;
        conversationModel filled, copied;   // key-value fill, initWithDictionary
    };
    // A JSON null and a missing key both leave the member empty, and a numeric _id becomes decimal
    // text, even beyond 32 bits. In the third entry the fill sets the name from "nickname" and
    // then overwrites it from "name", giving the later value, while initWithDictionary ignores
    // "name" and "pensonChatId".
    const Case cases[] = {
        {R"({"_id":6,"nickname":"小满","personChatId":"muyou6","headPhotoUrl":"http://h/6.jpg","age":23})",
         record("6", "小满", "muyou6", "http://h/6.jpg"), record("6", "小满", "muyou6", "http://h/6.jpg")},
        {R"({"_id":null,"nickname":null,"personChatId":"m"})", record({}, {}, "m", {}), record({}, {}, "m", {})},
        // The key-value fill takes the members' own names too, in the entry's order.
        {R"({"nickname":"甲","name":"乙","pensonChatId":"x"})", record({}, "乙", "x", {}), record({}, "甲", {}, {})},
        {R"({"_id":12345678901234})", record("12345678901234", {}, {}, {}), record("12345678901234", {}, {}, {})},
        {R"(null)", record({}, {}, {}, {}), record({}, {}, {}, {})},
        {R"([1,2])", record({}, {}, {}, {}), record({}, {}, {}, {})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        const auto entry = platform::Json::parse(c.entry);
        EXPECT_EQ(conversationModel::fromEntry(entry), c.filled);
        EXPECT_EQ(conversationModel::initWithDictionary(entry), c.copied);
    }
}

TEST(PeerRecord, theLookUpsReplyIsReadIntoItsOutcome) {
    struct Case {
        const char* what;
        long status;
        std::string body;
        Kind kind;
        std::vector<std::string> names;
        std::string errormsg;
    };
    // Rows that are not objects, such as 7 or null, are dropped without failing the reply. A code
    // sent as the text "2" refuses just like a number, and status 502 fails although the same body
    // would be accepted with 200.
    const Case cases[] = {
        {"rows in reply order", 200, R"({"errorCode":0,"data":[{"nickname":"乙"},{"nickname":"甲"},7]})", Kind::Accepted,
         {"乙", "甲"}, ""},
        {"rows under \"users\"", 200, R"({"errorCode":0,"data":{"users":[{"nickname":"丙"},null]}})", Kind::Accepted, {"丙"}, ""},
        {"a data object without users", 200, R"({"errorCode":0,"data":{"user":[{"nickname":"丙"}]}})", Kind::Accepted, {}, ""},
        {"no data", 200, R"({"errorCode":0})", Kind::Accepted, {}, ""},
        {"refused", 200, R"({"errorCode":5,"errormsg":"token错误"})", Kind::Refused, {}, "token错误"},
        {"a code as text", 200, R"({"errorCode":"2","errormsg":"忙"})", Kind::Refused, {}, "忙"},
        {"not an object", 200, R"(["a"])", Kind::NoObject, {}, ""},
        {"a code that is no number", 200, R"({"errorCode":{}})", Kind::NoObject, {}, ""},
        {"not JSON", 200, "<html>", Kind::Failed, {}, ""},
        {"an error status", 502, R"({"errorCode":0,"data":[]})", Kind::Failed, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto outcome = peerLookupOutcome(c.status, c.body);
        EXPECT_EQ(outcome.kind, c.kind);
        std::vector<std::string> names;
        // A peer without a name is kept as "", so it would still show up as an extra entry in the
        // comparison.
        for (const auto& peer : outcome.peers) names.push_back(peer.name.value_or(""));
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(outcome.errormsg, c.errormsg);
    }
    // No ids at all gives "1", not an empty string; otherwise the ids are joined by commas in the
    // order given, unsorted.
    EXPECT_EQ(peerLookupIds({}), "1");
    EXPECT_EQ(peerLookupIds({"b", "a"}), "b,a");
}

}  // namespace
}  // namespace muyou
