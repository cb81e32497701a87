// The stand-in service over HTTP: form posts in, envelopes out, as the app's request service
// speaks to it.

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/core/Database.h"
#include "platform/core/Log.h"
#include "platform/core/Settings.h"
#include "platform/testing/Fixture.h"
#include "standin/StandinService.h"

namespace muyou::standin {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr const char* kNewPhone = "13912345678";
constexpr const char* kSeededPhone = "13800000001";  // seeded without a password

// A clock the test moves by hand; the service reads it on its own threads.
class TestClock {
public:
    // The time is the fixed start plus the seconds advanced so far, so it stands still between
    // calls to advance() and exact boundaries can be tested.
    platform::WallTime now() const { return start_ + std::chrono::seconds(seconds_.load()); }
    void advance(int seconds) { seconds_ += seconds; }
    // The returned function holds a pointer to this clock, so the clock has to outlive each
    // service that was given it.
    std::function<platform::WallTime()> function() {
        return [this] { return now(); };
    }

private:
    platform::WallTime start_{std::chrono::seconds(1'800'000'000)};
    // Atomic because the test's thread adds to it while the service's threads read it.
    std::atomic<int> seconds_{0};
};

// Reads in binary mode so that pictures and database files compare byte for byte. A file that
// cannot be opened gives an empty string.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class StandinServiceTest : public platform::test::Fixture {
protected:
    void SetUp() override {
        // The base fixture is set up before the service starts and torn down after the service is
        // gone.
        Fixture::SetUp();
        startService();
    }

    void TearDown() override {
        service_.reset();
        Fixture::TearDown();
    }

    // Builds the options anew on each call, so a restart picks up the present dataDir_ and the
    // settings of that moment. A test that needs other values changes the returned copy and builds
    // the service itself.
    StandinOptions options() {
        StandinOptions o;
        o.clock = clock_.function();
        // Five minutes; the expiry tests count on exactly 300 seconds.
        o.codeLifetime = platform::Duration(300);
        o.smsCode = "246810";
        // Records each account the service reports as created, so a test can compare the IM id and
        // password with the login's record, or see that an undone sign-up reported none.
        o.onAccountCreated = [this](const AccountCreated& created) { created_.push_back(created); };
        // Without a folder the option keeps its default, and the next service starts from the seed
        // again.
        if (dataDir_) o.dataDir = *dataDir_;
        return o;
    }

    void startService() {
        // The old service is destroyed before the new one is built. Assigning directly would build
        // the new one first, and both would then have the same state file open for a moment.
        service_.reset();
        service_ = std::make_unique<StandinService>(options());
        service_->start();
    }

    StandinService& service() { return *service_; }

    // Posts a form to an API path; the reply must be a JSON envelope.
    json post(const std::string& path, const httplib::Params& fields, int expectedStatus = 200) {
        // A new client for each request, so no connection is carried over when the service
        // restarts on another port.
        httplib::Client client("127.0.0.1", service().port());
        const auto result = client.Post(("/muyou/" + path).c_str(), fields);
        if (!result) {
            // Adds the failure and returns null instead of throwing, so the log names the path
            // that got no answer.
            ADD_FAILURE() << "no answer from " << path;
            return nullptr;
        }
        // Refusals normally come with HTTP status 200 and a non-zero errorCode in the envelope; a
        // test passes another status only where the HTTP layer itself should differ.
        EXPECT_EQ(result->status, expectedStatus) << path;
        // Parsing throws on a body that is not JSON, which fails the test at this request.
        return json::parse(result->body);
    }

    // Signs a new phone up through the code request and the sign-up, as the sign-up screen does.
    void signUp(const std::string& phone, const std::string& password) {
        // A failed ASSERT leaves only this helper, not the calling test, so a later login there
        // would fail as well. The request uses up the phone's code for this minute: asking again
        // for the same phone needs the clock moved by 60 seconds.
        ASSERT_EQ(post("user/getphonecode", {{"token", ""}, {"phone", phone}, {"isSingn", "1"}})["errorCode"], 0);
        ASSERT_EQ(post("user/signup", {{"token", ""}, {"phone", phone}, {"pwd", password}, {"phoneCode", "246810"}})["errorCode"], 0);
    }

    // Returns the whole envelope unchecked, so the same helper serves the sign-ins that should be
    // refused.
    json login(const std::string& phone, const std::string& password) {
        return post("user/login", {{"token", ""}, {"phone", phone}, {"pwd", password}});
    }

    // Declared before service_, so it is destroyed after it. The service's options point into this
    // fixture through the clock function and the account callback.
    TestClock clock_;
    std::vector<AccountCreated> created_;
    // Unset means no data folder. Setting it affects only the next startService(), because the
    // service already running has its options.
    std::optional<fs::path> dataDir_;
    std::unique_ptr<StandinService> service_;
};

TEST_F(StandinServiceTest, aNewPhoneSignsUpWithTheIssuedCodeAndSignsIn) {
    const auto code = post("user/getphonecode", {{"token", ""}, {"phone", kNewPhone}, {"isSingn", "1"}});
    EXPECT_EQ(code["errorCode"], 0);
    EXPECT_FALSE(code["errormsg"].get<std::string>().empty()) << "the code screen shows the confirmation";

    const auto issued = service().issuedCodes();
    ASSERT_TRUE(issued.contains(kNewPhone));
    EXPECT_EQ(issued.at(kNewPhone).code, "246810");
    // The expiry is the issue time on the test's clock plus codeLifetime, and the clock has not
    // moved since the request.
    EXPECT_EQ(issued.at(kNewPhone).expires, clock_.now() + std::chrono::seconds(300));

    const auto signup = post("user/signup", {{"token", ""}, {"phone", kNewPhone}, {"pwd", "secret1"}, {"phoneCode", "246810"}});
    EXPECT_EQ(signup["errorCode"], 0);
    // Asked of the service again, since issued above was taken before the sign-up.
    EXPECT_FALSE(service().issuedCodes().contains(kNewPhone)) << "a code signs up once";

    const auto reply = login(kNewPhone, "secret1");
    ASSERT_EQ(reply["errorCode"], 0) << reply.dump();
    const auto& record = reply["data"];
    EXPECT_TRUE(record["token"].is_string() && !record["token"].get<std::string>().empty());
    EXPECT_TRUE(record["_id"].is_number_integer());
    EXPECT_EQ(record["phone"], 13912345678LL) << "the session reads the phone as a number";
    EXPECT_TRUE(record["personChatId"].is_string());
    EXPECT_TRUE(record["chatpwd"].is_string());
    EXPECT_TRUE(record["lastLogin"].is_string());
    // The record is what the app receives, so nothing the password is stored as may appear in it
    // under these names.
    for (const char* secret : {"pwd", "password", "salt", "hash"}) {
        EXPECT_FALSE(record.contains(secret)) << secret;
    }
    // Searches the whole reply, so the password would also be found under a field name the list
    // above does not have.
    EXPECT_EQ(reply.dump().find("secret1"), std::string::npos);

    // Exactly one account was reported, with the same id, IM id and IM password that the login
    // hands to the app.
    ASSERT_EQ(created_.size(), 1u);
    EXPECT_EQ(created_[0].phone, kNewPhone);
    EXPECT_EQ(created_[0].id, record["_id"].get<std::int64_t>());
    EXPECT_EQ(created_[0].imId, record["personChatId"]);
    EXPECT_EQ(created_[0].imPassword, record["chatpwd"]);

    const auto account = service().account(kNewPhone);
    ASSERT_TRUE(account.has_value());
    EXPECT_TRUE(account->signedIn);

    // The first session is still open here; a second sign-in must not hand out its token again.
    const auto again = login(kNewPhone, "secret1");
    EXPECT_NE(again["data"]["token"], record["token"]) << "every sign-in gets a fresh token";
}

TEST_F(StandinServiceTest, refusalsNameTheProblemAndChangeNothing) {
    signUp(kNewPhone, "secret1");
    // Needed by the last rows, where the session must be valid so that the refusal is about the
    // old password or the missing field.
    const auto token = login(kNewPhone, "secret1")["data"]["token"].get<std::string>();
    // A code waiting for another new phone, to be given wrongly.
    ASSERT_EQ(post("user/getphonecode", {{"phone", "15011112222"}, {"isSingn", "1"}})["errorCode"], 0);
    // Taken after the set-up, so any change found at the end comes from the refused requests.
    const auto accountsBefore = service().accounts().size();

    struct Row {
        const char* path;
        httplib::Params fields;
        const char* message;
    };
    // The rows also fix the order of the checks. A registered phone is refused at sign-up before
    // its code is looked at, as kNewPhone has no code waiting. In a code request isSingn decides
    // which phones are refused: with "1" the registered ones, without it the unregistered ones. A
    // seeded phone without a password gets the same answer as a wrong password.
    const Row rows[] = {
        {"user/getphonecode", {{"phone", kNewPhone}, {"isSingn", "1"}}, "手机已注册"},
        {"user/getphonecode", {{"phone", "18600000000"}}, "手机号未注册或绑定"},
        {"user/getphonecode", {{"phone", "12345"}, {"isSingn", "1"}}, "手机号格式不正确"},
        {"user/getphonecode", {{"phone", "1391234567x"}, {"isSingn", "1"}}, "手机号格式不正确"},
        {"user/getphonecode", {{"isSingn", "1"}}, "缺少参数"},
        {"user/signup", {{"phone", kNewPhone}, {"pwd", "x12345"}, {"phoneCode", "246810"}}, "手机已注册"},
        {"user/signup", {{"phone", "18600000000"}, {"pwd", "x12345"}, {"phoneCode", "246810"}}, "请先获取验证码"},
        {"user/signup", {{"phone", "15011112222"}, {"pwd", "x12345"}, {"phoneCode", "000000"}}, "验证码错误"},
        {"user/signup", {{"phone", "15011112222"}, {"pwd", ""}, {"phoneCode", "246810"}}, "缺少参数"},
        {"user/login", {{"phone", "18600000000"}, {"pwd", "secret1"}}, "手机号未注册或绑定"},
        {"user/login", {{"phone", kNewPhone}, {"pwd", "secret2"}}, "账号或密码错误"},
        {"user/login", {{"phone", kSeededPhone}, {"pwd", ""}}, "缺少参数"},
        {"user/login", {{"phone", kSeededPhone}, {"pwd", "anything"}}, "账号或密码错误"},
        {"user/findPwd", {{"phone", "18600000000"}, {"phoneCode", "246810"}, {"pwd", "x12345"}}, "手机号未注册或绑定"},
        {"user/findPwd", {{"phone", kNewPhone}, {"phoneCode", "246810"}, {"pwd", "x12345"}}, "请先获取验证码"},
        {"user/updatePassword", {{"token", "not-a-token"}, {"oldPwd", "secret1"}, {"pwd", "x12345"}}, "token错误"},
        {"user/updatePassword", {{"token", ""}, {"oldPwd", "secret1"}, {"pwd", "x12345"}}, "token错误"},
        {"user/updatePassword", {{"oldPwd", "secret1"}, {"pwd", "x12345"}}, "token错误"},
        {"user/updatePassword", {{"token", token}, {"oldPwd", "secret2"}, {"pwd", "x12345"}}, "原密码错误"},
        {"user/updatePassword", {{"token", token}, {"oldPwd", "secret1"}}, "缺少参数"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.path) + " -> " + row.message);
        const auto reply = post(row.path, row.fields);
        // The rows check the message; the number itself only has to differ from 0, which means
        // success.
        EXPECT_NE(reply["errorCode"], 0);
        EXPECT_EQ(reply["errormsg"], row.message);
        EXPECT_TRUE(reply["data"].is_null());
    }

