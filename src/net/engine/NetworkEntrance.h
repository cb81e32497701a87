#pragma once
// One command being built for the command road: a head ("aid", "cmd", "de"), a body of
// parameters ("con"), files to upload and the URL the command goes to. The head takes "aid"
// from NetworkManager when the envelope is made; before NetworkManager has an application id
// the head has none.
//
// The envelope, as postDicFromEntrance() returns it: {"head": {...}, "con": {...}}. What goes
// over the wire (ConnectUtil) is the body alone: as JSON, or as form fields.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Json.h"

namespace muyou {

using platform::Json;

// A file to upload: its form key and its path.
struct EntranceFile {
    std::string key;
    std::string path;
};

class NetworkEntrance {
public:
    NetworkEntrance();

    // Sets a body entry, replacing one of the same key; none changes nothing.
    void addObject(const std::optional<Json>& value, const std::string& key);
    // Adds every entry of a JSON object to the body. None changes nothing; anything but an
    // object changes nothing and gives false.
    bool addBodyDic(const std::optional<Json>& dictionary);
    // Appends a file to the upload list.
    void addFilePath(std::string path, std::string key);
    // The head's "cmd" and "de" (the creation date).
    void addCmd(const std::string& cmd);
    void addCreateDate(const std::string& date);
    // The URL: NetworkManager's server address followed by `path`; none while the manager has no
    // server address.
    void addURLString(const std::string& path);
    // The URL: `host` followed by `path`.
    void addLocalURLString(const std::string& path, const std::string& host);

    const Json& bodyDicFromEntrance() const { return mPostBodyDic; }
    const std::vector<EntranceFile>& fileArrFromEntrance() const { return mPostFileArray; }
    const Json& headDicFromEntrance() const { return mPostHeadDic; }
    const std::optional<std::string>& urlStringFromEntrance() const { return mURLStr; }

    // The envelope, refreshed from the head and body now: the same object on every call.
    const Json& postDicFromEntrance();
    // The body (not the envelope) as JSON bytes or text; none when it cannot be written as JSON.
    std::optional<std::vector<std::uint8_t>> postDataFromEntrance() const;
    std::optional<std::string> postStringFromEntrance() const;

private:
    Json mPostBodyDic = Json::object();
    std::vector<EntranceFile> mPostFileArray;
    Json mPostHeadDic = Json::object();
    Json mPostDic = Json::object();
    std::optional<std::string> mURLStr;
};

}  // namespace muyou
