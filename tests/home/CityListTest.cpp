// The city list's rules: records filled by key, sections by the first letter of the short
// pinyin, the search rows and their title, and the look-ups in "city.plist".

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "home/CityList.h"
#include "platform/core/Json.h"
#include "platform/core/Log.h"
#include "platform/testing/Fixture.h"

using namespace muyou;
using platform::Json;

namespace {

// Leaves the ids unset, as grouping is tested here by name, short pinyin and hot flag.
CityRef city(const std::string& name, const std::string& shortpinyin, int hot = 0) {
    auto c = std::make_shared<CityInfo>();
    c->areaName = name;
    c->shortpinyin = shortpinyin;
    c->isHot = hot;
    return c;
}

// Keeps the order of the cities, so a comparison checks order as well as content.
std::vector<std::string> names(const std::vector<CityRef>& cities) {
    std::vector<std::string> out;
    for (const auto& c : cities) out.push_back(c->areaName);
    return out;
}

TEST(CityList, recordsAreFilledByKeyAndOnlyTheNumberOneIsHot) {
    const auto full = CityInfo::fromJson(Json::parse(R"({"areaId":110100,"areaName":"北京市","pinyin":"beijing",
        "shortpinyin":"BJ","_id":1,"fatherId":0,"isHot":1,"isLock":0,"level":2,"postcode":100000,"extra":[1]})"));
    EXPECT_EQ(full.areaName, "北京市");
    EXPECT_EQ(full.shortpinyin, "BJ");
    EXPECT_EQ(full._id, 1);
    EXPECT_EQ(full.areaId, 110100);
    EXPECT_EQ(full.postcode, 100000);
    EXPECT_TRUE(full.isHotCity());

    struct Case {
        const char* isHot;
        bool hot;
    };
    // Hot means a JSON number equal to one: 1.0 counts, while the text "1" and true do not.
    for (const Case& c : {Case{"1", true}, Case{"1.0", true}, Case{"\"1\"", false}, Case{"0", false}, Case{"2", false},
                          Case{"null", false}, Case{"true", false}}) {
        SCOPED_TRACE(c.isHot);
        // The value is spliced in as raw JSON, so the quotes inside the case make it a string.
        EXPECT_EQ(CityInfo::fromJson(Json::parse(std::string(R"({"isHot":)") + c.isHot + "}")).isHotCity(), c.hot);
    }
    // Fields of another type are converted, not refused: the text "7" becomes the id 7, the number
    // 12 the name "12", and null an empty text.
    const auto odd = CityInfo::fromJson(Json::parse(R"({"_id":"7","areaName":12,"shortpinyin":null})"));
    EXPECT_EQ(odd._id, 7);
    EXPECT_EQ(odd.areaName, "12");
    EXPECT_EQ(odd.shortpinyin, "");
    EXPECT_EQ(CityInfo::all().areaName, "全国");
    // The entry for the whole country has no id, so callers have to be ready for a city without
    // one.
    EXPECT_FALSE(CityInfo::all()._id);
}

TEST(CityList, sectionsFollowTheCapitalFirstLetterAndLeaveTheRestOut) {
    const std::vector<CityRef> hot{city("全国", ""), city("广州市", "GZ", 1)};
    // Not const, because grouping takes the cities it places out of this list. A lowercase "xa", a
    // leading digit and an empty pinyin match no capital letter.
    std::vector<CityRef> cities{city("广州市", "GZ", 1), city("北京市", "BJ"), city("贵阳市", "GY"), city("西安市", "xa"),
                                city("1号城", "1H"),    city("鞍山市", "AS"), city("无名", ""),    city("保定市", "BD")};
    const auto sections = groupCities(hot, cities);
    std::vector<std::string> titles;
    for (const auto& s : sections) titles.push_back(s.cityType);
    // The hot section comes first, then the letters in order; letters without a city, such as C to
    // F, get no section.
    EXPECT_EQ(titles, (std::vector<std::string>{"热门", "A", "B", "G"}));
    EXPECT_EQ(names(sections[0].cityArray), (std::vector<std::string>{"全国", "广州市"}));
    EXPECT_EQ(names(sections[2].cityArray), (std::vector<std::string>{"北京市", "保定市"}));  // in list order
    EXPECT_EQ(names(sections[3].cityArray), (std::vector<std::string>{"广州市", "贵阳市"}));  // hot and in its letter
    // What stays behind keeps its order too.
    EXPECT_EQ(names(cities), (std::vector<std::string>{"西安市", "1号城", "无名"}));          // in no section
}

TEST(CityList, searchRowsContainTheTextAndBeginWithItsFirstCharacter) {
    const std::vector<std::string> list{"北京市", "广州市", "广元市", "贵阳市", "郑州市", "西安市",
                                        "Zürich", "C++城", "(测试)市", "abc"};
    struct Case {
        std::string text;
        std::vector<std::string> rows;
        std::string title;
    };
    // Two conditions have to hold. The name must contain the text, ignoring case and diacritics,
    // and its first character must be exactly that of the text. So "ZÜR" finds "Zürich" while "zu"
    // does not. Signs such as "+", "(" and "." are taken literally, not as a pattern.
    const Case cases[] = {
        {"广", {"广州市", "广元市"}, "G"},
        {"广州", {"广州市"}, "G"},
        {"州", {}, "Z"},          // found only later in names
        {"西", {"西安市"}, "X"},
        {"Zu", {"Zürich"}, "Z"},  // diacritics ignored
        {"ZÜR", {"Zürich"}, "Z"},
        {"zu", {}, "Z"},          // contained, but the first character differs
        {"C++", {"C++城"}, "C"},
        {"(测", {"(测试)市"}, "("},
        {".", {}, "."},
        {"a*", {}, "A"},
        {"", {}, ""},
        {"  ", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("\"" + c.text + "\"");
        EXPECT_EQ(searchCityNames(list, c.text), c.rows);
        // The title depends on the text alone, so "州" gives "Z" even with no rows; blank text
        // gives an empty title.
        EXPECT_EQ(searchSectionTitle(c.text), c.title);
    }
}

class CityFile : public platform::test::Fixture {};

TEST_F(CityFile, namesAndIdsComeFromTheFileWrittenFromTheList) {
    // A look-up before the file exists has to answer with nothing instead of failing.
    EXPECT_FALSE(cityFileExists());
    EXPECT_EQ(cityIdForName("北京市"), std::nullopt);
    // Mixes in what a reader has to get past: an id written as text, a repeated name, a missing
    // id, a bare number and a missing name.
    writeCityFile(Json::parse(R"([{"_id":1,"areaName":"北京市"},{"_id":"20","areaName":"广州市"},
                                  {"_id":21,"areaName":"广州市"},{"areaName":"无号"},7,{"_id":30}])"));
    EXPECT_TRUE(cityFileExists());
    EXPECT_EQ(cityIdForName("北京市"), 1);
    EXPECT_EQ(cityIdForName("广州市"), 20);  // the first entry with the name
    EXPECT_EQ(cityIdForName("无号"), std::nullopt);
    EXPECT_EQ(cityIdForName("上海市"), std::nullopt);
    // Looking up by id still reaches the second entry of a repeated name, which the look-up by
    // name never returns.
    EXPECT_EQ(cityNameForId(21), "广州市");
    EXPECT_EQ(cityNameForId(30), std::nullopt);
}

TEST_F(CityFile, nullNamesAreLeftOutAndAFailedWriteLeavesNoFileAndIsReported) {
    // Entries with a null name, or null themselves, are dropped without making the write fail.
    ASSERT_TRUE(writeCityFile(Json::parse(R"([{"_id":1,"areaName":null},{"_id":2,"areaName":"北京市"},null])")));
    EXPECT_EQ(cityNameForId(2), "北京市");
    EXPECT_EQ(cityNameForId(1), std::nullopt);

    // A folder where the file goes: nothing can be written there.
    std::filesystem::remove(cityFilePath());
    // A folder with something in it cannot be overwritten or replaced by a file, so the write is
    // bound to fail.
    std::filesystem::create_directories(cityFilePath() / "in-the-way");
    // Has to exist before the write, or the message it looks for would be missed.
    platform::LogCapture log;
    EXPECT_FALSE(writeCityFile(Json::parse(R"([{"_id":2,"areaName":"北京市"}])")));
    EXPECT_EQ(cityNameForId(2), std::nullopt);
    EXPECT_TRUE(log.contains("city.plist"));
}

TEST_F(CityFile, dataThatIsNoListOfCitiesWritesNoFile) {
    // A list counts only if it holds a city or is empty: [1,2] has entries but no city among them,
    // so it writes nothing.
    for (const char* data : {R"("北京市")", "110100", R"({"_id":1,"areaName":"北京市"})", R"([["北京市"]])",
                             "[1,2]", "null"}) {
        SCOPED_TRACE(data);
        writeCityFile(Json::parse(data));
        EXPECT_FALSE(cityFileExists());
    }
    // Comes last because it creates the file, which would spoil the checks in the loop.
    writeCityFile(Json::array());  // a list without cities is a list
    EXPECT_TRUE(cityFileExists());
}

}  // namespace