    EXPECT_EQ(service().accounts().size(), accountsBefore);
    // The rows sent several new passwords, so the old one still working shows that none was
    // stored.
    EXPECT_EQ(login(kNewPhone, "secret1")["errorCode"], 0) << "the password is still the old one";
    // The row with "000000" used one of the tries this code allows, which leaves it usable.
    EXPECT_TRUE(service().issuedCodes().contains("15011112222")) << "a wrong code does not use the code up";
}

TEST_F(StandinServiceTest, aCodeExpiresOnTheServicesClock) {
    struct Row {
        int elapsed;
        const char* message;  // empty: accepted
    };
    // The lifetime is 300 seconds and its end is exclusive: at 299 the code is accepted, at
    // exactly 300 it has expired.
    const Row rows[] = {{299, ""}, {300, "验证码已过期"}, {3600, "验证码已过期"}};
    int phoneSuffix = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.elapsed);
        // Each row takes its own phone, 13700000000 to 13700000002, because the first row
        // registers its phone and could not ask for a sign-up code again.
        const auto phone = "1370000000" + std::to_string(phoneSuffix++);
        ASSERT_EQ(post("user/getphonecode", {{"phone", phone}, {"isSingn", "1"}})["errorCode"], 0);
        clock_.advance(row.elapsed);
        const auto reply = post("user/signup", {{"phone", phone}, {"pwd", "secret1"}, {"phoneCode", "246810"}});
        // The refusal rows expect their own message; the accepted row expects the confirmation of
        // the sign-up.
        EXPECT_EQ(reply["errormsg"], *row.message ? row.message : "注册成功");
        EXPECT_EQ(reply["errorCode"] == 0, *row.message == '\0');
    }

    // A fresh code after an expired one is accepted.
    ASSERT_EQ(post("user/getphonecode", {{"phone", "13700000001"}, {"isSingn", "1"}})["errorCode"], 0);
    // This is the phone of the 300-second row. Its expired code was asked for 3900 seconds ago, so
    // the limit of one code a minute does not stop the new one.
    EXPECT_EQ(post("user/signup", {{"phone", "13700000001"}, {"pwd", "secret1"}, {"phoneCode", "246810"}})["errorCode"], 0);
}

TEST_F(StandinServiceTest, changingThePasswordEndsTheSessionsAndRefusesTheOldPassword) {
    signUp(kNewPhone, "secret1");
    // Two sessions of one account, to see that a change made in one of them also ends the other.
    const auto first = login(kNewPhone, "secret1")["data"]["token"].get<std::string>();
    const auto second = login(kNewPhone, "secret1")["data"]["token"].get<std::string>();

    const auto change = post("user/updatePassword", {{"token", second}, {"oldPwd", "secret1"}, {"pwd", "secret2"}});
    EXPECT_EQ(change["errorCode"], 0);
    EXPECT_FALSE(change["errormsg"].get<std::string>().empty());

    EXPECT_EQ(login(kNewPhone, "secret1")["errormsg"], "账号或密码错误");
    EXPECT_EQ(login(kNewPhone, "secret2")["errorCode"], 0);
    for (const auto& token : {first, second}) {
        // The old password given here is the current one, so the token is the only thing left to
        // refuse.
        EXPECT_EQ(post("user/updatePassword", {{"token", token}, {"oldPwd", "secret2"}, {"pwd", "secret3"}})["errormsg"],
                  "token错误");
    }
}

TEST_F(StandinServiceTest, aForgottenPasswordIsResetWithACodeThatWorksOnce) {
    // A seeded user has no password until a reset gives one.
    ASSERT_EQ(post("user/getphonecode", {{"token", ""}, {"phone", kSeededPhone}})["errorCode"], 0);
    // The reset both sets the first password and spends the code, which is why the second reset
    // below finds no code and not a wrong one.
    const auto reset = post("user/findPwd", {{"token", ""}, {"phone", kSeededPhone}, {"phoneCode", "246810"}, {"pwd", "newpass"}});
    EXPECT_EQ(reset["errorCode"], 0);
    EXPECT_EQ(post("user/findPwd", {{"phone", kSeededPhone}, {"phoneCode", "246810"}, {"pwd", "other1"}})["errormsg"],
              "请先获取验证码");

    const auto reply = login(kSeededPhone, "newpass");
    ASSERT_EQ(reply["errorCode"], 0);
    EXPECT_EQ(reply["data"]["nickname"], "小柚");
    // The reset must land on the seeded account and not create a new one for the phone.
    EXPECT_EQ(reply["data"]["_id"], 1);

    // The seeded photo is served by the stand-in under the URL the record carries.
    const auto url = reply["data"]["headPhotoUrl"].get<std::string>();
    // The port differs from run to run, so the origin is built from the running service and cut
    // off again to get the path.
    const auto origin = "http://127.0.0.1:" + std::to_string(service().port());
    ASSERT_TRUE(url.starts_with(origin + "/")) << url;
    httplib::Client client("127.0.0.1", service().port());
    const auto photo = client.Get(url.substr(origin.size()).c_str());
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->status, 200);
    EXPECT_EQ(photo->get_header_value("Content-Type"), "image/jpeg");
    // Compared with the seed's own file, byte for byte, so a changed or re-encoded picture would
    // fail.
    EXPECT_EQ(photo->body, readFile(StandinOptions::defaultSeedDir() / "photos/user1.jpg"));
}

