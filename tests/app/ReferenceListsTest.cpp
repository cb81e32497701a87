// The reference lists at launch: fetched only when their files are missing, written as XML
// property lists in Documents in the form the readers expect (nulls left out), and left unwritten
// when the service fails or sends data of another shape.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "net/ReferenceLists.h"
#include "app/testing/AppFixture.h"
#include "home/CityList.h"
#include "platform/core/Log.h"
#include "platform/core/PlistFile.h"
#include "platform/core/Sandbox.h"
#include "platform/core/Settings.h"

using namespace muyou;
using namespace platform;
using platform::test::Reply;

namespace {

namespace fs = std::filesystem;

// Launches the app against replies routed by each test and compares the property lists found in
// Documents afterwards. Four requests feed five files, because the industry reply gives both a
// flat list of names and the groups they came in. Most tests set up routes or files, clear the
// request record, call launchAndWaitForLists(), then count requests and read files. Later launches
// in a test use the same home, so what one launch wrote or failed to write decides what the next
// one fetches.
const char* const kListPaths[] = {"city/findcitylist", "cacheData/getIndustryList", "cacheData/getHoroscopeList",
                                  "cacheData/getSkillTagList"};
// The positions do not match those in kListPaths: the second and third files both come from the
// industry list.
const char* const kFiles[] = {"city.plist", "vocation.plist", "vocationWhole.plist", "horoscope.plist",
                              "rentalrange.plist"};

class ReferenceListFiles : public muyou::test::AppFixture {
protected:
    static fs::path file(const char* name) { return Sandbox::documents() / name; }
    static bool exists(const char* name) { return fs::exists(file(name)); }
    // A file that is missing or cannot be read gives a null value, which equals none of the
    // expected objects, so the comparison fails without a crash.
    static Json read(const char* name) {
        const auto value = readPlistFile(file(name));
        return value ? jsonFromPlist(*value) : Json();
    }
    // Launches and waits until every list request has been answered and handled.
    // Launches (again, as a new process on the same home, when launched before) and waits
    // until the list requests have been answered and handled.
    void launchAndWaitForLists() {
        if (launched_) {
            relaunch();
        } else {
            launch();
        }
        launched_ = true;
        // A failed ASSERT leaves just this helper, not the calling test, which goes on to its own
        // checks.
        ASSERT_TRUE(waitForRequests());
    }
    // Chooses between launch() and relaunch(). It is set before the wait, so a wait that fails
    // still counts as a launch.
    bool launched_ = false;
    // Counts from the last api.clearRecord(), so tests with several launches clear the record
    // before each one they count.
    std::size_t requestsTo(const char* path) const { return api.requestsTo(path).size(); }
    // One of the four lists (the home screen asks for its own data too).
    static bool isReferenceListPath(const std::string& path) {
        return path == "city/findcitylist" || path == "cacheData/getIndustryList" ||
               path == "cacheData/getHoroscopeList" || path == "cacheData/getSkillTagList";
    }
};

TEST_F(ReferenceListFiles, aFreshHomeFetchesTheFourListsAndWritesTheFiveFiles) {
    launchAndWaitForLists();
    for (const char* path : kListPaths) {
        SCOPED_TRACE(path);
        EXPECT_EQ(requestsTo(path), 1u);
    }
    EXPECT_EQ(api.last("city/findcitylist").field("level"), "2");
    // The token is sent even when it is empty, and it is the one field of this request.
    EXPECT_EQ(api.last("cacheData/getIndustryList").fieldNames(), (std::vector<std::string>{"token"}));
    EXPECT_EQ(api.last("cacheData/getIndustryList").field("token"), "");  // nobody is signed in
    for (const char* name : kFiles) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(exists(name));
    }
    // Names are keyed by the id written as text, because property-list dictionaries take only
    // string keys.
    EXPECT_EQ(read("city.plist"), Json::parse(R"({"110100":"北京市","310100":"上海市"})"));
    EXPECT_EQ(read("vocation.plist"), Json::parse(R"({"1":"互联网","2":"通信"})"));
    // The groups keep the records as they came, with "_id" still a number, unlike the flat
    // vocation.plist made from the same reply.
    EXPECT_EQ(read("vocationWhole.plist"),
              Json::parse(R"({"信息技术":[{"_id":1,"industrylist":"互联网"},{"_id":2,"industrylist":"通信"}]})"));
    EXPECT_EQ(read("horoscope.plist"), Json::parse(R"({"1":"白羊座","2":"金牛座"})"));
    EXPECT_EQ(read("rentalrange.plist"), Json::parse(R"({"11":"跑步","12":"游泳"})"));

