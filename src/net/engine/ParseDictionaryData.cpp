/*
 * Moves values between JSON dictionaries and model members by walking tables of rows. Reading
 * looks up each row's key and stores through the row's address; writing goes the other way. Wire
 * and database dictionaries share both loops and differ in the table used and in how empty members
 * are written. The pointer type held by a row picks the conversion, so a model's rows must be
 * registered before it is read or written.
 */
#include "net/engine/ParseDictionaryData.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <string_view>

#include "net/KeyValue.h"
#include "platform/core/Overloaded.h"

namespace muyou {

namespace {

using platform::Overloaded;

// A text read as a decimal number: an integer when it is a whole number within 64 bits, else a
// double; not-a-number when the text is not a decimal number.
Json decimalNumber(const std::string& text) {
    // std::from_chars skips no white space, so the text is trimmed first; an empty or blank text
    // goes straight to the double attempt.
    const auto first = text.find_first_not_of(" \t\n\r\f\v");
    const auto last = text.find_last_not_of(" \t\n\r\f\v");
    if (first != std::string::npos) {
        const std::string_view digits(text.data() + first, last - first + 1);
        std::int64_t integer = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), integer);
        // The whole text must be used up: " 42 " gives the integer 42, while "4.5" stops at the
        // point and goes on to the double. So does a whole number too large for 64 bits, which
        // reports an error.
        if (error == std::errc() && end == digits.data() + digits.size()) return integer;
    }
    std::optional<double> number;
    kv::assign(number, Json(text));
    // A number left empty by the assignment becomes not-a-number, which keeps the failed
    // conversion apart from a real 0.
    return number ? Json(*number) : Json(std::numeric_limits<double>::quiet_NaN());
}

// A member holding JSON null counts as empty, the same as one holding nothing.
bool holdsSomething(const std::optional<Json>& object) { return object && !object->is_null(); }

}  // namespace

// Lifts a text member into a JSON string, so the writer treats both member kinds alike. The result
// is a copy; changing it does not touch the model.
std::optional<Json> ObjFieldName::object() const {
    return std::visit(Overloaded{
                          [](std::monostate) -> std::optional<Json> { return std::nullopt; },
                          [](std::optional<Json>* member) { return *member; },
                          [](std::optional<std::string>* member) -> std::optional<Json> {
                              if (!*member) return std::nullopt;
                              return Json(**member);
                          },
                      },
                      value_);
}

void ObjFieldName::setObject(const Json& value) const {
    std::visit(Overloaded{
                   [](std::monostate) {},
                   [&](std::optional<Json>* member) {
                       // With the flag set, 7 is stored as the text "7"; without it the member
                       // keeps the number 7.
                       if (bToStrOut && value.is_number()) {
                           *member = Json(*kv::scalarText(value));
                       } else {
                           *member = value;
                       }
                   },
                   [&](std::optional<std::string>* member) { kv::assign(*member, value); },
               },
               value_);
}

namespace {

void read(const std::vector<ObjFieldName>& table, const Json& dictionary) {
    if (!dictionary.is_object()) return;
    for (const ObjFieldName& row : table) {
        const auto it = dictionary.find(row.key);
        // Because absent and null keys are skipped, reading a second dictionary merges it over the
        // first and cannot clear a member.
        if (it == dictionary.end() || it->is_null()) continue;
        row.setObject(*it);
    }
}

// The rows' objects under their keys; an empty member is left out, or written as null.
Json write(const std::vector<ObjFieldName>& table, bool emptyAsNull) {
    Json dictionary = Json::object();
    for (const ObjFieldName& row : table) {
        const std::optional<Json> object = row.object();
        if (!holdsSomething(object)) {
            // When two rows share a key the later one wins, so here an empty later row would
            // replace an earlier value with null.
            if (emptyAsNull) dictionary[row.key] = nullptr;
            continue;
        }
        // Only texts are converted: "12" goes out as the number 12, and a value that is already a
        // number passes through unchanged.
        if (row.bToNumIn && object->is_string()) {
            dictionary[row.key] = decimalNumber(object->get_ref<const std::string&>());
        } else {
            dictionary[row.key] = *object;
        }
    }
    return dictionary;
}

std::vector<std::string> keys(const std::vector<ObjFieldName>& table) {
    std::vector<std::string> keys;
    keys.reserve(table.size());
    for (const ObjFieldName& row : table) keys.push_back(row.key);
    return keys;
}

}  // namespace

ParseDictionaryData& ParseDictionaryData::SetDictionary(const Json& dictionary) {
    read(fieldArray_, dictionary);
    return *this;
}

ParseDictionaryData& ParseDictionaryData::SetDBDictionary(const Json& dictionary) {
    read(dbFieldArray_, dictionary);
    return *this;
}

Json ParseDictionaryData::convertToDictionary() const { return write(fieldArray_, false); }

Json ParseDictionaryData::convertToDBDictionary() const { return write(dbFieldArray_, true); }

std::vector<std::string> ParseDictionaryData::allKeys() const { return keys(fieldArray_); }

std::vector<std::string> ParseDictionaryData::allDBKeys() const { return keys(dbFieldArray_); }

// The rows have to exist once construction ends, because InitWithDictionary() reads the dictionary
// right after making the model.
HeadParseData::HeadParseData() { InitSubFieldName(); }

void HeadParseData::InitSubFieldName() {
    // The rows keep the addresses of this object's own members, and both conversion flags stay
    // off.
    addField(Table::Wire, "cmd", &commandid);
    addField(Table::Wire, "st", &st);
    addField(Table::Wire, "msg", &msg);
}

}  // namespace muyou