TEST_F(StandinServiceTest, theReferenceListsAnswerWithoutASession) {
    // The app may ask for these lists before it signs in or with a token that has ended; neither
    // may turn the answer into a token error.
    for (const char* token : {"", "stale-token"}) {
        SCOPED_TRACE(token);
        const auto cities = post("city/findcitylist", {{"token", token}, {"level", "2"}});
        ASSERT_EQ(cities["errorCode"], 0);
        ASSERT_TRUE(cities["data"].is_array());
        ASSERT_FALSE(cities["data"].empty());
        for (const auto& city : cities["data"]) {
            EXPECT_TRUE(city["_id"].is_number_integer());
            EXPECT_TRUE(city["areaName"].is_string());
            // The request asks for level 2, so a city of another level means the filter was not
            // applied.
            EXPECT_EQ(city["level"], 2);
        }

        const auto industries = post("cacheData/getIndustryList", {{"token", token}});
        ASSERT_EQ(industries["errorCode"], 0);
        ASSERT_TRUE(industries["data"].is_object());
        // The industries come as an object of named groups, each holding a list, and not as one
        // flat list.
        for (const auto& [group, entries] : industries["data"].items()) {
            SCOPED_TRACE(group);
            ASSERT_TRUE(entries.is_array());
            for (const auto& entry : entries) {
                EXPECT_TRUE(entry.contains("_id"));
                EXPECT_TRUE(entry["industrylist"].is_string());
            }
        }

        const auto horoscopes = post("cacheData/getHoroscopeList", {{"token", token}});
        ASSERT_EQ(horoscopes["errorCode"], 0);
        // The keys are the numbers 1 to 12 written as text, since a JSON object has only string
        // keys. The first and the last are checked.
        EXPECT_EQ(horoscopes["data"]["1"], "白羊座");
        EXPECT_EQ(horoscopes["data"]["12"], "双鱼座");

        const auto tags = post("cacheData/getSkillTagList", {{"token", token}});
        ASSERT_EQ(tags["errorCode"], 0);
        ASSERT_TRUE(tags["data"].is_object());
        // Each group is a record with its tags under tagList, unlike the industries above, whose
        // groups are the lists themselves.
        for (const auto& [group, record] : tags["data"].items()) {
            SCOPED_TRACE(group);
            ASSERT_TRUE(record["tagList"].is_array());
            for (const auto& tag : record["tagList"]) {
                EXPECT_TRUE(tag.contains("_id"));
                EXPECT_TRUE(tag["tag"].is_string());
            }
        }
    }
}

TEST_F(StandinServiceTest, theHomeListsClassesAndTheCityPickersFieldsAreServed) {
    const auto classes = post("cacheData/getHomePageSkillClassList", {{"token", ""}});
    ASSERT_EQ(classes["errorCode"], 0);
    ASSERT_TRUE(classes["data"].is_array());
    ASSERT_EQ(classes["data"].size(), 8u);  // two rows of four tiles
    // The position matters as well as the id: index 7 is the last tile of the second row.
    EXPECT_EQ(classes["data"][7]["_id"], 999);  // the eighth stands for every class
    const auto origin = "http://127.0.0.1:" + std::to_string(service().port());
    httplib::Client client("127.0.0.1", service().port());
    for (const auto& record : classes["data"]) {
        SCOPED_TRACE(record.dump());
        EXPECT_TRUE(record["classes"].is_string());
        const auto icon = record["imgurl"].get<std::string>();
        // ASSERT, because cutting off the origin below makes sense only if the address starts with
        // it.
        ASSERT_TRUE(icon.starts_with(origin + "/")) << icon;
        const auto image = client.Get(icon.substr(origin.size()).c_str());
        ASSERT_TRUE(image);
        EXPECT_EQ(image->status, 200);
        EXPECT_EQ(image->get_header_value("Content-Type"), "image/png");
    }

    int hot = 0;
    const auto cities = post("city/findcitylist", {{"token", ""}, {"level", "2"}});
    for (const auto& city : cities["data"]) {
        SCOPED_TRACE(city.dump());
        const auto letters = city["shortpinyin"].get<std::string>();
        // ASSERT, so that letters[0] below is there to be read.
        ASSERT_FALSE(letters.empty());
        // A capital A to Z is required of the first letter only; the rest of the text is not
        // checked.
        EXPECT_TRUE(letters[0] >= 'A' && letters[0] <= 'Z');
        // The comparison adds 1 for each city marked hot and 0 for the others.
        hot += city["isHot"] == 1;
    }
    EXPECT_GE(hot, 4);
}

// Each category of the tag catalogue (and the chooser's own "特殊技能") shows a picture that fits
// its name: the served icon is the artwork table's row drawn with the glyph for that name, and no
// two categories, nor a category and a home-list class, share a picture.
TEST_F(StandinServiceTest, eachTagCategoryIsServedAnIconThatFitsItsName) {
    // The expected glyph for each category name. A category added to the catalogue has to be added
    // here too, or the checks on the count and on the name fail.
    const std::map<std::string, std::string> fittingGlyph = {
        {"运动健身", "fitness_center"}, {"休闲娱乐", "theater_comedy"}, {"生活服务", "room_service"},
        {"美食烹饪", "restaurant_menu"}, {"学习辅导", "school"},        {"音乐艺术", "music_note"},
        {"户外旅行", "hiking"},          {"特殊技能", "auto_awesome"},
    };
    const auto seed = StandinOptions::defaultSeedDir();
    // Filled from the artwork table, this links a picture's file name to the glyph it is drawn
    // with.
    std::map<std::string, std::string> glyphOfFile;  // "tagclass1.png" -> "fitness_center"
    // The table lies in the images folder next to the seed folder, so the path goes up one level
    // first.
    const auto rows = nlohmann::json::parse(std::ifstream(seed.parent_path() / "images/artwork.json")).at("images");
    for (const auto& row : rows) {
        const std::string file = row.value("file", "");
        // Rows for pictures elsewhere, or without a glyph, are passed over. For the others the
        // folder is cut from the name and the first entry of the glyph list is kept.
        if (file.starts_with("standin/photos/") && row.contains("glyph"))
            glyphOfFile[file.substr(std::string("standin/photos/").size())] = row.at("glyph").at(0);
    }
    const auto read = [](const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };

    const auto origin = "http://127.0.0.1:" + std::to_string(service().port());
    // A list and not a map, because one category appears twice with two different paths.
    std::vector<std::pair<std::string, std::string>> icons;  // category -> path served
    const auto tags = post("cacheData/getSkillTagList", {{"token", ""}});
    ASSERT_EQ(tags["errorCode"], 0);
    for (const auto& [name, record] : tags["data"].items()) {
        const auto url = record["imgurl"].get<std::string>();
        ASSERT_TRUE(url.starts_with(origin + "/")) << url;
        icons.emplace_back(name, url.substr(origin.size()));
    }
    icons.emplace_back("特殊技能", "/image/skillimg1/jinengdaren.png");  // the chooser's own category
    // Eight categories come from the catalogue and one from the line above, so nine icons stand
    // against eight expected glyphs.
    ASSERT_EQ(icons.size(), fittingGlyph.size() + 1);  // the catalogue's "特殊技能" and the chooser's

    std::set<std::string> classPictures;
    const auto classes = post("cacheData/getHomePageSkillClassList", {{"token", ""}});
    for (const auto& record : classes["data"]) {
        const auto url = record["imgurl"].get<std::string>();  // the stand-in's photo address
        // Takes the file name after the last slash and reads the picture from the seed folder, so
        // it can be compared by content with the icons below.
        classPictures.insert(read(seed / "photos" / url.substr(url.rfind('/') + 1)));
    }
    // The set drops equal pictures, so eight entries mean that the eight classes have eight
    // different ones.
    ASSERT_EQ(classPictures.size(), 8u);

    httplib::Client client("127.0.0.1", service().port());
    std::map<std::string, std::string> pictureOfCategory;
    for (const auto& [name, path] : icons) {
        SCOPED_TRACE(name + " " + path);
        ASSERT_TRUE(fittingGlyph.contains(name));
        const auto image = client.Get(path.c_str());
        ASSERT_TRUE(image);
        ASSERT_EQ(image->status, 200);
        EXPECT_EQ(image->get_header_value("Content-Type"), "image/png");
        // The served bytes are one of the table's pictures, the one drawn with the fitting glyph.
        std::string glyph;
        // Finds the table's picture by comparing bytes, since the served path need not show the
        // file name. If no picture matches, glyph stays empty and the check below fails.
        for (const auto& [file, fileGlyph] : glyphOfFile)
            if (read(seed / "photos" / file) == image->body) glyph = fileGlyph;
        EXPECT_EQ(glyph, fittingGlyph.at(name));
        EXPECT_FALSE(classPictures.contains(image->body)) << "a home-list class's picture";
        // emplace keeps the first picture of a name and reports whether it was added. For the
        // second "特殊技能" it adds nothing, and the check then asks that both addresses serve the
        // same bytes.
        const auto [kept, first] = pictureOfCategory.emplace(name, image->body);
        EXPECT_TRUE(first || kept->second == image->body) << "two pictures for one category";
    }
    std::set<std::string> distinct;
    for (const auto& [name, picture] : pictureOfCategory) distinct.insert(picture);
    // Eight different pictures for eight names: no two categories share one.
    EXPECT_EQ(distinct.size(), fittingGlyph.size());
}