    // The platform's XML form, readable by any property-list reader.
    std::ifstream in(file("city.plist"));
    // Looks at the raw text, as read() returns parsed values and would not show which form the
    // file is in.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("<?xml"), std::string::npos);
    EXPECT_NE(text.find("<key>110100</key>"), std::string::npos);
    EXPECT_NE(text.find("<string>北京市</string>"), std::string::npos);
}

// A file's presence alone decides, not its content. If either of the two industry files is
// missing, their shared list is fetched again.
TEST_F(ReferenceListFiles, onlyMissingFilesAreFetched) {
    struct Case {
        const char* name;
        std::vector<const char*> missing;
        std::vector<const char*> fetched;
    };
    const Case cases[] = {
        {"all present", {}, {}},
        {"only vocationWhole missing refetches the industries", {"vocationWhole.plist"}, {"cacheData/getIndustryList"}},
        {"only vocation missing", {"vocation.plist"}, {"cacheData/getIndustryList"}},
        {"city and tags", {"city.plist", "rentalrange.plist"}, {"city/findcitylist", "cacheData/getSkillTagList"}},
        {"horoscopes", {"horoscope.plist"}, {"cacheData/getHoroscopeList"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* name : kFiles) {
            // Every file is first written with a marker and the missing ones are then removed.
            // This resets what the previous case's launch wrote, and the marker is a valid
            // property list that no reply contains.
            ASSERT_TRUE(writePlistFile(file(name), Json{{"old", "content"}}));
        }
        for (const char* name : c.missing) fs::remove(file(name));
        api.clearRecord();
        launchAndWaitForLists();
        std::vector<std::string> paths;
        for (const auto& request : api.requests()) {
            if (isReferenceListPath(request.path.substr(1))) paths.push_back(request.path.substr(1));
        }
        // Together with the one request expected for each listed path below, the equal count shows
        // that no other list was fetched. The home screen's own requests are filtered out above.
        EXPECT_EQ(paths.size(), c.fetched.size());
        for (const char* path : c.fetched) {
            EXPECT_EQ(requestsTo(path), 1u) << path;
        }
        for (const char* name : kFiles) {
            SCOPED_TRACE(name);
            EXPECT_TRUE(exists(name));
        }
        // Picks the first two industry cases by the start of their names, so renaming them would
        // silently skip these checks.
        if (std::string(c.name).starts_with("only vocation")) {
            // Both industry files rewritten from the one reply.
            EXPECT_EQ(read("vocation.plist"), Json::parse(R"({"1":"互联网","2":"通信"})"));
            EXPECT_EQ(read("vocationWhole.plist").size(), 1u);
            // Needed beside the size check: the marker written before the launch also has one
            // entry, so the size alone would not show that the file was replaced.
            EXPECT_TRUE(read("vocationWhole.plist").contains("信息技术"));
        }
    }
}

// Last means last in the order of the reply. In byte order 乙 sorts before 甲, so going through
// sorted keys would leave 教育 for id 5 where 培训 is expected.
TEST_F(ReferenceListFiles, keysAreIdTextsAndTheLastOfTwoEqualIdsStays) {
    // Ids may be numbers or texts, and 130100.0 becomes "130100" without a fraction. The record
    // without a name and the one without an id are left out, so five records give three entries.
    api.route("city/findcitylist", Reply::json(R"({"errorCode":0,"data":[
        {"_id":110100,"areaName":"北京市"},
        {"_id":"abc","areaName":"文字编号"},
        {"_id":120100},
        {"areaName":"无编号"},
        {"_id":130100.0,"areaName":"石家庄市"}]})"));
    // Tags of all groups go into one flat dictionary. Id 12 is 游泳 in the first group and 唱歌 in the
    // second, so 唱歌 stays; the group without a "tagList" adds nothing and does not spoil the rest.
    api.route("cacheData/getSkillTagList", Reply::json(R"({"errorCode":0,"data":{
        "运动":{"_id":1,"tagList":[{"_id":11,"tag":"跑步"},{"_id":12,"tag":"游泳"}]},
        "艺术":{"_id":2,"tagList":[{"_id":12,"tag":"唱歌"}]},
        "空组":{"_id":3}}})"));
    api.route("cacheData/getIndustryList", Reply::json(R"({"errorCode":0,"data":{
        "甲":[{"_id":5,"industrylist":"教育"}],"乙":[{"_id":5,"industrylist":"培训"},{"_id":6,"industrylist":"金融"}]}})"));
    launchAndWaitForLists();
    EXPECT_EQ(read("city.plist"),
              Json::parse(R"({"110100":"北京市","abc":"文字编号","130100":"石家庄市"})"));
    const Json tags = read("rentalrange.plist");
    EXPECT_EQ(tags.size(), 2u);
    EXPECT_EQ(tags["11"], "跑步");
    EXPECT_EQ(tags["12"], "唱歌");
    EXPECT_EQ(read("vocation.plist"), Json::parse(R"({"5":"培训","6":"金融"})"));
}

