/*
 * Exercises the path of a command from envelope to wire against a loopback server. A
 * NetworkEntrance collects command, body, files and URL, taking the aid and server address from
 * the shared NetworkManager; ConnectUtil::request then turns it into a JSON or form post and
 * reports to a block with optional bytes and a success flag. The manager has to be started before
 * a relative URL can be resolved, which is why the fixture does so before each test. The last test
 * covers the JSON writers on their own, without server or manager.
 */
#include <fstream>
#include <limits>
#include <type_traits>

#include <gtest/gtest.h>

#include "net/engine/ConnectUtil.h"
#include "net/engine/JsonWriter.h"
#include "net/engine/NetworkEntrance.h"
#include "net/engine/NetworkManager.h"
#include "platform/testing/Fixture.h"
#include "platform/testing/LoopbackServer.h"

namespace muyou {
namespace {

using platform::test::Reply;

// The manager is one per process: every test starts it with its own values and clears it after.
class CommandEnvelopeTest : public platform::test::Fixture {
protected:
    // The server is a member, so it already exists here and can supply the address the manager
    // needs.
    void SetUp() override {
        Fixture::SetUp();
        NetworkManager::sharedInstance().startWithAid("app-7", "session-1", server.baseUrl());
    }
    // The three empty values put the manager back to its unstarted state, so no later test can
    // inherit the address of a server that is about to go away.
    void TearDown() override {
        NetworkManager::sharedInstance().startWithAid(std::nullopt, std::nullopt, std::nullopt);
        Fixture::TearDown();
    }

    // Data is optional so that a failure with no bytes can be told apart from an answer whose body
    // is empty.
    struct Outcome {
        std::optional<std::vector<std::uint8_t>> data;
        bool success = false;
    };
    // Sends the envelope and runs the loop until the block has run.
    Outcome send(std::int32_t mode, const NetworkEntrance& entrance) {
        std::optional<Outcome> outcome;
        // The block writes to a local variable by reference, so send must not return while a call
        // to it could still come.
        ConnectUtil::request(mode, entrance, [&](const auto& data, bool success) {
            EXPECT_FALSE(outcome.has_value()) << "the block ran twice";
            outcome = Outcome{data, success};
        });
        EXPECT_TRUE(runUntil([&] { return outcome.has_value(); }));
        // Draining the loop once more gives a wrongly repeated call the chance to happen while
        // outcome is still alive, where the check inside the block reports it.
        loop().runUntilIdle();
        // If the block never ran, the caller gets a failed Outcome instead of a read from an empty
        // optional, and the test can go on reporting.
        return outcome.value_or(Outcome{});
    }
    std::string writeFile(const std::string& name, const std::string& content) {
        const auto path = home() / name;
        // The temporary stream is closed at the end of this statement, so the content is on disk
        // before the path is handed out.
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }

    // GoogleTest builds a new fixture object for each test, so routes and request counts start
    // fresh every time.
    platform::test::LoopbackServer server;
};

TEST_F(CommandEnvelopeTest, TheManagerIsOneInstanceThatCannotBeCopied) {
    // These are checked at compile time: a copy would hold its own aid and address and drift from
    // the shared ones.
    static_assert(!std::is_copy_constructible_v<NetworkManager>);
    static_assert(!std::is_copy_assignable_v<NetworkManager>);
    static_assert(!std::is_default_constructible_v<NetworkManager>);
    NetworkManager& first = NetworkManager::sharedInstance();
    NetworkManager& second = NetworkManager::sharedInstance();
    EXPECT_EQ(&first, &second);

    first.startWithAid("a2", "t2", "http://h/");
    EXPECT_EQ(second.aid(), "a2");
    EXPECT_EQ(second.sessionToken(), "t2");
    EXPECT_EQ(second.httpAdress(), "http://h/");
    // Changing the address through one reference shows through the other and leaves the aid as it
    // was.
    second.setHttpAdress("http://other/");
    EXPECT_EQ(first.httpAdress(), "http://other/");
    EXPECT_EQ(first.aid(), "a2");
}

TEST_F(CommandEnvelopeTest, TheEnvelopeCarriesHeadAndBody) {
    NetworkEntrance entrance;
    entrance.addCmd("1001");
    entrance.addCreateDate("2026-12-13 10:00:00");
    entrance.addObject(Json("柚子"), "name");
    entrance.addObject(Json(3), "count");
    // The merge overwrites keys already present: count goes from 3 to 4 but keeps its place
    // between name and city, as the exact string compared below shows.
    entrance.addBodyDic(Json{{"city", "杭州"}, {"count", 4}});
    EXPECT_EQ(entrance.headDicFromEntrance(), Json({{"aid", "app-7"}, {"cmd", "1001"}, {"de", "2026-12-13 10:00:00"}}));
    EXPECT_EQ(entrance.postDicFromEntrance(),
              Json({{"head", {{"aid", "app-7"}, {"cmd", "1001"}, {"de", "2026-12-13 10:00:00"}}},
                    {"con", {{"name", "柚子"}, {"count", 4}, {"city", "杭州"}}}}));
    // The wire form is the body alone.
    EXPECT_EQ(entrance.postStringFromEntrance(), R"({"name":"柚子","count":4,"city":"杭州"})");
    // The bytes and the string have to be the same serialization, since either may be taken as the
    // wire form.
    const auto data = entrance.postDataFromEntrance();
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(std::string(data->begin(), data->end()), *entrance.postStringFromEntrance());
}

TEST_F(CommandEnvelopeTest, MissingValuesChangeNothingAndLaterValuesReplace) {
    NetworkEntrance entrance;
    entrance.addObject(Json("a"), "k");
    // An absent value neither erases the "a" stored under k nor creates an entry for other.
    entrance.addObject(std::nullopt, "k");
    entrance.addObject(std::nullopt, "other");
    // Nothing to merge counts as success, while a value that is not a dictionary returns false and
    // leaves the body alone.
    EXPECT_TRUE(entrance.addBodyDic(std::nullopt));
    EXPECT_EQ(entrance.bodyDicFromEntrance(), Json({{"k", "a"}}));
    entrance.addObject(Json("b"), "k");
    EXPECT_EQ(entrance.bodyDicFromEntrance(), Json({{"k", "b"}}));
    // A JSON null is a value, not a missing one.
    entrance.addObject(Json(nullptr), "k");
    EXPECT_EQ(entrance.bodyDicFromEntrance(), Json({{"k", nullptr}}));
    // Only a dictionary can be merged into the body.
    EXPECT_FALSE(entrance.addBodyDic(Json::array({1, 2})));
    EXPECT_FALSE(entrance.addBodyDic(Json("k")));
    EXPECT_EQ(entrance.bodyDicFromEntrance(), Json({{"k", nullptr}}));
}

TEST_F(CommandEnvelopeTest, TheEnvelopeIsOneDictionaryRefreshedOnEachCall) {
    NetworkEntrance entrance;
    entrance.addCmd("1");
    // This is a reference into the entrance, not a snapshot: the next call refreshes the same
    // dictionary, so first then shows the new content too. Copy it if the old state is needed.
    const Json& first = entrance.postDicFromEntrance();
    EXPECT_EQ(first["con"], Json::object());
    entrance.addObject(Json(5), "n");
    entrance.addCmd("2");
    const Json& second = entrance.postDicFromEntrance();
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(second["con"], Json({{"n", 5}}));
    EXPECT_EQ(second["head"]["cmd"], "2");
}

TEST_F(CommandEnvelopeTest, UrlsFollowTheServerAddressOrTheGivenHost) {
    NetworkEntrance entrance;
    EXPECT_FALSE(entrance.urlStringFromEntrance().has_value());
    entrance.addURLString("cmd/run");
    // Address and path are joined as they stand, so the slash between them has to come from one of
    // the two.
    EXPECT_EQ(entrance.urlStringFromEntrance(), server.baseUrl() + "cmd/run");
    // The given host takes the place of the manager's address, and this path replaces the one
    // added before.
    entrance.addLocalURLString("/local", "http://10.0.0.2:8080");
    EXPECT_EQ(entrance.urlStringFromEntrance(), "http://10.0.0.2:8080/local");
}

TEST_F(CommandEnvelopeTest, BeforeTheManagerStartsThereIsNoAidAndNoUrl) {
    // The fixture has already started the manager, so it has to be reset to reach the unstarted
    // state.
    NetworkManager::sharedInstance().startWithAid(std::nullopt, std::nullopt, std::nullopt);
    NetworkEntrance entrance;
    entrance.addCmd("1");
    EXPECT_FALSE(entrance.headDicFromEntrance().contains("aid"));
    entrance.addURLString("cmd/run");
    EXPECT_FALSE(entrance.urlStringFromEntrance().has_value());

    // Sending it reports a failure, later, and nothing reaches the server.
    const Outcome outcome = send(ConnectUtil::kJsonMode, entrance);
    EXPECT_FALSE(outcome.success);
    EXPECT_FALSE(outcome.data.has_value());
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(CommandEnvelopeTest, JsonModePostsTheBodyAsJson) {
    server.route("cmd/run", Reply::json(R"({"head":{"st":"0"}})"));
    NetworkEntrance entrance;
    entrance.addCmd("1001");
    entrance.addObject(Json("13800000000"), "phone");
    entrance.addObject(Json{{"x", 1}}, "extra");
    entrance.addURLString("cmd/run");

    const Outcome outcome = send(ConnectUtil::kJsonMode, entrance);
    EXPECT_TRUE(outcome.success);
    ASSERT_TRUE(outcome.data.has_value());
    EXPECT_EQ(std::string(outcome.data->begin(), outcome.data->end()), R"({"head":{"st":"0"}})");

    ASSERT_EQ(server.requestsTo("cmd/run").size(), 1u);
    const auto recorded = server.last("cmd/run");
    EXPECT_EQ(recorded.method, "POST");
    EXPECT_EQ(recorded.contentType, "application/json");
    // The command set above does not appear in what was posted; only the body entries travel, and
    // the nested dictionary stays nested.
    EXPECT_EQ(recorded.body, R"({"phone":"13800000000","extra":{"x":1}})");
}

TEST_F(CommandEnvelopeTest, FormModePostsTheBodyAsFields) {
    server.route("cmd/run", Reply::json("{}"));
    NetworkEntrance entrance;
    entrance.addCmd("1001");
    entrance.addBodyDic(Json{{"name", "a&b=c"}, {"age", 20}, {"vip", true}, {"note", nullptr}, {"tags", {"x"}}});
    entrance.addURLString("cmd/run");

    // Three different values all give a form post, so form is what these modes fall back to and
    // not one particular number.
    for (std::int32_t mode : {0, 2, -1}) {
        SCOPED_TRACE(mode);
        // Without this the count would grow with each mode, and the check for exactly one request
        // would fail on the second pass.
        server.clearRecord();
        EXPECT_TRUE(send(mode, entrance).success);
        ASSERT_EQ(server.requestsTo("cmd/run").size(), 1u);
        const auto recorded = server.last("cmd/run");
        EXPECT_EQ(recorded.method, "POST");
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test that tolerates parameters such as a charset.
        EXPECT_EQ(recorded.contentType.rfind("application/x-www-form-urlencoded", 0), 0u) << recorded.contentType;
        // Form fields are flat text: true becomes "1", null becomes an empty value, and the list
        // is written as JSON text. The name comes back whole, so its & and = were escaped on the
        // way.
        EXPECT_EQ(recorded.form, (std::vector<std::pair<std::string, std::string>>{
                                     {"name", "a&b=c"}, {"age", "20"}, {"vip", "1"}, {"note", ""}, {"tags", R"(["x"])"}}));
    }
}

TEST_F(CommandEnvelopeTest, FilesGoAsPartsUnderTheirKeys) {
    server.route("upload", Reply::json("{}"));
    const std::string photo = writeFile("face.jpg", "JPEGDATA");
    const std::string note = writeFile("note.txt", "hello");

    NetworkEntrance form;
    form.addObject(Json("7"), "uid");
    // The second argument becomes the name of the part, while the file name sent is only the last
    // component of the path.
    form.addFilePath(photo, "avatar");
    form.addFilePath(note, "doc");
    form.addURLString("upload");
    EXPECT_TRUE(send(0, form).success);
    auto recorded = server.last("upload");
    EXPECT_EQ(recorded.form, (std::vector<std::pair<std::string, std::string>>{{"uid", "7"}}));
    ASSERT_EQ(recorded.files.size(), 2u);
    EXPECT_EQ(recorded.files[0].name, "avatar");
    EXPECT_EQ(recorded.files[0].fileName, "face.jpg");
    EXPECT_EQ(recorded.files[0].contentType, "image/jpeg");
    EXPECT_EQ(recorded.files[0].content, "JPEGDATA");
    EXPECT_EQ(recorded.files[1].name, "doc");
    EXPECT_EQ(recorded.files[1].content, "hello");

    // With files, the JSON body travels as the field "con" beside them.
    NetworkEntrance json;
    json.addObject(Json(1), "a");
    json.addFilePath(photo, "avatar");
    json.addURLString("upload");
    EXPECT_TRUE(send(ConnectUtil::kJsonMode, json).success);
    recorded = server.last("upload");
    EXPECT_EQ(recorded.form, (std::vector<std::pair<std::string, std::string>>{{"con", R"({"a":1})"}}));
    ASSERT_EQ(recorded.files.size(), 1u);
    EXPECT_EQ(recorded.files[0].content, "JPEGDATA");
}

TEST_F(CommandEnvelopeTest, AnUnreadableFileFailsWithoutSending) {
    NetworkEntrance entrance;
    entrance.addObject(Json(1), "a");
    // This path is never written, so reading it must fail before a request is made, whichever mode
    // is used.
    entrance.addFilePath((home() / "missing.jpg").string(), "avatar");
    entrance.addURLString("upload");
    for (std::int32_t mode : {ConnectUtil::kJsonMode, 0}) {
        SCOPED_TRACE(mode);
        const Outcome outcome = send(mode, entrance);
        EXPECT_FALSE(outcome.success);
        EXPECT_FALSE(outcome.data.has_value());
    }
    // Counting after the loop covers both modes at once.
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(CommandEnvelopeTest, EveryHttpAnswerIsHandedOverUnparsed) {
    server.route("a", Reply::text("<html>oops</html>", "text/html", 500));
    server.route("b", Reply::json("not json", 404));
    for (const char* path : {"a", "b"}) {
        SCOPED_TRACE(path);
        NetworkEntrance entrance;
        entrance.addURLString(path);
        const Outcome outcome = send(ConnectUtil::kJsonMode, entrance);
        // Success means that an HTTP answer arrived, not that it was a good one: the 500 and the
        // 404 both give true. A caller has to look into the bytes to learn more.
        EXPECT_TRUE(outcome.success);
        ASSERT_TRUE(outcome.data.has_value());
        EXPECT_EQ(std::string(outcome.data->begin(), outcome.data->end()),
                  path == std::string("a") ? "<html>oops</html>" : "not json");
    }
}

TEST_F(CommandEnvelopeTest, AnUnwritableBodyGoesAsAnEmptyJsonPost) {
    server.route("cmd", Reply::json("{}"));
    NetworkEntrance entrance;
    // Neither value can be written as JSON: NaN has no notation there, and the bytes ff fe are not
    // valid UTF-8.
    entrance.addObject(Json(std::numeric_limits<double>::quiet_NaN()), "x");
    entrance.addObject(Json(std::string("\xff\xfe")), "y");
    entrance.addURLString("cmd");
    EXPECT_FALSE(entrance.postDataFromEntrance().has_value());
    EXPECT_FALSE(entrance.postStringFromEntrance().has_value());
    // Unlike an unreadable file, an unwritable body does not stop the request: it is sent with
    // nothing in it and still counts as a success.
    EXPECT_TRUE(send(ConnectUtil::kJsonMode, entrance).success);
    EXPECT_EQ(server.last("cmd").body, "");
}

TEST_F(CommandEnvelopeTest, FailuresReachTheBlockAsNothing) {
    // A request in flight on a silent server, cancelled: the block gets nothing.
    Reply silent;
    silent.silent = true;
    server.route("slow", silent);
    NetworkEntrance entrance;
    entrance.addURLString("slow");
    std::optional<Outcome> outcome;
    // The test calls request directly instead of using send, because it needs the returned handle
    // to cancel while the answer is outstanding.
    auto request = ConnectUtil::request(ConnectUtil::kJsonMode, entrance, [&](const auto& data, bool success) {
        outcome = Outcome{data, success};
    });
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->timeout(), platform::Duration(10.0));
    EXPECT_EQ(request->headers().size(), 0u);  // the content type is the raw body's own
    EXPECT_EQ(request->rawContentType(), "application/json");
    request->cancel();
    // Cancelling still has to reach the block, so a caller waiting for it is not left hanging; the
    // loop is run until that happens.
    ASSERT_TRUE(runUntil([&] { return outcome.has_value(); }));
    EXPECT_FALSE(outcome->success);
    EXPECT_FALSE(outcome->data.has_value());

    // No server at all.
    NetworkEntrance nowhere;
    // Nothing is expected to listen on this port, so the connection itself fails and no HTTP
    // answer exists to hand over.
    nowhere.addLocalURLString("/x", "http://127.0.0.1:1");
    const Outcome refused = send(0, nowhere);
    EXPECT_FALSE(refused.success);
    EXPECT_FALSE(refused.data.has_value());
}

TEST(JsonWriter, WritesDictionariesAndListsCompactlyOrNotAtAll) {
    // Keys keep the order in which they were given, b before a, and no spaces are added.
    EXPECT_EQ(NSJSONString(Json{{"b", 1}, {"a", Json::array({true, nullptr, "x"})}}), R"({"b":1,"a":[true,null,"x"]})");
    EXPECT_EQ(NSJSONString(Json::object()), "{}");
    EXPECT_EQ(NSArrayJSONString(Json::array({1, "二"})), R"([1,"二"])");
    EXPECT_EQ(NSArrayJSONString(Json::array()), "[]");
    const auto data = NSJSONData(Json{{"k", "v"}});
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(std::string(data->begin(), data->end()), R"({"k":"v"})");

    struct Case {
        const char* what;
        Json value;
    };
    // One bad value spoils the whole document, however deep it sits or if it is a key. In the
    // third case c3 opens a two-byte character but 28 cannot continue it.
    const Case unwritable[] = {
        {"nan deep inside", Json{{"a", Json::array({Json{{"b", std::numeric_limits<double>::quiet_NaN()}}})}}},
        {"infinity", Json{{"a", std::numeric_limits<double>::infinity()}}},
        {"invalid UTF-8 text", Json{{"a", "\xc3\x28"}}},
        {"invalid UTF-8 key", Json{{"\xff", 1}}},
    };
    for (const Case& c : unwritable) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(NSJSONString(c.value).has_value());
        EXPECT_FALSE(NSJSONData(c.value).has_value());
        // Wrapping each case in a list checks that the list writer refuses the same values when
        // they are nested.
        EXPECT_FALSE(NSArrayJSONString(Json::array({c.value})).has_value());
    }
    // Each writer takes its own kind only.
    EXPECT_FALSE(NSJSONString(Json::array()).has_value());
    EXPECT_FALSE(NSJSONString(Json("text")).has_value());
    EXPECT_FALSE(NSArrayJSONString(Json::object()).has_value());
}

}  // namespace
}  // namespace muyou