TEST_F(StandinServiceTest, unknownPathsAndOddBodiesGetAnEnvelope) {
    // An unknown path under the base answers 404 twice, as the HTTP status and as the errorCode.
    EXPECT_EQ(post("user/nothing", {{"token", ""}}, 404)["errorCode"], 404);

    httplib::Client client("127.0.0.1", service().port());
    struct Row {
        const char* what;
        const char* path;
        std::string body;
        const char* contentType;
        int status;
        const char* message;
    };
    // Only the path outside the base changes the HTTP status; the bad bodies are answered with 200
    // and a refusal in the envelope. The JSON body holds a phone but is not read as form fields,
    // so the phone counts as missing. The broken escape still counts as a phone that was given,
    // one that is not registered, while bytes that are not UTF-8 are refused as such.
    const Row rows[] = {
        {"a path outside the base", "/other/user/login", "phone=1", "application/x-www-form-urlencoded", 404, "接口不存在"},
        {"a JSON body instead of a form", "/muyou/user/login", R"({"phone":"13800000001"})", "application/json", 200, "缺少参数"},
        {"an empty body", "/muyou/user/signup", "", "application/x-www-form-urlencoded", 200, "缺少参数"},
        {"a phone that is not UTF-8", "/muyou/user/getphonecode", "phone=%FF%FE&isSingn=1",
         "application/x-www-form-urlencoded", 200, "参数含有无效字符"},
        {"a broken escape", "/muyou/user/login", "phone=%G1&pwd=%", "application/x-www-form-urlencoded", 200,
         "手机号未注册或绑定"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Posts the raw body and its content type directly, because post() would encode the fields
        // itself and could not produce these bodies.
        const auto result = client.Post(row.path, row.body, row.contentType);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, row.status);
        const auto reply = json::parse(result->body);
        EXPECT_NE(reply["errorCode"], 0);
        EXPECT_EQ(reply["errormsg"], row.message);
    }

    const auto photo = client.Get("/standin/photos/../users.json");
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->status, 404) << "only the seeded photos are served";

    const auto agreement = client.Get("/muyou/porweb.html");
    ASSERT_TRUE(agreement);
    EXPECT_EQ(agreement->status, 200);
    // The agreement page is HTML and not an envelope, so its title text is looked for.
    EXPECT_NE(agreement->body.find("沐柚用户协议"), std::string::npos);
}

TEST_F(StandinServiceTest, withADataFolderTheStateSurvivesARestart) {
    // SetUp() already started a service without a folder; the restart below moves the test to one
    // that keeps its state.
    dataDir_ = home() / "standin-data";
    startService();
    signUp(kNewPhone, "secret1");
    // This code is left unused on purpose, to be found again after the restart.
    ASSERT_EQ(post("user/getphonecode", {{"phone", "15011112222"}, {"isSingn", "1"}})["errorCode"], 0);
    const auto token = login(kNewPhone, "secret1")["data"]["token"].get<std::string>();
    EXPECT_EQ(service().stateFile(), *dataDir_ / "standin.db");
    // The database's recent writes may still be only in its write-ahead log, so both files are
    // searched.
    for (const char* file : {"standin.db", "standin.db-wal"}) {
        const auto saved = readFile(*dataDir_ / file);
        EXPECT_EQ(saved.find("secret1"), std::string::npos) << "no password in clear in " << file;
    }

    startService();
    EXPECT_EQ(login(kNewPhone, "secret1")["errorCode"], 0);
    EXPECT_TRUE(service().issuedCodes().contains("15011112222"));
    // The token was issued before the restart, so accepting it shows that the sessions were stored
    // along with the accounts.
    EXPECT_EQ(post("user/updatePassword", {{"token", token}, {"oldPwd", "secret1"}, {"pwd", "secret2"}})["errorCode"], 0)
        << "sessions survive too";
    EXPECT_TRUE(service().account(kSeededPhone).has_value()) << "the seeded users stay";

    // Without the data folder the service starts from the seed again.
    dataDir_.reset();
    startService();
    // The refusal is about an unknown phone and not a wrong password, so the account itself is
    // absent from the fresh state.
    EXPECT_EQ(login(kNewPhone, "secret2")["errormsg"], "手机号未注册或绑定");
}

