// Filling reply records by key: each model declares a table, the base fills it, and keys the
// model does not know are skipped.

#include "ui/base/BaseModel.h"

#include <gtest/gtest.h>

#include "platform/core/Json.h"

using namespace muyou;
using platform::Json;

namespace {

// A record with one member of each kind the tables take.
class Record : public BaseModel {
public:
    std::string _id, nickname;
    // Starting the numbers at -1 instead of 0 keeps an untouched member apart from one that a
    // reply filled with 0.
    int age = -1;
    std::int64_t createTime = -1;
    bool isFriend = false;
    double price = -1;
    std::optional<std::string> remark;
    std::optional<double> distance;
    Json photos;
    std::vector<std::string> tags;  // filled by a function of its own

protected:
    const KeyTable& keyTable() const override {
        // The table is built on the first call and shared by every Record, which works because its
        // rows hold member pointers and plain functions, not addresses inside one object. The
        // unary plus before the tags lambda turns it into an ordinary function pointer.
        static const KeyTable table = KeyTable::of<Record>({
            {"id", &Record::_id},
            {"nickname", &Record::nickname},
            {"age", &Record::age},
            {"createTime", &Record::createTime},
            {"isFriend", &Record::isFriend},
            {"price", &Record::price},
            {"remark", &Record::remark},
            {"distance", &Record::distance},
            {"photos", &Record::photos},
            {"tags", +[](Record& r, const Json& v) {
                 // A value of another kind leaves tags as they were.
                 if (!v.is_array()) return;
                 for (const auto& tag : v) {
                     // Strings are appended and other elements dropped, so ["唱歌", 3, "跑步"] adds
                     // two tags. Nothing clears the list first, so filling the same record twice
                     // would lengthen it.
                     if (tag.is_string()) r.tags.push_back(tag.get<std::string>());
                 }
             }},
        });
        return table;
    }
};

// A record that copies one key into a further member, and one more key of its own.
class HomeRow : public Record {
public:
    std::string headPhotoUrl, firstPhoto, skill;
    std::vector<std::string> undefinedKeys;

    void setValue(const Json& value, std::string_view key) override {
        // The base call does the normal filling by table; without it this override would swallow
        // every key it is given.
        Record::setValue(value, key);
        // The kind is checked before get, so a headPhotoUrl that is not a string leaves firstPhoto
        // unchanged.
        if (key == "headPhotoUrl" && value.is_string()) firstPhoto = value.get<std::string>();
    }
    void setValueForUndefinedKey(const Json& value, std::string_view key) override {
        (void)value;
        // Stores a copy of the key, because a string_view does not keep its text alive once the
        // reply is gone.
        undefinedKeys.emplace_back(key);
    }

protected:
    const KeyTable& keyTable() const override {
        // The base's table is passed in as the one to extend. The call must be qualified as
        // Record::keyTable(): a plain keyTable() would dispatch back to this override while its
        // static is still being initialised.
        static const KeyTable table = KeyTable::of<HomeRow>(
            {{"headPhotoUrl", &HomeRow::headPhotoUrl}, {"skill", &HomeRow::skill}, {"nickname", &HomeRow::skill}},
            Record::keyTable());
        return table;
    }
};

}  // namespace