// A whole number that fits a signed 64-bit integer is written in plain digits. The lower bound,
// minus 2^63, still fits; plus 2^63 is one past the largest value and keeps its real-number text,
// as does 2.5 for its fraction.
TEST_F(ReferenceListFiles, realIdsBeyondTheIntegerRangeKeepTheirNumberTextAndAreLookedUpByIt) {
    api.route("city/findcitylist", Reply::json(R"({"errorCode":0,"data":[
        {"_id":1e20,"areaName":"很远"},
        {"_id":-1e300,"areaName":"负远"},
        {"_id":9223372036854775808.0,"areaName":"上界"},
        {"_id":-9223372036854775808.0,"areaName":"下界"},
        {"_id":2.5,"areaName":"半"}]})"));
    launchAndWaitForLists();
    EXPECT_EQ(read("city.plist"), Json::parse(R"({"1e+20":"很远","-1e+300":"负远","9.223372036854776e+18":"上界",)"
                                              R"("-9223372036854775808":"下界","2.5":"半"})"));
    const struct {
        double id;
        const char* name;
    } lookUps[] = {{1e20, "很远"}, {-1e300, "负远"}, {0x1p63, "上界"}, {-0x1p63, "下界"}, {2.5, "半"}, {1e21, ""}};
    for (const auto& c : lookUps) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReferenceLists::listedName(ReferenceLists::kCityFile, c.id), std::optional<std::string>(c.name));
    }
}

// The cases need no cleanup between them: as long as no file is written, the next launch asks for
// the four lists again. A file left by one case would fail the next.
TEST_F(ReferenceListFiles, failuresWriteNothingAndTheNextLaunchTriesAgain) {
    struct Case {
        const char* name;
        Reply reply;
        const char* why;  // what the log says after the list's path
    };
    const Case cases[] = {
        {"an error code", Reply::json(R"({"errorCode":1,"errormsg":"列表维护中"})"), "列表维护中"},
        {"not JSON", Reply::text("<html>busy</html>", "text/html"), "an answer without a reason that could be read"},
        {"an HTTP error", Reply::text("oops", "text/plain", 500), "an answer without a reason that could be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* path : kListPaths) api.route(path, c.reply);
        api.clearRecord();
        // Starts before the launch, because the failures are logged while the launch's requests
        // finish.
        LogCapture log;
        launchAndWaitForLists();
        for (const char* name : kFiles) {
            SCOPED_TRACE(name);
            EXPECT_FALSE(exists(name));
        }
        // The log says which list failed and why.
        for (const char* path : kListPaths) {
            // For the first case and the city list the line reads "请求失败:city/findcitylist: 列表维护中".
            // The whole line has to match, not a part of it.
            const std::string line = std::string("请求失败:") + path + ": " + c.why;
            EXPECT_NE(std::find(log.lines().begin(), log.lines().end(), line), log.lines().end()) << line;
        }
        // A failed list is kept from the user: it shows neither an alert nor a toast.
        EXPECT_TRUE(ui.alerts().empty());
        EXPECT_TRUE(ui.toasts().empty());
    }
    // Puts the working replies back, so the last launch shows that earlier failures do not stop a
    // list from being fetched and written.
    routeReferenceLists();
    api.clearRecord();
    launchAndWaitForLists();
    std::size_t lists = 0;
    for (const auto& request : api.requests()) lists += isReferenceListPath(request.path.substr(1)) ? 1 : 0;
    EXPECT_EQ(lists, 4u);
    for (const char* name : kFiles) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(exists(name));
    }
}