TEST_F(StandinServiceTest, textThatIsNotUtf8IsRefusedBeforeAnythingIsKept) {
    dataDir_ = home() / "data";
    startService();
    signUp(kNewPhone, "secret1");
    const auto token = login(kNewPhone, "secret1")["data"]["token"].get<std::string>();
    // A waiting code that the bad sign-up below must not spend; it is used for a good sign-up at
    // the end.
    ASSERT_EQ(post("user/getphonecode", {{"phone", "13900000001"}, {"isSingn", "1"}})["errorCode"], 0);
    const auto accountsBefore = service().accounts();
    const auto codesBefore = service().issuedCodes();
    // Proper JSON apart from two bytes inside the nickname that cannot occur in UTF-8, so the
    // check has to reach into the grant's text.
    const std::string badGrant =
        std::string(R"({"openid": "qq-1", "access_token": "t", "nickname": "阿)") + "\xff\xfe" + R"("})";

    const struct {
        const char* what;
        const char* path;
        httplib::Params fields;
    } rows[] = {
        {"a QQ open id", "QQLogin.do", {{"openid", "\xff\xfe"}, {"accessToken", "t"}}},
        {"a Weibo uid with an overlong slash", "xinLangLogin.do", {{"openid", "wb\xc0\xaf"}, {"accessToken", "t"}}},
        {"a nickname in a grant", "QQGrant.do", {{"jsonObejct", badGrant}}},
        {"a password with a surrogate", "user/signup", {{"phone", "13900000001"}, {"pwd", "pw\xed\xa0\x80"}, {"phoneCode", "246810"}}},
        {"a field's name", "user/getphonecode", {{"phone", "13900000002"}, {"isSingn\xff", "1"}}},
        {"a cut Chinese character", "feedback/findfeedbacksave", {{"token", token}, {"title", "me"}, {"detail", "你\xe5\xa5"}}},
        {"a code above U+10FFFF", "user/updatePassword", {{"token", token}, {"oldPwd", "secret1"}, {"pwd", "\xf4\x90\x80\x80"}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const auto reply = post(row.path, row.fields);
        // The refusal is an errorCode of 400 in an envelope with HTTP status 200, which post()
        // checks.
        EXPECT_EQ(reply["errorCode"], 400);
        EXPECT_EQ(reply["errormsg"], "参数含有无效字符");
    }

    httplib::Client client("127.0.0.1", service().port());
    {
        SCOPED_TRACE("a text part of a multipart form");
        // Multipart parts arrive by another route than form fields, so the same rule is checked
        // for them separately.
        const auto reply = client.Post("/muyou/feedback/findfeedbacksave",
                                       httplib::MultipartFormDataItems{{"token", token, "", ""},
                                                                       {"title", "me", "", ""},
                                                                       {"detail", "\xff", "", ""}});
        ASSERT_TRUE(reply);
        EXPECT_EQ(json::parse(reply->body)["errorCode"], 400);
    }
    {
        SCOPED_TRACE("a report's query");
        const auto reply = client.Get(("/muyou/complain/findcomplainsave?token=" + token + "&beComplainUser=%FF").c_str());
        ASSERT_TRUE(reply);
        EXPECT_EQ(json::parse(reply->body)["errorCode"], 400);
    }
    {
        SCOPED_TRACE("the feedback page's query");
        const auto reply = client.Get("/muyou/feedback/page?desc=%FE");
        ASSERT_TRUE(reply);
        // This page's reply names its result "code" and not "errorCode".
        EXPECT_EQ(json::parse(reply->body)["code"], 400);
    }
    {
        SCOPED_TRACE("the WeChat open platform's query");
        const auto reply = client.Get("/wechat/sns/userinfo?access_token=t&openid=%FF%FE");
        ASSERT_TRUE(reply);
        // The open platform's path reports the refusal in the HTTP status itself.
        EXPECT_EQ(reply->status, 400);
    }

    // Nothing of them was kept: no account, no code issued or spent, no feedback, no report.
    const auto phones = [](const std::vector<AccountView>& accounts) {
        std::vector<std::pair<std::int64_t, std::string>> out;
        for (const auto& account : accounts) out.emplace_back(account.id, account.phone);
        return out;
    };
    EXPECT_EQ(phones(service().accounts()), phones(accountsBefore));
    // ASSERT before the lookup, because at() throws if the code is gone.
    ASSERT_EQ(service().issuedCodes().size(), codesBefore.size());
    EXPECT_EQ(service().issuedCodes().at("13900000001").code, codesBefore.at("13900000001").code);
    EXPECT_TRUE(service().feedbacks().empty());
    EXPECT_TRUE(service().complaints().empty());

    // Every later request is served and kept as before, across a restart too.
    const auto qqReply = client.Get("/qq/oauth2.0/token", {{"grant_type", "authorization_code"}, {"code", "qq-1"}},
                                    httplib::Headers{});
    ASSERT_TRUE(qqReply);
    const auto qq = json::parse(qqReply->body);
    EXPECT_EQ(post("QQLogin.do", {{"openid", qq["openid"].get<std::string>()},
                                  {"accessToken", qq["access_token"].get<std::string>()}})["errorCode"],
              0);
    EXPECT_EQ(post("user/signup", {{"phone", "13900000001"}, {"pwd", "secret2"}, {"phoneCode", "246810"}})["errorCode"], 0);
    EXPECT_EQ(post("feedback/findfeedbacksave", {{"token", token}, {"title", "me"}, {"detail", "你好"}})["errorCode"], 0);
    startService();
    // Two more than before: the account made by the QQ login and the one signed up with
    // 13900000001.
    EXPECT_EQ(service().accounts().size(), accountsBefore.size() + 2);
    EXPECT_EQ(login("13900000001", "secret2")["errorCode"], 0);
    EXPECT_EQ(login(kNewPhone, "secret1")["errorCode"], 0);
    EXPECT_EQ(service().feedbacks().size(), 1u);
}

TEST_F(StandinServiceTest, aChangeThatCannotBeStoredIsUndoneAndAnsweredWithAnError) {
    dataDir_ = home() / "data";
    startService();
    // Asks the home list over HTTP and keeps the ids in their order. A page of 50 takes in the
    // seeded people and one new account, so nothing is cut off.
    const auto listed = [&] {
        std::vector<std::int64_t> ids;
        const auto page = post("user/homepage", {{"from", "0"}, {"pageSize", "50"}});
        for (const auto& person : page["data"]) {
            ids.push_back(person["id"].get<std::int64_t>());
        }
        return ids;
    };
    // The code is stored before the trigger exists, so only the sign-up that follows meets the
    // failing write.
    ASSERT_EQ(post("user/getphonecode", {{"phone", kNewPhone}, {"isSingn", "1"}})["errorCode"], 0);
    const auto accountsBefore = service().accounts().size();
    const auto listBefore = listed();

    // Another connection to the state's file makes the writing of a new account fail, as a full
    // disk would.
    auto opening = platform::Database::open(service().stateFile(), platform::Database::Mode::openExisting);
    ASSERT_TRUE(opening.database) << opening.error->message;
    auto& other = *opening.database;
    // The trigger aborts each insert into accounts with an error, while other tables still take
    // writes. execute() gives back an error or nothing, so ASSERT_FALSE means it worked.
    ASSERT_FALSE(other.execute("CREATE TRIGGER full_disk BEFORE INSERT ON accounts BEGIN SELECT RAISE(ABORT, 'disk full'); END"));

    const auto failed = post("user/signup", {{"phone", kNewPhone}, {"pwd", "secret1"}, {"phoneCode", "246810"}});
    // The failure reaches the app as an ordinary envelope with errorCode 500, still under HTTP
    // status 200.
    EXPECT_EQ(failed["errorCode"], 500);
    EXPECT_EQ(failed["errormsg"], "服务器内部错误");
    EXPECT_FALSE(service().account(kNewPhone).has_value());
    EXPECT_EQ(service().accounts().size(), accountsBefore);
    // Account and code change together: had the code stayed spent, the person could not simply try
    // again.
    EXPECT_TRUE(service().issuedCodes().contains(kNewPhone)) << "the code was not spent by the undone sign-up";
    EXPECT_EQ(listed(), listBefore) << "the home list did not take the undone account";
    // The account callback must not run for a sign-up that was undone, or an IM account would
    // exist without its owner.
    EXPECT_TRUE(created_.empty()) << "no IM account is made for it";
    EXPECT_EQ(login(kNewPhone, "secret1")["errormsg"], "手机号未注册或绑定");

    // Once the file takes writes again, the same code signs the phone up, and it is kept.
    ASSERT_FALSE(other.execute("DROP TRIGGER full_disk"));
    // Closes the second connection before the service is restarted on the same file.
    opening.database.reset();
    EXPECT_EQ(post("user/signup", {{"phone", kNewPhone}, {"pwd", "secret1"}, {"phoneCode", "246810"}})["errorCode"], 0);
    EXPECT_EQ(listed().size(), listBefore.size() + 1);
    // The restart reads the state from the file, so the checks after it see what was stored and
    // not only what was in memory.
    startService();
    EXPECT_EQ(login(kNewPhone, "secret1")["errorCode"], 0);
    EXPECT_EQ(service().accounts().size(), accountsBefore + 1);
}

TEST_F(StandinServiceTest, sessionsLastTheSettingsNumberOfDays) {
    const struct {
        std::optional<std::string> sessionDays;
        double expectedDays;
    } rows[] = {
        {std::nullopt, 30}, {"7", 7}, {"0.5", 0.5}, {"a week", 30}, {"0", 30}, {"-3", 30}, {"inf", 30},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.sessionDays.value_or("(none)"));
        platform::Settings::set("StandinSessionDays", row.sessionDays);
        // The options read the setting when they are constructed, so it has to be set before this
        // line.
        const StandinOptions options;
        EXPECT_DOUBLE_EQ(options.sessionLifetime.count(), row.expectedDays * 24 * 3600);
    }
    // Removes the last row's value so that the service below starts from the default.
    platform::Settings::set("StandinSessionDays", std::nullopt);

    // Over HTTP: a token is refused once its lifetime has passed on the service's clock.
    auto shortLived = options();
    shortLived.sessionLifetime = platform::Duration(3600);
    // Built here and not by startService(), which would take the options without the shorter
    // lifetime.
    service_ = std::make_unique<StandinService>(shortLived);
    service_->start();
    signUp(kNewPhone, "secret1");
    const auto token = login(kNewPhone, "secret1")["data"]["token"].get<std::string>();
    // At 3599 seconds the token still works, and at 3600 it is refused. The request made in
    // between does not extend the session: the lifetime counts from the sign-in.
    clock_.advance(3599);
    EXPECT_EQ(post("feedback/findfeedbacksave", {{"token", token}, {"title", "me"}, {"detail", "a"}})["errorCode"], 0);
    EXPECT_TRUE(service().account(kNewPhone)->signedIn);
    clock_.advance(1);
    EXPECT_EQ(post("feedback/findfeedbacksave", {{"token", token}, {"title", "me"}, {"detail", "b"}})["errormsg"], "token错误");
    // The account view follows the same clock, so it no longer shows the account as signed in once
    // the session has run out.
    EXPECT_FALSE(service().account(kNewPhone)->signedIn);
}

TEST_F(StandinServiceTest, aBrokenSeedOrSavedStateStopsTheStartWithAReason) {
    struct Row {
        const char* what;
        const char* file;
        const char* content;  // null: the file is removed
    };
    // The two users with one phone write it once as a number and once as text, and both forms
    // count as the same phone. The last row puts plain text where the state's database is
    // expected.
    const Row rows[] = {
        {"no user list", "users.json", nullptr},
        {"a user list that is not JSON", "users.json", "[{"},
        {"a user without a phone", "users.json", R"([{"_id": 1}])"},
        {"two users with one phone", "users.json", R"([{"_id": 1, "phone": 13800000001}, {"_id": 2, "phone": "13800000001"}])"},
        {"cities that are not a list", "cities.json", R"({"110100": "北京市"})"},
        {"a saved state that is not a database", "data/standin.db",
         "{\"accounts\": [], \"nextId\": 1, \"codes\": {}, \"this\": \"is a text file, not a database of the service\"}"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const auto seed = home() / "seed";
        // Each row starts from a fresh copy of the real seed, so one row's damage cannot cause the
        // next row's failure.
        fs::remove_all(seed);
        fs::copy(StandinOptions::defaultSeedDir(), seed, fs::copy_options::recursive);
        if (row.content == nullptr) {
            fs::remove(seed / row.file);
        } else {
            // The seed has no need of a data folder, so it is made here for the row that puts a
            // saved state into it.
            fs::create_directories((seed / row.file).parent_path());
            std::ofstream(seed / row.file) << row.content;
        }
        StandinOptions broken;
        broken.seedDir = seed;
        broken.dataDir = seed / "data";
        // The constructor itself must throw; start() is not called. A bad seed or state is thus
        // found before the service takes any request.
        EXPECT_THROW(StandinService{broken}, std::runtime_error);
    }
}

// Guessing is limited. A code takes four wrong tries; the fifth spends it, so even the right code
// then finds none. Ten wrong passwords for a phone within ten minutes refuse its sign-ins, the
// right password too, for a while; wrong passwords spread wider than ten minutes never add up.
// Without a fixed code each request issues six random digits, printed as it is sent, and the
// sign-up takes the one its phone was sent.
TEST_F(StandinServiceTest, withoutAFixedCodeEachCodeIsRandomAndPrinted) {
    StandinOptions random = options();
    // Takes away the fixed code that options() sets, so that the service makes its own codes.
    random.smsCode.clear();
    service_.reset();
    service_ = std::make_unique<StandinService>(random);
    // The capture is in place before the first code is sent, so each printed line can be found in
    // it.
    platform::LogCapture log;
    service_->start();
    std::set<std::string> codes;
    for (const char* phone : {"13912345601", "13912345602", "13912345603"}) {
        ASSERT_EQ(post("user/getphonecode", {{"token", ""}, {"phone", phone}, {"isSingn", "1"}})["errorCode"], 0);
        // Reads the code the service issued, since the test cannot know a random one beforehand.
        const std::string code = service().issuedCodes().at(phone).code;
        EXPECT_EQ(code.size(), 6u);
        EXPECT_TRUE(std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; })) << code;
        EXPECT_TRUE(log.contains("SMS code " + code + " sent to " + phone));
        codes.insert(code);
    }
    // Asks for at least two different codes among three, so two that happen to be equal do not
    // fail the test.
    EXPECT_GT(codes.size(), 1u);
    // The first phone's code, still valid after two other phones were sent theirs.
    const std::string code = service().issuedCodes().at("13912345601").code;
    EXPECT_EQ(post("user/signup", {{"token", ""}, {"phone", "13912345601"}, {"pwd", "secret1"}, {"phoneCode", code}})["errorCode"],
              0);
}

TEST_F(StandinServiceTest, wrongCodesSpendTheCodeAndWrongPasswordsLockThePhoneForAWhile) {
    // A data folder, because the lock-out must also hold after the restart below.
    dataDir_ = home() / "standin-data";
    startService();
    ASSERT_EQ(post("user/getphonecode", {{"token", ""}, {"phone", kNewPhone}, {"isSingn", "1"}})["errorCode"], 0);
    const auto signUpWith = [&](const char* code) {
        return post("user/signup", {{"token", ""}, {"phone", kNewPhone}, {"pwd", "secret1"}, {"phoneCode", code}});
    };
    // Error 7 is a wrong code. Four of them stay below the limit, so the right code is still taken
    // as the fifth try.
    for (int i = 0; i < 4; ++i) ASSERT_EQ(signUpWith("000000")["errorCode"], 7) << i;
    EXPECT_EQ(signUpWith("246810")["errorCode"], 0) << "four wrong tries leave the code";
    // A second phone, as the first is now registered. Its fifth wrong try still answers 7; only
    // the next request gets 6, the answer for a phone with no code waiting.
    ASSERT_EQ(post("user/getphonecode", {{"token", ""}, {"phone", "13912345679"}, {"isSingn", "1"}})["errorCode"], 0);
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(post("user/signup", {{"token", ""}, {"phone", "13912345679"}, {"pwd", "x1"}, {"phoneCode", "1"}})["errorCode"], 7);
    }
    EXPECT_EQ(post("user/signup", {{"token", ""}, {"phone", "13912345679"}, {"pwd", "x1"}, {"phoneCode", "246810"}})["errorCode"],
              6)
        << "the fifth wrong try spent the code";

    // Nine wrong passwords, each six minutes apart: never ten within ten minutes.
    for (int i = 0; i < 9; ++i) {
        ASSERT_EQ(login(kNewPhone, "wrong")["errorCode"], 5) << i;
        clock_.advance(6 * 60);
    }
    // The right password is accepted, and this success also clears the count. The last wrong one
    // is only six minutes old, so otherwise the nine below would make ten and the ninth would
    // answer 14 instead of 5.
    EXPECT_EQ(login(kNewPhone, "secret1")["errorCode"], 0);
    for (int i = 0; i < 9; ++i) ASSERT_EQ(login(kNewPhone, "wrong")["errorCode"], 5) << i;
    // The tenth wrong password is itself answered with the lock-out, 14, and no longer with 5.
    const json locked = login(kNewPhone, "wrong");
    EXPECT_EQ(locked["errorCode"], 14);
    EXPECT_EQ(locked["errormsg"], "密码错误次数过多，请稍后再试，或通过找回密码用短信验证码重设密码");
    EXPECT_EQ(login(kNewPhone, "secret1")["errorCode"], 14) << "locked even for the right password";
    startService();  // the lock is kept with the state
    EXPECT_EQ(login(kNewPhone, "secret1")["errorCode"], 14);
    // The clock moved by 15 minutes ends the lock-out, and the right password works with no reset.
    clock_.advance(15 * 60);
    EXPECT_EQ(login(kNewPhone, "secret1")["errorCode"], 0);
}

