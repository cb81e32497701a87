#pragma once
// Table-driven mapping between dictionaries and a model's members, for the command road.
//
// A mapped model derives from ParseDictionaryData and, in its constructor (by convention through
// a private InitSubFieldName()), registers one row
// (ObjFieldName) per mapped member in one of two tables: fieldArray for wire dictionaries and
// dbFieldArray for database rows. A row holds the dictionary key, the address of the member and
// two conversion flags. The model owns both tables; a row points into the model, so a model is
// neither copied nor moved (its rows would point into the old one).
//
// A member holds either any JSON value (std::optional<Json>: none is "holds nothing", a JSON null
// is "holds null") or a text (std::optional<std::string>).
//
// Reading a dictionary (SetDictionary, SetDBDictionary), row by row in table order:
// - a key the dictionary lacks, or whose value is null, leaves the member as it is;
// - otherwise the member takes the value; with bToStrOut a number comes in as its decimal text
//   (true "1" / false "0"). A text member takes texts as they are and numbers as their text
//   whatever the flag; an object or a list leaves a text member as it is.
// Writing a dictionary (convertToDictionary), row by row:
// - a member that holds nothing or null is left out;
// - otherwise its value goes out under the key; with bToNumIn a text goes out as a decimal
//   number (an integer when it is a whole number that fits 64 bits, otherwise a double), and a
//   text that is no number goes out as a not-a-number double, which the JSON writers refuse.
// convertToDBDictionary walks dbFieldArray the same way but writes null for a member that holds
// nothing or null, so every key of the table is present.

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/core/Json.h"

namespace muyou {

using platform::Json;

// One row of a mapping table: a dictionary key, the member it maps and the conversion flags.
class ObjFieldName {
public:
    // Where a row's object lives: a member of the model, not owned by the row.
    using Address = std::variant<std::monostate, std::optional<Json>*, std::optional<std::string>*>;

    std::string key;
    bool bToNumIn = false;   // written out: a text goes as a decimal number
    bool bToStrOut = false;  // read in: a number comes as its text

    void setValue(Address address) { value_ = address; }
    Address getValue() const { return value_; }

    // The member's current object: none when it holds nothing (or the row has no address).
    std::optional<Json> object() const;
    // Gives the member `value` (not null), applying bToStrOut.
    void setObject(const Json& value) const;

private:
    Address value_;
};

class ParseDictionaryData {
public:
    ParseDictionaryData() = default;
    virtual ~ParseDictionaryData() = default;
    ParseDictionaryData(const ParseDictionaryData&) = delete;
    ParseDictionaryData& operator=(const ParseDictionaryData&) = delete;

    // A new model of class `Model` read from a wire (database) dictionary.
    template <class Model>
    static std::unique_ptr<Model> InitWithDictionary(const Json& dictionary) {
        auto model = std::make_unique<Model>();
        model->SetDictionary(dictionary);
        return model;
    }
    template <class Model>
    static std::unique_ptr<Model> InitWithDBDictionary(const Json& dictionary) {
        auto model = std::make_unique<Model>();
        model->SetDBDictionary(dictionary);
        return model;
    }

    // Read a dictionary into the members of fieldArray (dbFieldArray). Anything but a JSON object
    // changes nothing.
    ParseDictionaryData& SetDictionary(const Json& dictionary);
    ParseDictionaryData& SetDBDictionary(const Json& dictionary);

    // The members of fieldArray as a new object, empty ones left out; of dbFieldArray, empty
    // ones as null.
    Json convertToDictionary() const;
    Json convertToDBDictionary() const;

    // The keys of fieldArray (dbFieldArray) in table order.
    std::vector<std::string> allKeys() const;
    std::vector<std::string> allDBKeys() const;

    const std::vector<ObjFieldName>& fieldArray() const { return fieldArray_; }
    const std::vector<ObjFieldName>& dbFieldArray() const { return dbFieldArray_; }

protected:
    enum class Table { Wire, Database };

    // Appends a row for `member` to a table; subclasses call it from their constructors.
    template <class Member>
    void addField(Table table, std::string key, Member* member, bool bToNumIn = false, bool bToStrOut = false) {
        ObjFieldName row;
        row.key = std::move(key);
        row.bToNumIn = bToNumIn;
        row.bToStrOut = bToStrOut;
        row.setValue(member);
        (table == Table::Wire ? fieldArray_ : dbFieldArray_).push_back(std::move(row));
    }

private:
    std::vector<ObjFieldName> fieldArray_;
    std::vector<ObjFieldName> dbFieldArray_;
};

// The head of a command reply: "cmd", "st" and "msg" taken as they come, no database row.
class HeadParseData : public ParseDictionaryData {
public:
    HeadParseData();

    std::optional<std::string> commandid;
    std::optional<std::string> st;
    std::optional<std::string> msg;

private:
    // Registers the three rows of fieldArray.
    void InitSubFieldName();
};

}  // namespace muyou
