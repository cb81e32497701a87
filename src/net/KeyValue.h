#pragma once
// Key-value filling of models from decoded replies. A model declares one small table that maps
// reply keys to its members, and kv::fill() sets each member whose key the reply carries:
//
//     const kv::Field<Person> kPersonFields[] = {
//         {"_id", &Person::_id},
//         {"nickname", &Person::nickname},
//     };
//     kv::fill(person, reply, kPersonFields);
//
// How a member takes a JSON value depends on its kind:
// - integers (int32, int64): a number by its integer part, true 1 / false 0, a text by the decimal
//   number at its start after spaces and a sign (0 when there is none); out-of-range values
//   saturate. A null, an object or a list leaves the member unchanged.
// - texts (optional<string>): a text as it is; a number as its decimal text, true "1" / false "0";
//   null sets none; an object or a list leaves the member unchanged.
// - numbers (optional<double>): a number as it is, true 1 / false 0; a text that is a whole
//   decimal number ("12", " -1.5e3 "; no "+", no "inf") as that number, any other text leaves the
//   member unchanged; null sets none; an object or a list leaves the member unchanged.
// - any JSON (optional<Json>): the value as it is; null sets none.
// Keys that name no member are ignored; members whose keys are absent keep their values.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "platform/core/Json.h"

namespace muyou::kv {

using platform::Json;

// A JSON scalar as text: texts as they are, numbers as decimal text, true "1" / false "0".
// None for null, objects and lists.
std::optional<std::string> scalarText(const Json& value);

// A JSON value read as an integer by the rules above; none for null, objects and lists.
std::optional<std::int64_t> integerValue(const Json& value);

// The member `key` of a record read by the rules above; none when the record has no such member
// (or is no record).
std::optional<std::string> textAt(const Json& record, const char* key);
std::optional<std::int64_t> integerAt(const Json& record, const char* key);

void assign(std::int32_t& member, const Json& value);
void assign(std::int64_t& member, const Json& value);
void assign(std::optional<std::string>& member, const Json& value);
void assign(std::optional<double>& member, const Json& value);
void assign(std::optional<Json>& member, const Json& value);

// One row of a model's table: a reply key and the member it fills.
template <class Model>
struct Field {
    std::string_view key;
    std::variant<std::int32_t Model::*, std::int64_t Model::*, std::optional<std::string> Model::*,
                 std::optional<double> Model::*, std::optional<Json> Model::*>
        member;
};

// Sets the member of `model` that `key` names from `value`; false when no row of the table has
// that key.
template <class Model>
bool set(Model& model, std::string_view key, const Json& value, std::type_identity_t<std::span<const Field<Model>>> table) {
    for (const auto& field : table) {
        if (field.key != key) continue;
        std::visit([&model, &value](auto member) { assign(model.*member, value); }, field.member);
        return true;
    }
    return false;
}

// Sets the members of `model` named by the keys of `dictionary`, in the dictionary's order.
// Anything but an object changes nothing.
template <class Model>
void fill(Model& model, const Json& dictionary, std::type_identity_t<std::span<const Field<Model>>> table) {
    if (!dictionary.is_object()) return;
    for (const auto& [key, value] : dictionary.items()) set(model, key, value, table);
}

// The same for a dictionary the caller owns and no longer needs: a text given to a text member
// is moved into it, not copied (the rows of a long reply).
template <class Model>
void take(Model& model, Json& dictionary, std::type_identity_t<std::span<const Field<Model>>> table) {
    if (!dictionary.is_object()) return;
    for (auto item : dictionary.items()) {
        const auto& key = item.key();
        auto& value = item.value();
        for (const auto& field : table) {
            if (field.key != key) continue;
            const auto* text = std::get_if<std::optional<std::string> Model::*>(&field.member);
            if (text && value.is_string()) {
                model.**text = std::move(value.template get_ref<std::string&>());
            } else {
                std::visit([&model, &value](auto member) { assign(model.*member, value); }, field.member);
            }
            break;
        }
    }
}

}  // namespace muyou::kv