// Anyone who knows a phone number can lock it with wrong passwords; its owner proves the phone
// with an SMS code, and a reset by that code lifts the lock-out of that phone (and no other's):
// the owner signs in with the new password at once. The lock-out says so. A reset that fails lifts
// nothing, and wrong passwords after the reset count again from nothing.
TEST_F(StandinServiceTest, aResetBySmsCodeLiftsTheLockOutOfThatPhone) {
    constexpr const char* kOther = "13912345679";
    signUp(kNewPhone, "secret1");
    signUp(kOther, "secret1");
    // Locks a phone from a count of nothing: nine answers of 5, then 14 on the tenth. Wrong
    // passwords left over from before would bring the 14 sooner and fail the loop, so the lambda
    // also checks that the count started empty.
    const auto lock = [&](const char* phone) {
        for (int i = 0; i < 9; ++i) ASSERT_EQ(login(phone, "wrong")["errorCode"], 5) << phone << " " << i;
        ASSERT_EQ(login(phone, "wrong")["errorCode"], 14) << phone;
    };
    lock(kNewPhone);
    // A second locked phone, to show later that the reset frees only its own.
    lock(kOther);
    const json locked = login(kNewPhone, "secret1");
    EXPECT_EQ(locked["errorCode"], 14) << "the code the app keys on";
    EXPECT_EQ(locked["errormsg"], "密码错误次数过多，请稍后再试，或通过找回密码用短信验证码重设密码");

    clock_.advance(60);  // the sign-up's code was the last one sent to the phone
    // The lock-out stops sign-ins but not code requests; otherwise its owner would have no way to
    // the reset.
    ASSERT_EQ(post("user/getphonecode", {{"token", ""}, {"phone", kNewPhone}, {"isSingn", "0"}})["errorCode"], 0);
    // The new password differs from the old one, so the sign-in after the reset shows which of the
    // two is in force.
    const auto reset = [&](const char* code) {
        return post("user/findPwd", {{"token", ""}, {"phone", kNewPhone}, {"phoneCode", code}, {"pwd", "secret2"}});
    };
    // One wrong try of the five allowed, so the code remains good for the real reset below.
    EXPECT_EQ(reset("000000")["errorCode"], 7);
    EXPECT_EQ(login(kNewPhone, "secret1")["errorCode"], 14) << "a wrong code lifts nothing";
    ASSERT_EQ(reset("246810")["errorCode"], 0);
    EXPECT_EQ(login(kNewPhone, "secret2")["errorCode"], 0) << "the owner signs in right after the reset";
    EXPECT_EQ(login(kOther, "secret1")["errorCode"], 14) << "another phone stays locked";

    // Locked again by ten more wrong passwords, not by fewer.
    lock(kNewPhone);
    // Even the new, right password is refused, so the second lock-out is a full one.
    EXPECT_EQ(login(kNewPhone, "secret2")["errorCode"], 14);
}