TEST(BaseModel, fillsKnownKeysAndSkipsTheRest) {
    Record record;
    EXPECT_FALSE(record.isSelected);
    ASSERT_TRUE(record.setValuesForKeysWithDictionary(Json::parse(R"({
        "id": 17, "nickname": "小柚", "unknown": {"deep": [1, 2]}, "age": "23岁", "createTime": 1462582800123,
        "isFriend": 1, "price": "99.5", "remark": null, "distance": 1.25, "photos": ["a.jpg"],
        "tags": ["唱歌", 3, "跑步"], "another": null
    })")));
    EXPECT_EQ(record._id, "17");
    EXPECT_EQ(record.nickname, "小柚");
    // The leading digits of "23岁" are taken and the text after them is ignored.
    EXPECT_EQ(record.age, 23);
    // This value does not fit in 32 bits, which is why the member is an int64.
    EXPECT_EQ(record.createTime, 1462582800123);
    EXPECT_TRUE(record.isFriend);
    EXPECT_DOUBLE_EQ(record.price, 99.5);
    EXPECT_EQ(record.remark, std::nullopt);
    EXPECT_EQ(record.distance, 1.25);
    EXPECT_EQ(record.photos, Json::array({"a.jpg"}));
    EXPECT_EQ(record.tags, (std::vector<std::string>{"唱歌", "跑步"}));
    EXPECT_FALSE(record.isSelected);
}

TEST(BaseModel, eachKindTakesOrKeepsAValueByItsRules) {
    // Each row is one reply and the members expected after it. Null empties a string but leaves
    // numbers and flags alone, while an array or dictionary changes nothing. Text without a number
    // differs by kind: "abc" turns the int into 0 but leaves the double at 7. An int that is too
    // large stops at the maximum, so 1e12 gives 2147483647.
    struct Case {
        const char* reply;
        std::string nickname;
        int age;
        bool isFriend;
        double price;
    };
    // Start: nickname "旧", age 5, isFriend true, price 7.
    const Case cases[] = {
        {R"({"nickname": null, "age": null, "isFriend": null, "price": null})", "", 5, true, 7},
        {R"({"nickname": {}, "age": [], "isFriend": {}, "price": []})", "旧", 5, true, 7},
        {R"({"nickname": 2.5, "age": 2.9, "isFriend": 0, "price": true})", "2.5", 2, false, 1},
        {R"({"nickname": false, "age": "abc", "isFriend": "0", "price": "abc"})", "0", 0, false, 7},
        {R"({"nickname": "", "age": "-12", "isFriend": "yes", "price": " -1.5e3 "})", "", -12, false, -1500},
        {R"({"nickname": 12, "age": 1e12, "isFriend": true, "price": 3})", "12", 2147483647, true, 3},
    };
    for (const auto& c : cases) {
        // Adds the reply to any failure message, since all rows share the same expectations below.
        SCOPED_TRACE(c.reply);
        // A fresh record for each row, with start values unlike the defaults, shows whether a
        // member was kept or written.
        Record record;
        record.nickname = "旧";
        record.age = 5;
        record.isFriend = true;
        record.price = 7;
        record.setValuesForKeysWithDictionary(Json::parse(c.reply));
        EXPECT_EQ(record.nickname, c.nickname);
        EXPECT_EQ(record.age, c.age);
        EXPECT_EQ(record.isFriend, c.isFriend);
        EXPECT_DOUBLE_EQ(record.price, c.price);
    }
}

TEST(BaseModel, aReplyThatIsNoDictionarySetsNothing) {
    // The last reply holds a dictionary inside an array, which still does not count as one.
    for (const char* reply : {"[]", "null", "\"id\"", "12", R"([{"id": 1}])"}) {
        SCOPED_TRACE(reply);
        Record record;
        record._id = "keep";
        EXPECT_FALSE(record.setValuesForKeysWithDictionary(Json::parse(reply)));
        EXPECT_EQ(record._id, "keep");
    }
    Record record;
    // An empty dictionary is accepted although it sets nothing: the result tells the kind of
    // reply, not whether a key matched.
    EXPECT_TRUE(record.setValuesForKeysWithDictionary(Json::object()));
}

TEST(BaseModel, aSubclassExtendsItsBaseTableAndSeesEveryKeyInOrder) {
    HomeRow row;
    row.setValuesForKeysWithDictionary(Json::parse(R"({
        "headPhotoUrl": "http://127.0.0.1/h.jpg", "nickname": "阿柚", "id": "u1", "zzz": 1, "aaa": 2
    })"));
    EXPECT_EQ(row.headPhotoUrl, "http://127.0.0.1/h.jpg");
    EXPECT_EQ(row.firstPhoto, "http://127.0.0.1/h.jpg");  // copied by its own setValue
    EXPECT_EQ(row._id, "u1");                              // from the base's table
    // The subclass's row for a key the base also names wins.
    EXPECT_EQ(row.skill, "阿柚");
    // The subclass's row replaces the base's row instead of running beside it, so the base member
    // stays empty.
    EXPECT_EQ(row.nickname, "");
    // Unknown keys reach setValueForUndefinedKey, in the reply's order.
    EXPECT_EQ(row.undefinedKeys, (std::vector<std::string>{"zzz", "aaa"}));
}

TEST(BaseModel, theBaseAloneKnowsNoKeys) {
    BaseModel model;
    // A reply made up of unknown keys still returns true. The isSelected key is among them, since
    // no table names that member, and code has to set it directly.
    EXPECT_TRUE(model.setValuesForKeysWithDictionary(Json::parse(R"({"isSelected": true, "id": 1})")));
    EXPECT_FALSE(model.isSelected);
    model.isSelected = true;
    EXPECT_TRUE(model.isSelected);
}
