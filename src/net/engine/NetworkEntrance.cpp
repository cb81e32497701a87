/*
 * Collects the head, body, files and URL of one command in separate members and hands them out as
 * an envelope or as the body alone. The application id is read from NetworkManager on construction
 * and the server address in addURLString(), so startWithAid() has to run before both.
 */
#include "net/engine/NetworkEntrance.h"

#include "net/engine/JsonWriter.h"
#include "net/engine/NetworkManager.h"

namespace muyou {

NetworkEntrance::NetworkEntrance() {
    mPostFileArray.reserve(10);
    if (const auto& aid = NetworkManager::sharedInstance().aid()) mPostHeadDic["aid"] = *aid;
}

void NetworkEntrance::addObject(const std::optional<Json>& value, const std::string& key) {
    if (value) mPostBodyDic[key] = *value;
}

bool NetworkEntrance::addBodyDic(const std::optional<Json>& dictionary) {
    if (!dictionary) return true;
    if (!dictionary->is_object()) return false;
    for (const auto& [key, value] : dictionary->items()) mPostBodyDic[key] = value;
    return true;
}

void NetworkEntrance::addFilePath(std::string path, std::string key) {
    mPostFileArray.push_back({std::move(key), std::move(path)});
}

void NetworkEntrance::addCmd(const std::string& cmd) { mPostHeadDic["cmd"] = cmd; }

void NetworkEntrance::addCreateDate(const std::string& date) { mPostHeadDic["de"] = date; }

void NetworkEntrance::addURLString(const std::string& path) {
    const auto& address = NetworkManager::sharedInstance().httpAdress();
    // Plain joining with no separator added: address "S" and path "a/b" give "Sa/b". A later
    // change of the server address does not reach a URL already built.
    mURLStr = address ? std::optional<std::string>(*address + path) : std::nullopt;
}

void NetworkEntrance::addLocalURLString(const std::string& path, const std::string& host) { mURLStr = host + path; }

const Json& NetworkEntrance::postDicFromEntrance() {
    // Head and body are copied in, so entries added afterwards appear in the envelope only after
    // another call.
    mPostDic["head"] = mPostHeadDic;
    mPostDic["con"] = mPostBodyDic;
    return mPostDic;
}

std::optional<std::vector<std::uint8_t>> NetworkEntrance::postDataFromEntrance() const {
    return NSJSONData(mPostBodyDic);
}

std::optional<std::string> NetworkEntrance::postStringFromEntrance() const { return NSJSONString(mPostBodyDic); }

}  // namespace muyou