TEST_F(ReferenceListFiles, anUnreachableServiceWritesNothing) {
    // Has to be set before the launch, which sends the requests. Nothing is expected to answer
    // there, so the requests fail in the connection and not through a reply.
    Settings::set("APIBaseURL", "http://127.0.0.1:1/");
    LogCapture log;
    launch();
    ASSERT_TRUE(waitForRequests());
    for (const char* name : kFiles) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(exists(name));
    }
    for (const char* path : kListPaths) {
        // Without a reply there is no reason from the service, so the log carries the general
        // network message.
        const std::string line = std::string("请求失败:") + path + ": 当前网络不好，请稍后再试一试";
        EXPECT_NE(std::find(log.lines().begin(), log.lines().end(), line), log.lines().end()) << line;
    }
    // Only the home list tells of its own failed load; the lists fail silently.
    EXPECT_EQ(ui.toasts(), std::vector<std::string>{"当前网络不好，请稍后再试一试"});
}

// Property lists have no null value, so one null left in the data would keep a whole file from
// being written. Leaving it out costs just the entry or the member that held it.
TEST_F(ReferenceListFiles, nullsInTheDataAreLeftOutAndEveryFileIsWritten) {
    // Three elements give one entry: the first has no usable name, the second is null itself, and
    // the third stays because its null is in a member the file does not use.
    api.route("city/findcitylist",
              Reply::json(R"({"errorCode":0,"data":[{"_id":1,"areaName":null},null,{"_id":2,"areaName":"北京市","code":null}]})"));
    api.route("cacheData/getHoroscopeList", Reply::json(R"({"errorCode":0,"data":{"1":null,"2":"金牛座"}})"));
    api.route("cacheData/getIndustryList",
              Reply::json(R"({"errorCode":0,"data":{"甲":[{"_id":5,"industrylist":"教育","remark":null},null,)"
                          R"({"_id":6,"industrylist":null}],"乙":[]}})"));
    api.route("cacheData/getSkillTagList",
              Reply::json(R"({"errorCode":0,"data":{"运动":{"tagList":[{"_id":11,"tag":"跑步"},{"_id":12,"tag":null}],"icon":null}}})"));
    launchAndWaitForLists();
    EXPECT_EQ(read("city.plist"), Json::parse(R"({"2":"北京市"})"));
    EXPECT_EQ(read("horoscope.plist"), Json::parse(R"({"2":"金牛座"})"));
    EXPECT_EQ(read("vocation.plist"), Json::parse(R"({"5":"教育"})"));
    // Inside the groups a null member is dropped and its record stays, so id 6 remains without a
    // name here while vocation.plist leaves it out. The empty group stays as an empty list.
    EXPECT_EQ(read("vocationWhole.plist"),
              Json::parse(R"({"甲":[{"_id":5,"industrylist":"教育"},{"_id":6}],"乙":[]})"));
    EXPECT_EQ(read("rentalrange.plist"), Json::parse(R"({"11":"跑步"})"));

    // Written, so a later launch fetches nothing.
    api.clearRecord();
    launchAndWaitForLists();
    for (const char* path : kListPaths) EXPECT_EQ(requestsTo(path), 0u) << path;
}

// The two industry files are kept or dropped together. A lone vocation.plist would be half of a
// reply, so it must not remain when its partner fails.
TEST_F(ReferenceListFiles, aListWhoseFilesCannotAllBeWrittenLeavesNoneAndIsFetchedAgain) {
    // A folder where the industry groups' file goes: that file cannot be written.
    fs::create_directories(file("vocationWhole.plist") / "in-the-way");
    launchAndWaitForLists();
    EXPECT_FALSE(exists("vocation.plist")) << "no names without the groups they came with";
    // The failure stays within its own list, and the city file from another reply is written as
    // usual.
    EXPECT_TRUE(exists("city.plist"));

    // Clears the folder together with its content; fs::remove() would fail on a folder that is not
    // empty.
    fs::remove_all(file("vocationWhole.plist"));
    api.clearRecord();
    launchAndWaitForLists();
    EXPECT_EQ(requestsTo("cacheData/getIndustryList"), 1u);
    // The city file was written by the first launch, so just the list with missing files is asked
    // for again.
    EXPECT_EQ(requestsTo("city/findcitylist"), 0u);
    EXPECT_EQ(read("vocation.plist"), Json::parse(R"({"1":"互联网","2":"通信"})"));
    EXPECT_TRUE(exists("vocationWhole.plist"));
}