// An SMS code is kept as a keyed digest, never as its digits: the state's file does not hold it,
// yet the code signs up and resets as before, also after a restart.
TEST_F(StandinServiceTest, smsCodesAreNotKeptInClear) {
    constexpr const char* kCode = "8642097531";  // long enough not to turn up in the file by chance
    dataDir_ = home() / "standin-data";
    // The local variable hides the method of the same name, hence the call through this.
    auto options = this->options();
    options.smsCode = kCode;
    // Stands in for startService(), which would bring back the usual code: both starts of this
    // test need the long one.
    const auto start = [&] {
        service_.reset();
        service_ = std::make_unique<StandinService>(options);
        service_->start();
    };
    start();
    ASSERT_EQ(post("user/getphonecode", {{"token", ""}, {"phone", kNewPhone}, {"isSingn", "1"}})["errorCode"], 0);
    // A second code for a registered phone, kept unused until after the restart.
    ASSERT_EQ(post("user/getphonecode", {{"token", ""}, {"phone", kSeededPhone}, {"isSingn", "0"}})["errorCode"], 0);
    EXPECT_EQ(service().issuedCodes().at(kNewPhone).code, kCode) << "what was sent, for the tests to type";
    for (const char* file : {"standin.db", "standin.db-wal"}) {
        // Both files are searched, because a recent write may so far be only in the write-ahead
        // log.
        EXPECT_EQ(readFile(*dataDir_ / file).find(kCode), std::string::npos) << "no code in clear in " << file;
    }
    // Differs from the real code in the last digit only, so a comparison of a part of the code
    // would wrongly accept it.
    EXPECT_EQ(post("user/signup", {{"token", ""}, {"phone", kNewPhone}, {"pwd", "secret1"}, {"phoneCode", "8642097530"}})["errorCode"], 7);
    EXPECT_EQ(post("user/signup", {{"token", ""}, {"phone", kNewPhone}, {"pwd", "secret1"}, {"phoneCode", kCode}})["errorCode"], 0);

    start();
    EXPECT_TRUE(service().issuedCodes().contains(kSeededPhone)) << "a code outlives a restart";
    // The digits are typed again after the restart and must match what was stored, so whatever the
    // digest depends on has to outlive the restart too.
    EXPECT_EQ(post("user/findPwd", {{"token", ""}, {"phone", kSeededPhone}, {"phoneCode", kCode}, {"pwd", "secret2"}})["errorCode"], 0);
    EXPECT_EQ(login(kSeededPhone, "secret2")["errorCode"], 0);
}

// A state whose codes were kept in clear by an earlier version starts as any other: its old codes
// no longer sign anyone up (the phone is asked to get a new one), and a new code works.
TEST_F(StandinServiceTest, aStateWithCodesInClearStartsAndItsOldCodesStopWorking) {
    dataDir_ = home() / "standin-data";
    startService();
    ASSERT_EQ(post("user/getphonecode", {{"token", ""}, {"phone", kNewPhone}, {"isSingn", "1"}})["errorCode"], 0);
    // The service is stopped before its files are changed, so it cannot write over the edit.
    service_.reset();
    // Back to what an earlier version left: the code in clear, and only the state's own files.
    for (const auto& entry : fs::directory_iterator(*dataDir_)) {
        // Keeps the files whose names begin with standin.db, which covers the write-ahead log, and
        // removes the other regular files of the folder.
        if (entry.is_regular_file() && !entry.path().filename().string().starts_with("standin.db")) fs::remove(entry.path());
    }
    {
        auto opening = platform::Database::open(*dataDir_ / "standin.db", platform::Database::Mode::openExisting);
        ASSERT_TRUE(opening.database) << opening.error->message;
        ASSERT_FALSE(opening.database->execute("UPDATE codes SET code = '246810'"));
    }

    startService();
    const auto signUpWith = [&] {
        return post("user/signup", {{"token", ""}, {"phone", kNewPhone}, {"pwd", "secret1"}, {"phoneCode", "246810"}});
    };
    // The answer is the one for a phone that never asked for a code, not that of a wrong code, so
    // the person is told to get a new one.
    EXPECT_EQ(signUpWith()["errormsg"], "请先获取验证码");
    EXPECT_FALSE(service().account(kNewPhone).has_value());
    // The same phone asked for a code above, and a new one may be sent only a minute later.
    clock_.advance(60);
    ASSERT_EQ(post("user/getphonecode", {{"token", ""}, {"phone", kNewPhone}, {"isSingn", "1"}})["errorCode"], 0);
    EXPECT_EQ(signUpWith()["errorCode"], 0);
}

