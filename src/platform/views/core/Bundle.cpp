#include "platform/views/core/Bundle.h"

#include <fstream>
#include <sstream>

#include "platform/core/Log.h"
#include "platform/core/ResourceFolder.h"

namespace platform {

namespace {
// The object in `file`, or an empty object when the file is missing or holds no object.
Json readObject(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return Json::object();
    std::stringstream text;
    text << in.rdbuf();
    auto json = JSONObject(text.str());
    if (json && json->is_object()) return *json;
    logWarning("Bundle: {} holds no JSON object", file.string());
    return Json::object();
}
}  // namespace

const Bundle& Bundle::main() {
    static const Bundle bundle(resourceFolder());
    return bundle;
}

Bundle::Bundle(std::filesystem::path folder)
    : folder_(std::move(folder)),
      info_({{"identifier", "com.muyou.app"}, {"displayName", "沐柚"}, {"version", "1.0"}, {"build", "1"}}),
      strings_(readObject(folder_ / "strings.json")) {
    const Json info = readObject(folder_ / "Info.json");
    for (auto& [key, value] : info.items()) info_[key] = value;
}

std::optional<std::filesystem::path> Bundle::pathForResource(const std::string& name, const std::string& type) const {
    if (name.empty() || name.find("..") != std::string::npos) return std::nullopt;
    auto path = folder_ / (type.empty() ? name : name + "." + type);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    return path;
}

std::string Bundle::infoText(const char* key) const {
    auto it = info_.find(key);
    return it != info_.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string Bundle::localizedString(const std::string& key) const {
    auto it = strings_.find(key);
    return it != strings_.end() && it->is_string() ? it->get<std::string>() : key;
}

}  // namespace platform
