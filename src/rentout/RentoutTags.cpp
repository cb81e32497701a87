/*
 * Models the skill tags and their categories, and converts chosen tags into the texts that offers
 * and posts carry. Models are filled from JSON through key tables that map each key to a member.
 * The tag lists are shared pointers that may be null, and a null list counts as empty throughout.
 * Offers and posts use the same joining helper, but differ in what they produce when nothing is
 * chosen.
 */
#include "rentout/RentoutTags.h"

#include <initializer_list>
#include <utility>

#include "platform/views/text/TextPositions.h"
#include "rentout/RentoutRules.h"

namespace muyou {

using platform::Json;

// Leaves _id and pid at 0.
std::shared_ptr<PersonalLabelSettingModel> PersonalLabelSettingModel::custom(std::string text) {
    auto model = std::make_shared<PersonalLabelSettingModel>();
    model->tag = std::move(text);
    return model;
}

std::shared_ptr<PersonalLabelSettingModel> PersonalLabelSettingModel::fromCatalogue(const Json& tag) {
    auto model = std::make_shared<PersonalLabelSettingModel>();
    model->setValuesForKeysWithDictionary(tag);
    return model;
}

// The table is built on the first call and shared by all instances.
const KeyTable& PersonalLabelSettingModel::keyTable() const {
    static const KeyTable table = KeyTable::of<PersonalLabelSettingModel>({
        {"tag", &PersonalLabelSettingModel::tag},
        {"_id", &PersonalLabelSettingModel::_id},
        {"pid", &PersonalLabelSettingModel::pid},
    });
    return table;
}

const KeyTable& RequirementSkillHeadModel::keyTable() const {
    static const KeyTable table = KeyTable::of<RequirementSkillHeadModel>({
        {"_id", &RequirementSkillHeadModel::_id},
        {"classes", &RequirementSkillHeadModel::classes},
        {"imgurl", &RequirementSkillHeadModel::imgurl},
        {"tagList", +[](RequirementSkillHeadModel& model, const Json& value) {
             // Other kinds of value are ignored, so tagList remains an array and tagNames can walk
             // it.
             if (value.is_array()) model.tagList = value;
         }},
        {"type", &RequirementSkillHeadModel::type},
    });
    return table;
}

std::string RequirementSkillHeadModel::tagNames() const {
    std::string names;
    bool first = true;
    for (const Json& tag : tagList) {
        // The separator is written before the entry is examined, so an entry without a text still
        // keeps its place: "A", a malformed entry and "B" give "A,,B".
        if (!first) names += ",";
        first = false;
        if (tag.is_object()) {
            const auto it = tag.find("tag");
            if (it != tag.end() && it->is_string()) names += it->get<std::string>();
        }
    }
    return names;
}

std::optional<std::vector<HeadModelRef>> catalogueCategories(const Json& data, const std::string& pictureHost) {
    if (!data.is_object()) return std::nullopt;
    std::vector<HeadModelRef> categories;
    for (const auto& [key, value] : data.items()) {
        // Skipped because an entry of that name is appended after the loop; otherwise it could
        // appear twice.
        if (key == kSpecialCategoryName) continue;
        auto model = std::make_shared<RequirementSkillHeadModel>();
        model->setValuesForKeysWithDictionary(value);
        model->isFirst = false;
        categories.push_back(std::move(model));
    }
    auto special = std::make_shared<RequirementSkillHeadModel>();
    special->classes = kSpecialCategoryName;
    // The icon path begins with "/", so trailing slashes are removed from the host to leave
    // exactly one between them.
    std::string host = pictureHost;
    while (!host.empty() && host.back() == '/') host.pop_back();
    special->imgurl = host + kSpecialCategoryIcon;
    categories.push_back(std::move(special));
    return categories;
}

namespace {

// The pieces of the tags of the lists, in order, joined by ",".
template <typename Piece>
std::string joinTags(std::initializer_list<LabelList> lists, Piece piece) {
    std::string out;
    bool first = true;
    for (const LabelList& list : lists) {
        if (!list) continue;
        for (const LabelRef& tag : *list) {
            // exchange returns true only for the very first tag, which gets no comma. The flag
            // spans the lists, so a comma also separates one list from the next, and an empty or
            // null list adds none.
            if (!std::exchange(first, false)) out += ",";
            out += piece(*tag);
        }
    }
    return out;
}

// Custom tags would give "0" here, so they belong in the custom list, whose ids are not sent.
std::string tagId(const PersonalLabelSettingModel& tag) { return std::to_string(tag._id); }
std::string tagText(const PersonalLabelSettingModel& tag) { return tag.tag; }

}  // namespace

TagChoice tagChoice(const LabelList& standard, const LabelList& custom) {
    TagChoice choice;
    // Only when both lists are empty is the fallback text used. With standard tags alone skill
    // stays empty, and with custom tags alone rentalrange does.
    if (countOf(standard) == 0 && countOf(custom) == 0) {
        choice.rowText = "可以租";
        choice.skill = "可以租";
        return choice;
    }
    for (const LabelList& list : {standard, custom}) {
        if (!list) continue;
        for (const LabelRef& tag : *list) choice.rowText += " " + tag->tag;
    }
    choice.rentalrange = joinTags({standard}, tagId);
    choice.skill = joinTags({custom}, tagText);
    return choice;
}

PostTagChoice postTagChoice(const LabelList& standard, const LabelList& custom) {
    PostTagChoice choice;
    // names stays unset, rather than empty, when nothing is chosen. Standard A (id 1) and B (id 2)
    // with custom C give names "A,B,C" and obtype "1,2".
    if (countOf(standard) != 0 || countOf(custom) != 0) choice.names = joinTags({standard, custom}, tagText);
    choice.obtype = joinTags({standard}, tagId);
    return choice;
}

std::optional<CustomTagProblem> customTagProblem(const std::optional<std::string>& text, std::size_t chosen) {
    // Has to come first: it also catches a missing text, which the next checks dereference.
    if (rentout::isBlankString(text)) return CustomTagProblem::Blank;
    // Counted in UTF-16 units, so a character outside the basic plane, such as many emoji, takes
    // two of the six.
    if (platform::utf16Length(*text) > 6) return CustomTagProblem::TooLong;
    if (text->find(',') != std::string::npos) return CustomTagProblem::HasComma;
    if (chosen >= 3) return CustomTagProblem::TooMany;
    return std::nullopt;
}

std::string customTagProblemText(CustomTagProblem problem) {
    switch (problem) {
        case CustomTagProblem::Blank: return "请填写添加内容";
        case CustomTagProblem::TooLong: return "最多填写6个字符";
        case CustomTagProblem::HasComma: return "标签不能包含逗号";
        case CustomTagProblem::TooMany: return "最多只能选3个";
    }
    return {};
}

// The division is on whole numbers: 0 to 2 tags give 436, 3 to 5 give 472.
double specialBlockHeight(std::size_t count) { return double((count / 3 + 1) * 36 + 400); }

}  // namespace muyou
