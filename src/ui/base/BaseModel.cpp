/*
 * Carries JSON values into model members: each key of a dictionary passes through setValue, which
 * finds its setter in keyTable(), and the setter ends in the assignMember overload for the
 * member's type. Both steps are virtual, so a subclass can step in for single keys.
 */
#include "ui/base/BaseModel.h"

#include "net/KeyValue.h"

namespace muyou {

using platform::Json;

// Goes through a 32-bit copy that starts at the member's present value, so a value kv::assign does
// not take leaves the member as it was.
void KeyTable::assignMember(int& member, const Json& value) {
    std::int32_t number = member;
    kv::assign(number, value);
    member = number;
}

void KeyTable::assignMember(std::int64_t& member, const Json& value) { kv::assign(member, value); }

void KeyTable::assignMember(bool& member, const Json& value) {
    if (auto integer = kv::integerValue(value)) member = *integer != 0;
}

void KeyTable::assignMember(double& member, const Json& value) {
    if (value.is_null()) return;
    // Starts empty to tell "no number read" from a real 0.
    std::optional<double> number;
    kv::assign(number, value);
    if (number) member = *number;
}

void KeyTable::assignMember(std::string& member, const Json& value) {
    if (value.is_null()) {
        member.clear();
    } else if (auto text = kv::scalarText(value)) {
        member = std::move(*text);
    }
}

void KeyTable::assignMember(std::optional<std::string>& member, const Json& value) { kv::assign(member, value); }
void KeyTable::assignMember(std::optional<double>& member, const Json& value) { kv::assign(member, value); }
void KeyTable::assignMember(Json& member, const Json& value) { member = value; }
void KeyTable::assignMember(std::optional<Json>& member, const Json& value) { kv::assign(member, value); }

bool BaseModel::setValuesForKeysWithDictionary(const Json& dictionary) {
    if (!dictionary.is_object()) return false;
    for (const auto& [key, value] : dictionary.items()) setValue(value, key);
    return true;
}

void BaseModel::setValue(const Json& value, std::string_view key) {
    if (const KeyTable::Setter* setter = keyTable().find(key)) {
        (*setter)(*this, value);
    } else {
        setValueForUndefinedKey(value, key);
    }
}

void BaseModel::setValueForUndefinedKey(const Json& value, std::string_view key) {
    (void)value;
    (void)key;
}

// An override must likewise return a table that outlives the call, as setValue runs a setter
// through a pointer into it.
const KeyTable& BaseModel::keyTable() const {
    static const KeyTable empty;
    return empty;
}

}  // namespace muyou