// New codes are no way round the tries each code allows: one phone gets one code a minute and
// ten in any 24 hours on the service's clock, also across a restart; other phones are not held up.
TEST_F(StandinServiceTest, codesForOnePhoneAreLimitedToOneAMinuteAndTenADay) {
    dataDir_ = home() / "standin-data";
    startService();
    const auto askFor = [&](const char* phone) {
        return post("user/getphonecode", {{"token", ""}, {"phone", phone}, {"isSingn", "1"}});
    };
    // The two limits have messages and error numbers of their own: 17 for asking again within the
    // minute, 18 for too many in a day.
    constexpr const char* kTooSoon = "验证码发送过于频繁，请稍后再试";
    constexpr const char* kTooMany = "验证码发送次数过多，请24小时后再试";

    ASSERT_EQ(askFor(kNewPhone)["errorCode"], 0);
    const auto first = service().issuedCodes().at(kNewPhone);
    const auto soon = askFor(kNewPhone);
    EXPECT_EQ(soon["errorCode"], 17);
    EXPECT_EQ(soon["errormsg"], kTooSoon);
    // A refused request must not renew the waiting code, or asking over and over would keep it
    // from expiring.
    EXPECT_EQ(service().issuedCodes().at(kNewPhone).expires, first.expires) << "the code sent stays the one sent";
    EXPECT_EQ(askFor("13912345679")["errorCode"], 0) << "another phone is not held up";
    clock_.advance(59);
    EXPECT_EQ(askFor(kNewPhone)["errormsg"], kTooSoon);
    // At 59 seconds the request is refused and at exactly 60 it is accepted.
    clock_.advance(1);
    ASSERT_EQ(askFor(kNewPhone)["errorCode"], 0) << "a minute after the first";

    // Two codes are out, at 0 and 60 seconds; these eight go out at 120 to 540 seconds and make
    // ten. The two refused requests above do not count, or the limit would come before the tenth.
    for (int sent = 2; sent < 10; ++sent) {
        clock_.advance(60);
        ASSERT_EQ(askFor(kNewPhone)["errorCode"], 0) << "code " << sent + 1;
    }
    // An hour later, at 4140 seconds, the minute's limit is long past, so the refusal can only be
    // the day's.
    clock_.advance(60 * 60);
    const auto eleventh = askFor(kNewPhone);
    EXPECT_EQ(eleventh["errorCode"], 18);
    EXPECT_EQ(eleventh["errormsg"], kTooMany);
    startService();  // the codes sent are counted with the state
    EXPECT_EQ(askFor(kNewPhone)["errormsg"], kTooMany);
    // 24 hours after the first code it no longer counts: one more may be sent, not before.
    clock_.advance(24 * 60 * 60 - 9 * 60 - 60 * 60 - 1);
    // The clock now stands at 86399 seconds after the first code, one short of 24 hours, so all
    // ten still count.
    EXPECT_EQ(askFor(kNewPhone)["errormsg"], kTooMany);
    clock_.advance(1);
    // At 86400 seconds the first code drops out and nine remain. The 24 hours run from each code
    // and not from midnight.
    EXPECT_EQ(askFor(kNewPhone)["errorCode"], 0);
}

TEST_F(StandinServiceTest, theCodeLimitsAreSettings) {
    // Set before startService(), since the options take their limits from the settings when they
    // are built.
    platform::Settings::set("StandinCodeIntervalSeconds", "5");
    platform::Settings::set("StandinCodesPerDay", "2");
    startService();
    const auto askFor = [&] { return post("user/getphonecode", {{"token", ""}, {"phone", kNewPhone}, {"isSingn", "1"}}); };
    ASSERT_EQ(askFor()["errorCode"], 0);
    // The second request comes at once, within the 5 seconds set above.
    EXPECT_EQ(askFor()["errorCode"], 17);
    clock_.advance(5);
    EXPECT_EQ(askFor()["errorCode"], 0);
    clock_.advance(5);
    // The interval has passed again and two codes were sent, so the day's limit of 2 answers and
    // not the interval's.
    EXPECT_EQ(askFor()["errorCode"], 18);
}

// The edge's time limits are settings in whole seconds above 0, of an hour at most.
TEST_F(StandinServiceTest, theEdgesTimeLimitsAreSettingsOfAtMostAnHour) {
    struct Case {
        std::optional<std::string> text;
        std::chrono::seconds header, request, answer;
    };
    // Values above an hour are cut to it, so "86400" gives 3600 seconds. Zero, a negative number,
    // a fraction and a word are not taken at all, and each limit goes back to its own default of
    // 10, 30 or 60 seconds.
    const Case cases[] = {
        {std::nullopt, 10s, 30s, 60s},  // the defaults
        {"5", 5s, 5s, 5s},
        {"3600", 3600s, 3600s, 3600s},
        {"86400", 3600s, 3600s, 3600s},
        {"0", 10s, 30s, 60s},
        {"-5", 10s, 30s, 60s},
        {"2.5", 10s, 30s, 60s},
        {"soon", 10s, 30s, 60s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.value_or("(none)"));
        // The three settings get the same text, so a row with a valid value also shows that each
        // limit reads its setting.
        for (const char* key : {"StandinHeaderSeconds", "StandinRequestSeconds", "StandinAnswerSeconds"})
            platform::Settings::set(key, c.text);
        // Constructed anew for each row, after the settings are in place.
        const StandinOptions options;
        EXPECT_EQ(options.headerTimeLimit, c.header);
        EXPECT_EQ(options.requestTimeLimit, c.request);
        EXPECT_EQ(options.answerTimeLimit, c.answer);
    }
    // Takes the settings out again, so the last row leaves nothing behind.
    for (const char* key : {"StandinHeaderSeconds", "StandinRequestSeconds", "StandinAnswerSeconds"}) platform::Settings::set(key, std::nullopt);
}

TEST_F(StandinServiceTest, aStateOfTheFirstVersionKeepsItsAccountsAndGainsTheGuessCounts) {
    dataDir_ = home() / "standin-data";
    startService();
    signUp(kNewPhone, "secret1");
    // This code is written in the current form and carried back with the file, to be used after
    // the upgrade.
    ASSERT_EQ(post("user/getphonecode", {{"token", ""}, {"phone", "13912345679"}, {"isSingn", "1"}})["errorCode"], 0);
    // Stopped first, so the tables are not changed under a running service.
    service_.reset();

    // Turn the file back into a state of the first version: no counts of wrong guesses.
    {
        auto opening = platform::Database::open(*dataDir_ / "standin.db", platform::Database::Mode::openExisting);
        ASSERT_TRUE(opening.database) << opening.error->message;
        // Removes the tables and the column that the first version did not have and sets the
        // version number back to 1. The next start goes by that number when it brings the state up
        // to date.
        ASSERT_FALSE(opening.database->executeScript(
            "DROP TABLE password_failures; ALTER TABLE codes DROP COLUMN wrong_tries; DROP TABLE offers; DROP TABLE photos; "
            "DROP TABLE friendships; PRAGMA user_version = 1;"));
    }

    startService();
    EXPECT_EQ(login(kNewPhone, "secret1")["errorCode"], 0) << "the account was kept";
    // The code issued before the upgrade still counts its wrong tries: the fifth spends it.
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(post("user/signup", {{"token", ""}, {"phone", "13912345679"}, {"pwd", "x1"}, {"phoneCode", "1"}})["errorCode"], 7);
    }
    // Without the count of tries added back by the upgrade, the right code would still be accepted
    // here.
    EXPECT_EQ(post("user/signup", {{"token", ""}, {"phone", "13912345679"}, {"pwd", "x1"}, {"phoneCode", "246810"}})["errorCode"], 6);
    // The counting of wrong passwords works as in a new state: nine answers of 5, then the
    // lock-out.
    for (int i = 0; i < 9; ++i) ASSERT_EQ(login(kNewPhone, "wrong")["errorCode"], 5) << i;
    EXPECT_EQ(login(kNewPhone, "wrong")["errorCode"], 14) << "wrong passwords are counted";
    EXPECT_EQ(login(kNewPhone, "secret1")["errorCode"], 14);

    startService();  // opened again: now a state of the current version
    // Still locked, so the second opening kept the counts and did not set the tables up afresh.
    EXPECT_EQ(login(kNewPhone, "secret1")["errorCode"], 14);
}

}  // namespace
}  // namespace muyou::standin