// An accepted reply is not enough to write a file: the data has to have the shape its list needs,
// at the top and inside the groups. No file may come out of a wrong one, not even an empty file,
// since its presence would stop later launches from fetching.
TEST_F(ReferenceListFiles, dataOfAnotherShapeWritesNoFileAndTheNextLaunchFetchesAgain) {
    struct Case {
        const char* name;
        // Each of these four holds the JSON text placed after "data". An empty text leaves the
        // member out of the reply.
        const char* cities;
        const char* industries;
        const char* horoscopes;
        const char* tags;
    };
    // Each an accepted reply ("errorCode" 0) whose "data" the readers could not use.
    const Case cases[] = {
        {"no data", "", "", "", ""},
        {"texts", R"("北京市")", R"("互联网")", R"("白羊座")", R"("跑步")"},
        {"lists where records are expected", R"([["北京市"]])", R"([{"_id":1,"industrylist":"互联网"}])",
         R"(["白羊座","金牛座"])", R"([{"_id":11,"tag":"跑步"}])"},
        {"records where lists are expected", R"({"110100":"北京市"})", R"({"信息技术":{"_id":1}})", R"(12)",
         R"({"运动":{"tagList":{"_id":11,"tag":"跑步"}}})"},
        {"numbers inside", R"([110100])", R"({"信息技术":[1,2]})", R"(true)", R"({"运动":7})"},
        {"numbers where lists or records are expected", R"(110100)", R"({"信息技术":7})", R"(true)",
         R"({"运动":{"_id":1,"tagList":7}})"},
    };
    const auto reply = [](const char* data) {
        // For "12" this builds an object that ends in "data":12, and for "" one that ends after
        // "errormsg". The code is 0 either way, so the request itself counts as successful.
        return Reply::json(std::string(R"({"errorCode":0,"errormsg":"成功")") + (*data ? std::string(",\"data\":") + data : "") + "}");
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        api.route("city/findcitylist", reply(c.cities));
        api.route("cacheData/getIndustryList", reply(c.industries));
        api.route("cacheData/getHoroscopeList", reply(c.horoscopes));
        api.route("cacheData/getSkillTagList", reply(c.tags));
        api.clearRecord();
        launchAndWaitForLists();
        // One request for each list also shows that the case before left no file, as a present
        // file would have stopped its request.
        for (const char* path : kListPaths) EXPECT_EQ(requestsTo(path), 1u) << path;
        for (const char* name : kFiles) {
            SCOPED_TRACE(name);
            EXPECT_FALSE(exists(name));
        }
        EXPECT_TRUE(ui.toasts().empty());
    }
    // With proper data again, the same home recovers on its next launch: wrong replies leave
    // nothing behind that blocks the lists.
    routeReferenceLists();
    api.clearRecord();
    launchAndWaitForLists();
    for (const char* path : kListPaths) EXPECT_EQ(requestsTo(path), 1u) << path;
    EXPECT_EQ(read("city.plist"), Json::parse(R"({"110100":"北京市","310100":"上海市"})"));
    EXPECT_EQ(read("vocation.plist"), Json::parse(R"({"1":"互联网","2":"通信"})"));
    EXPECT_EQ(read("rentalrange.plist"), Json::parse(R"({"11":"跑步","12":"游泳"})"));
    EXPECT_TRUE(exists("vocationWhole.plist"));
    EXPECT_TRUE(exists("horoscope.plist"));
}

// The look-ups have their own path function, so the test first compares the two paths and then
// reads through the look-ups in both directions. The number 310100 has to find the text key
// "310100", and 北京市 has to come back as the number 110100.
TEST_F(ReferenceListFiles, theCityListTheLaunchWritesIsTheOneTheCityLookUpsRead) {
    launchAndWaitForLists();
    EXPECT_EQ(cityFilePath(), ReferenceLists::cityFilePath());
    EXPECT_EQ(cityNameForId(310100), std::optional<std::string>("上海市"));
    EXPECT_EQ(cityIdForName("北京市"), std::optional<std::int64_t>(110100));
}

// Needs no launch, since the paths do not depend on the files being there. The city path is
// compared in full, the other four by file name.
TEST_F(ReferenceListFiles, pathsLieInDocuments) {
    EXPECT_EQ(ReferenceLists::cityFilePath(), Sandbox::home() / "Documents" / "city.plist");
    EXPECT_EQ(ReferenceLists::vocationFilePath().filename(), "vocation.plist");
    EXPECT_EQ(ReferenceLists::vocationWholeFilePath().filename(), "vocationWhole.plist");
    EXPECT_EQ(ReferenceLists::horoscopeFilePath().filename(), "horoscope.plist");
    EXPECT_EQ(ReferenceLists::rentalrangeFilePath().filename(), "rentalrange.plist");
}

}  // namespace
