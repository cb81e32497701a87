/*
 * Holds the rules that turn a post's raw texts into what the detail shows, and the table that
 * fills those texts by key.
 */
#include "posts/SkillsDetailsModel.h"

#include "net/KeyValue.h"

namespace muyou {

bool SkillsDetailsModel::isClosed() const {
    if (!type) return true;
    // The text is wrapped as a JSON value for the shared integer reader; when that finds no
    // integer, 0 stands in and the post counts as closed.
    return kv::integerValue(platform::Json(*type)).value_or(0) == 0;
}

const std::vector<std::string>& SkillsDetailsModel::rowTitles() {
    static const std::vector<std::string> titles = {"技能内容", "均价", "性别", "年龄", "档期日期",
                                                    "时间段",   "手机", "微信", "具体内容"};
    return titles;
}

// The order must match rowTitles(), since rows pair title and value by index. A price of "200"
// gives "200元", a missing one "" with no stray unit.
std::vector<std::string> SkillsDetailsModel::rowValues() const {
    const auto withUnit = [](const std::optional<std::string>& value, const char* unit) {
        return value ? *value + unit : std::string();
    };
    std::string sex = gender.value_or("");
    if (sex == "1") sex = "男";
    else if (sex == "0") sex = "女";
    return {rentalrange.value_or(""), withUnit(price, "元"), sex, withUnit(age, "岁"), datetime.value_or(""),
            timequantum.value_or(""), phone.value_or(""), wechat.value_or(""), ask.value_or("")};
}

const KeyTable& SkillsDetailsModel::keyTable() const {
    using M = SkillsDetailsModel;
    // Built once and shared by all instances; a new field stays unfilled until it has an entry
    // here.
    static const KeyTable table = KeyTable::of<M>({
        {"_id", &M::_id},
        {"rentalrange", &M::rentalrange},
        {"price", &M::price},
        {"gender", &M::gender},
        {"age", &M::age},
        {"datetime", &M::datetime},
        {"timequantum", &M::timequantum},
        {"phone", &M::phone},
        {"wechat", &M::wechat},
        {"ask", &M::ask},
        {"type", &M::type},
        {"validity", &M::validity},
        {"struts", &M::struts},
        {"userId", &M::userId},
        {"updatetime", &M::updatetime},
        {"address", &M::address},
        {"imgurl", &M::imgurl},
        {"obtype", &M::obtype},
    });
    return table;
}

}  // namespace muyou
