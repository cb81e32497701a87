#pragma once
// The base of the reply records that screens fill from server dictionaries, and the one place
// where a record is filled by key.
//
// A model class declares a small table from reply key to member and returns it from keyTable();
// setValuesForKeysWithDictionary() then sets, in the dictionary's order, each member whose key
// the dictionary carries. A key the table does not name goes to setValueForUndefinedKey(), which
// does nothing: replies may carry any keys, and a key the model does not know is never an error.
//
//     class SkillTag : public BaseModel {
//     public:
//         std::string _id, name;
//         int count = 0;
//     protected:
//         const KeyTable& keyTable() const override {
//             static const KeyTable table = KeyTable::of<SkillTag>({
//                 {"id", &SkillTag::_id}, {"name", &SkillTag::name}, {"count", &SkillTag::count}});
//             return table;
//         }
//     };
//
// How a member takes a value (the conversions of net/KeyValue.h, and for the plain kinds):
// - int, int64_t, optional<string>, optional<double>, optional<Json>: as kv::assign says.
// - string: a text as it is, a number as its decimal text, true "1" / false "0"; null empties
//   it; an object or a list leaves it unchanged.
// - double: a number as it is, true 1 / false 0, a text that is a whole decimal number as that
//   number; anything else (null included) leaves it unchanged.
// - bool: a number or text by its integer reading (kv::integerValue) being other than 0, true
//   and false as they are; null, objects and lists leave it unchanged.
// - Json: the value as it is.
// - a function (Model&, const Json&): called with the value, for members that need more (a
//   nested record, a list of records).
// A subclass that must copy some keys into further members overrides setValue() and calls the
// base for the rest.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "platform/core/Json.h"

namespace muyou {

class BaseModel;

// A model class's table: reply key to the setter of one member.
class KeyTable {
public:
    using Setter = std::function<void(BaseModel& model, const platform::Json& value)>;

    // One row: a reply key and the member it fills.
    template <class Model>
    struct Field {
        using Custom = void (*)(Model& model, const platform::Json& value);
        std::string_view key;
        std::variant<int Model::*, std::int64_t Model::*, bool Model::*, double Model::*,
                     std::string Model::*, std::optional<std::string> Model::*,
                     std::optional<double> Model::*, platform::Json Model::*,
                     std::optional<platform::Json> Model::*, Custom>
            member;
    };

    KeyTable() = default;

    // The table of `Model`: the rows of `base` (a base class's table), then `fields`; a key
    // given twice fills the member of its last row.
    template <class Model>
    static KeyTable of(std::initializer_list<Field<Model>> fields, const KeyTable& base = {}) {
        static_assert(std::is_base_of_v<BaseModel, Model>, "a key table fills a BaseModel");
        KeyTable table = base;
        for (const Field<Model>& field : fields) {
            table.setters_[std::string(field.key)] = std::visit(
                [](auto member) -> Setter {
                    return [member](BaseModel& model, const platform::Json& value) {
                        apply(static_cast<Model&>(model), member, value);
                    };
                },
                field.member);
        }
        return table;
    }

    // The setter of `key`, or none.
    const Setter* find(std::string_view key) const {
        const auto it = setters_.find(key);
        return it == setters_.end() ? nullptr : &it->second;
    }
    std::size_t size() const { return setters_.size(); }

private:
    template <class Model, class Member>
    static void apply(Model& model, Member Model::*member, const platform::Json& value) {
        assignMember(model.*member, value);
    }
    template <class Model>
    static void apply(Model& model, typename Field<Model>::Custom custom, const platform::Json& value) {
        if (custom) custom(model, value);
    }

    static void assignMember(int& member, const platform::Json& value);
    static void assignMember(std::int64_t& member, const platform::Json& value);
    static void assignMember(bool& member, const platform::Json& value);
    static void assignMember(double& member, const platform::Json& value);
    static void assignMember(std::string& member, const platform::Json& value);
    static void assignMember(std::optional<std::string>& member, const platform::Json& value);
    static void assignMember(std::optional<double>& member, const platform::Json& value);
    static void assignMember(platform::Json& member, const platform::Json& value);
    static void assignMember(std::optional<platform::Json>& member, const platform::Json& value);

    std::map<std::string, Setter, std::less<>> setters_;
};

class BaseModel {
public:
    virtual ~BaseModel() = default;

    // The selection mark that list and chooser screens toggle on their rows; off at first.
    bool isSelected = false;

    // Sets, in the dictionary's order, the value of each of its keys through setValue(). Returns
    // false, setting nothing, when `dictionary` is not a JSON object.
    bool setValuesForKeysWithDictionary(const platform::Json& dictionary);

    // Fills the member that the class's table names for `key`; a key it does not name goes to
    // setValueForUndefinedKey().
    virtual void setValue(const platform::Json& value, std::string_view key);

    // Does nothing, so keys without a member are skipped.
    virtual void setValueForUndefinedKey(const platform::Json& value, std::string_view key);

protected:
    // The class's table; the base's is empty.
    virtual const KeyTable& keyTable() const;
};

}  // namespace muyou
