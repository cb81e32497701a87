#pragma once
// The skill tags of a rent-out offer and the tag catalogue's categories.
//
// A tag is a PersonalLabelSettingModel: a standard tag of the catalogue carries its `_id` and
// `pid`; a custom tag typed by the user carries only its text, kept as typed. The form, the
// chooser and the custom-tag grid share their tag lists by reference (LabelList): the chooser
// and the grid change the lists they were handed in place, so a list handed to the chooser is
// changed even when the user leaves it by the back button. None stands for a list never made.
//
// An offer sends its tags as two texts: "rentalrange", the standard tags' ids joined by ",",
// and "skill", the custom tags' texts joined by "," or "可以租" when no tag at all is chosen.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Json.h"
#include "ui/base/BaseModel.h"

namespace muyou {

class PersonalLabelSettingModel : public BaseModel {
public:
    std::string tag;          // the text; a custom tag's as typed, spaces included
    std::int64_t _id = 0;     // catalogue tags only
    std::int64_t pid = 0;     // catalogue tags only

    static std::shared_ptr<PersonalLabelSettingModel> custom(std::string text);
    static std::shared_ptr<PersonalLabelSettingModel> fromCatalogue(const platform::Json& tag);

protected:
    const KeyTable& keyTable() const override;
};

using LabelRef = std::shared_ptr<PersonalLabelSettingModel>;
using LabelList = std::shared_ptr<std::vector<LabelRef>>;

inline std::size_t countOf(const LabelList& list) { return list ? list->size() : 0; }

// One category of the catalogue; `isFirst` is on while it is open in the chooser.
class RequirementSkillHeadModel : public BaseModel {
public:
    std::int64_t _id = 0;
    std::string classes;            // the name shown in the header
    std::string imgurl;             // the icon's URL
    platform::Json tagList = platform::Json::array();  // the raw tag objects
    std::int64_t type = 0;
    bool isFirst = false;

    // The names of `tagList` in order, joined by "," (empty without tags).
    std::string tagNames() const;

protected:
    const KeyTable& keyTable() const override;
};

using HeadModelRef = std::shared_ptr<RequirementSkillHeadModel>;

// The name of the category the chooser adds last, and that it drops from the catalogue.
inline constexpr const char* kSpecialCategoryName = "特殊技能";
// Its icon, on the picture host.
inline constexpr const char* kSpecialCategoryIcon = "/image/skillimg1/jinengdaren.png";

// The catalogue's categories in the order of the reply's keys, "特殊技能" left out, then the
// chooser's own "特殊技能" with the icon on `pictureHost` and no tags. None when `data` is not an
// object (nothing to show).
std::optional<std::vector<HeadModelRef>> catalogueCategories(const platform::Json& data, const std::string& pictureHost);

// What the chosen tags make of an offer.
struct TagChoice {
    std::string rowText;                  // the "出租内容" row
    std::string skill;                    // "skill"
    std::string rentalrange;              // "rentalrange"
};
// With any tag: " " + each standard tag's text, then each custom tag's, so the row text begins
// with a space; ids and texts joined by ",". With none: "可以租" in the row and as "skill", and
// an empty "rentalrange".
TagChoice tagChoice(const LabelList& standard, const LabelList& custom);

// Why a custom tag cannot be added, or none. `text` as typed; `chosen` the custom and standard
// tags already chosen together. The checks in order: blank; longer than 6 characters (UTF-16
// units, spaces included); holding "," (tags travel joined by ","); three tags chosen already.
enum class CustomTagProblem { Blank, TooLong, HasComma, TooMany };
std::optional<CustomTagProblem> customTagProblem(const std::optional<std::string>& text, std::size_t chosen);
std::string customTagProblemText(CustomTagProblem problem);

// The height the custom-tag block reports for `count` tags: (count / 3 + 1) × 36 + 400.
double specialBlockHeight(std::size_t count);

// What the chosen tags make of a skill or demand post: the names of the standard tags, then of
// the custom ones, joined by "," (none when no tag is chosen), and "obtype", the standard tags'
// ids joined by ",".
struct PostTagChoice {
    std::optional<std::string> names;
    std::string obtype;
};
PostTagChoice postTagChoice(const LabelList& standard, const LabelList& custom);

}  // namespace muyou
