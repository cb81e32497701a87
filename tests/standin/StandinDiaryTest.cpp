// Mood diaries in the stand-in: pages of a user's posts, likes per account, deletion by the
// author only, the photo upload and the saving of a post.

#include <httplib.h>

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/core/Color.h"
#include "platform/testing/Fixture.h"
#include "platform/testing/TestImages.h"
#include "standin/StandinService.h"
#include "standin/StandinState.h"

namespace muyou::standin {
namespace {

using nlohmann::json;

// The service's time, held outside the fixture so that the clock lambda can read it without a
// capture. It moves only when a test moves it.
platform::WallTime diaryNow{std::chrono::seconds(1'800'000'000)};

// Runs a real service on a local port and talks to it over HTTP, with two accounts signed in.
// Tests work through post() and save(), and compare the JSON that comes back.
class StandinDiary : public platform::test::Fixture {
protected:
    // The order matters: the clock and the code go into the options before the service is built,
    // the port is known once it has started, and signing in needs the client. The time is set back
    // first, so no test inherits the seconds another one added.
    void SetUp() override {
        Fixture::SetUp();
        diaryNow = platform::WallTime{std::chrono::seconds(1'800'000'000)};
        StandinOptions options;
        options.clock = [] { return diaryNow; };
        options.smsCode = "246810";
        service = std::make_unique<StandinService>(options);
        service->start();
        client = std::make_unique<httplib::Client>("127.0.0.1", service->port());
        first = signIn("13800000001");
        second = signIn("13800000002");
    }
    // Takes things down in the reverse order, the client before the service it is connected to.
    void TearDown() override {
        client.reset();
        service.reset();
        Fixture::TearDown();
    }

    // Sends form fields to a path below /muyou/ and returns the parsed answer. Without an answer
    // it records a failure and returns null; the test itself goes on, so the checks that follow
    // may fail as well.
    json post(const std::string& path, const httplib::Params& fields) {
        const auto reply = client->Post("/muyou/" + path, fields);
        if (!reply) {
            ADD_FAILURE() << "no answer from " << path;
            return nullptr;
        }
        // With exceptions turned off, a body that is not JSON becomes a discarded value instead of
        // a throw.
        return json::parse(reply->body, nullptr, false);
    }
    // Asks for a code, sets the password with it and then logs in with that password, returning
    // the session token. The code must be the one given in the service's options.
    std::string signIn(const std::string& phone) {
        post("user/getphonecode", {{"token", ""}, {"phone", phone}, {"isSingn", "0"}});
        post("user/findPwd", {{"token", ""}, {"phone", phone}, {"phoneCode", "246810"}, {"pwd", "secret1"}});
        return post("user/login", {{"token", ""}, {"phone", phone}, {"pwd", "secret1"}})["data"].value("token", "");
    }
    // Saves a post a second after the one before.
    void save(const std::string& token, const std::string& dyname, const std::string& images = "") {
        // Moving the clock first gives each post its own time, which makes "newest first" a
        // definite order.
        diaryNow += std::chrono::seconds(1);
        httplib::Params fields{{"token", token}, {"dyname", dyname}};
        if (!images.empty()) fields.emplace("images", images);
        // ASSERT leaves only this helper, not the test that called it.
        ASSERT_EQ(post("photo/photosave", fields)["errorCode"], 0) << dyname;
    }
    std::vector<std::string> texts(const json& page) {
        std::vector<std::string> result;
        for (const auto& post : page["data"]) result.push_back(post.value("dyname", ""));
        return result;
    }

    std::unique_ptr<StandinService> service;
    std::unique_ptr<httplib::Client> client;
    // Session tokens, not ids. In the requests and answers below, the first account is person 1
    // and the second is person 2.
    std::string first, second;
};

TEST_F(StandinDiary, pagesAreTheOwnPostsByTokenOrAnothersByPersonalidNewestFirst) {
    // Twelve posts fill one page of 10 and leave 2 for the next, while a page from 20 is past the
    // end and must be empty.
    for (int i = 1; i <= 12; ++i) save(first, "日记" + std::to_string(i));
    save(second, "别人的");

    const auto page = post("photo/findPhotoList", {{"token", first}, {"from", "0"}, {"pageSize", "10"}});
    ASSERT_EQ(page["errorCode"], 0) << page.dump();
    ASSERT_EQ(page["data"].size(), 10u);
    const auto& newest = page["data"][0];
    EXPECT_EQ(newest["dyname"], "日记12");
    EXPECT_EQ(newest["personalid"], 1);
    EXPECT_EQ(newest["readCount"], 0);
    EXPECT_EQ(newest["praiseCount"], 0);
    EXPECT_EQ(newest["isPraise"], 0);
    EXPECT_EQ(newest["images"], "");
    // The second account's post moved the clock once more, hence the second taken off. The twelfth
    // post was saved 12 seconds after the start, so its time is 1,800,000,012,000 milliseconds.
    EXPECT_EQ(newest["createTime"], std::chrono::duration_cast<std::chrono::milliseconds>(
                                        (diaryNow - std::chrono::seconds(1)).time_since_epoch()).count());
    EXPECT_TRUE(newest["_id"].is_number_integer());

    EXPECT_EQ(texts(post("photo/findPhotoList", {{"token", first}, {"from", "10"}, {"pageSize", "10"}})),
              (std::vector<std::string>{"日记2", "日记1"}));
    EXPECT_TRUE(post("photo/findPhotoList", {{"token", first}, {"from", "20"}, {"pageSize", "10"}})["data"].empty());
    EXPECT_EQ(texts(post("photo/findPhotoList", {{"token", first}, {"personalid", "2"}, {"from", "0"}, {"pageSize", "10"}})),
              (std::vector<std::string>{"别人的"}));
    // `from` counts posts, not pages: skipping the 11 newest of 12 leaves just the oldest.
    EXPECT_EQ(texts(post("photo/findPhotoList", {{"token", second}, {"personalid", "1"}, {"from", "11"}, {"pageSize", "10"}})),
              (std::vector<std::string>{"日记1"}));

    struct Refusal {
        const char* what;
        httplib::Params fields;
        Outcome outcome;
    };
    // The last row starts with a valid id on purpose: a parser that stopped at the first character
    // that is no digit would find person 1 and answer with posts.
    const std::vector<Refusal> refusals = {
        {"no session", {{"token", "nobody"}, {"from", "0"}, {"pageSize", "10"}}, Outcome::BadToken},
        {"an unknown person", {{"token", first}, {"personalid", "999"}}, Outcome::UnknownPerson},
        {"a person id that is no number", {{"token", first}, {"personalid", "1 OR 1=1"}}, Outcome::UnknownPerson},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(post("photo/findPhotoList", r.fields)["errorCode"], errorCode(r.outcome));
    }
}

TEST_F(StandinDiary, likesArePerAccountAndOnlyTheAuthorDeletes) {
    save(first, "今天很好");
    // The id arrives as a JSON number but has to go back as text in a form field.
    const auto id = std::to_string(post("photo/findPhotoList", {{"token", first}})["data"][0]["_id"].get<std::int64_t>());
    // Reads the same post, the newest of person 1, through the session of whoever is asking,
    // because isPraise depends on the viewer while readCount does not.
    const auto seenBy = [&](const std::string& token) {
        return post("photo/findPhotoList", {{"token", token}, {"personalid", "1"}})["data"][0];
    };

    EXPECT_EQ(post("photo/readCount", {{"token", second}, {"id", id}})["errorCode"], 0);
    EXPECT_EQ(post("photo/readCount", {{"token", second}, {"id", id}})["errorCode"], 0);  // a like is kept once
    EXPECT_EQ(post("photo/readCount", {{"token", first}, {"id", id}})["errorCode"], 0);
    // Three requests, but two accounts: the repeated like adds nothing.
    EXPECT_EQ(seenBy(second)["readCount"], 2);
    EXPECT_EQ(seenBy(second)["isPraise"], 1);
    EXPECT_EQ(post("photo/readCountdel", {{"token", second}, {"id", id}})["errorCode"], 0);
    // Taking a like back removes the caller's own, so the author's still counts and still shows
    // for her.
    EXPECT_EQ(seenBy(second)["readCount"], 1);
    EXPECT_EQ(seenBy(second)["isPraise"], 0);
    EXPECT_EQ(seenBy(first)["isPraise"], 1);

    EXPECT_EQ(post("photo/readCount", {{"token", second}, {"id", "424242"}})["errorCode"], errorCode(Outcome::UnknownPost));
    EXPECT_EQ(post("photo/readCount", {{"token", "nobody"}, {"id", id}})["errormsg"], "token错误");

    // Deleting someone else's post gets the same answer as a post that does not exist, and the
    // post stays in its author's list.
    const auto refused = post("photo/photodel", {{"token", second}, {"id", id}});
    EXPECT_EQ(refused["errorCode"], errorCode(Outcome::UnknownPost));
    EXPECT_EQ(refused["errormsg"], "日记不存在");
    EXPECT_EQ(post("photo/findPhotoList", {{"token", first}})["data"].size(), 1u);
    EXPECT_EQ(post("photo/photodel", {{"token", first}, {"id", id}})["errorCode"], 0);
    EXPECT_TRUE(post("photo/findPhotoList", {{"token", first}})["data"].empty());
    // A second deletion is not a silent success: the post is gone, so it is unknown.
    EXPECT_EQ(post("photo/photodel", {{"token", first}, {"id", id}})["errorCode"], errorCode(Outcome::UnknownPost));
}

TEST_F(StandinDiary, uploadedPhotosAnswerTheirUrlsInUploadOrderAndServeTheirBytes) {
    // Two different pictures, so that answers in the wrong order would show in the bytes.
    const auto red = platform::test::pngOf(platform::Color::rgb(255, 0, 0));
    const auto blue = platform::test::pngOf(platform::Color::rgb(0, 0, 255), {6, 4});
    // Both files use the same field name, and the token travels as a part of its own. The odd
    // content type has to be accepted as it is.
    httplib::MultipartFormDataItems items{{"token", first, "", ""},
                                          {"photos", red, "0.png", "image/jpg/png/jpeg"},
                                          {"photos", blue, "1.png", "image/jpg/png/jpeg"}};
    const auto reply = client->Post("/muyou/photo/updateWasPhoto", items);
    ASSERT_TRUE(reply);
    const auto answer = json::parse(reply->body);
    ASSERT_EQ(answer["errorCode"], 0) << answer.dump();
    ASSERT_EQ(answer["data"].size(), 2u);
    std::vector<std::string> served;
    for (const auto& url : answer["data"]) {
        const std::string text = url.get<std::string>();
        // The answer holds full URLs, but the client already knows its host and wants the path
        // alone. Should "/standin/" be missing, substr() throws and the test fails.
        const auto path = text.substr(text.find("/standin/"));
        const auto image = client->Get(path);
        ASSERT_TRUE(image);
        served.push_back(image->body);
    }
    EXPECT_EQ(served, (std::vector<std::string>{red, blue}));

    // Text made of spaces is kept as sent, whereas the empty text further down is refused as a
    // missing field. The two URLs are joined by a comma and must come back unchanged.
    save(first, "  ", answer["data"][0].get<std::string>() + "," + answer["data"][1].get<std::string>());
    const auto page = post("photo/findPhotoList", {{"token", first}});
    EXPECT_EQ(page["data"][0]["dyname"], "  ");
    EXPECT_EQ(page["data"][0]["images"], answer["data"][0].get<std::string>() + "," + answer["data"][1].get<std::string>());

    // The file name and content type both claim a PNG; the bytes are plain text, and the upload
    // must be refused.
    httplib::MultipartFormDataItems notPicture{{"token", first, "", ""}, {"photos", "text", "0.png", "image/png"}};
    EXPECT_NE(json::parse(client->Post("/muyou/photo/updateWasPhoto", notPicture)->body)["errorCode"], 0);
    httplib::MultipartFormDataItems noSession{{"token", "nobody", "", ""}, {"photos", red, "0.png", "image/png"}};
    EXPECT_EQ(json::parse(client->Post("/muyou/photo/updateWasPhoto", noSession)->body)["errormsg"], "token错误");
    EXPECT_EQ(post("photo/photosave", {{"token", first}, {"dyname", ""}})["errorCode"], errorCode(Outcome::MissingField));
    EXPECT_EQ(post("photo/photosave", {{"token", "nobody"}, {"dyname", "x"}})["errormsg"], "token错误");
}

TEST_F(StandinDiary, theFriendsFeedHoldsFriendsAndOwnPostsWithTheirPostersFields) {
    // The seeded 小柚 (13800000001) and 阿杰 (13800000002) are friends; 晴天 is no friend of hers.
    // 小柚's own post, the oldest, comes last; 晴天's never.
    const auto stranger = signIn("15800000003");
    save(first, "自己的");
    save(stranger, "陌生人的");
    // Only the third post carries pictures. Its list ends in a comma, which must survive the round
    // trip.
    for (int i = 1; i <= 3; ++i) save(second, "阿杰" + std::to_string(i), i == 3 ? "http://pics/a.png,http://pics/b.png," : "");

    // Five posts exist by now, four of them visible to this account; a page of 2 holds the newest
    // two.
    const auto page = post("friendlist/findfriendList", {{"token", first}, {"from", "0"}, {"pageSize", "2"}});
    ASSERT_EQ(page["errorCode"], 0) << page.dump();
    EXPECT_EQ(texts(page), (std::vector<std::string>{"阿杰3", "阿杰2"}));
    const auto& newest = page["data"][0];
    EXPECT_EQ(newest["photoid"], newest["_id"]);
    EXPECT_EQ(newest["nickname"], "阿杰");
    EXPECT_EQ(newest["gender"], 2);
    EXPECT_EQ(newest["age"], 27);
    EXPECT_EQ(newest["area"], 310100);
    EXPECT_TRUE(newest["headPhotoUrl"].get<std::string>().starts_with("http")) << newest.dump();
    EXPECT_EQ(newest["images"], "http://pics/a.png,http://pics/b.png,");
    EXPECT_EQ(newest["isPraise"], 0);
    // The poster's fields are merged into each post, so this guards against account data slipping
    // in along with them.
    for (const char* secret : {"pwd", "token", "phone"}) EXPECT_FALSE(newest.contains(secret)) << secret;

    // The like goes in under photoid, which has to work as the post's id in the other calls.
    const auto id = newest["photoid"].get<std::int64_t>();
    ASSERT_EQ(post("photo/readCount", {{"token", first}, {"id", std::to_string(id)}})["errorCode"], 0);
    const auto liked = post("friendlist/findfriendList", {{"token", first}});
    EXPECT_EQ(texts(liked), (std::vector<std::string>{"阿杰3", "阿杰2", "阿杰1", "自己的"}));
    EXPECT_EQ(liked["data"][0]["isPraise"], 1);
    EXPECT_EQ(liked["data"][0]["readCount"], 1);
    // Without a pageSize, the page runs on from the third post to the last.
    EXPECT_EQ(texts(post("friendlist/findfriendList", {{"token", first}, {"from", "2"}})),
              (std::vector<std::string>{"阿杰1", "自己的"}));

    ASSERT_EQ(post("photo/photodel", {{"token", second}, {"id", std::to_string(id)}})["errorCode"], 0);
    EXPECT_EQ(texts(post("friendlist/findfriendList", {{"token", first}})),
              (std::vector<std::string>{"阿杰2", "阿杰1", "自己的"}));
    // With 阿杰3 deleted, three posts are left and the account's own is the last, at index 2.
    const auto own = post("friendlist/findfriendList", {{"token", first}})["data"][2];
    EXPECT_EQ(own["nickname"], "小柚") << "the author's own post carries her public fields too";
    EXPECT_EQ(texts(post("friendlist/findfriendList", {{"token", stranger}})), (std::vector<std::string>{"陌生人的"}))
        << "someone without friends sees her own posts";
    EXPECT_EQ(post("friendlist/findfriendList", {{"token", "nobody"}})["errormsg"], "token错误");
}

}  // namespace
}  // namespace muyou::standin
