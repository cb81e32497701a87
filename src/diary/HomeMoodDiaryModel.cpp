/*
 * Maps a server reply to a diary post and converts between the post's comma-joined image text and
 * a list of URLs. Reading tolerates a trailing comma; joining uploaded URLs is strict and gives
 * nothing if one entry is unusable.
 */
#include "diary/HomeMoodDiaryModel.h"

#include "rentout/RentoutRules.h"

namespace muyou {

std::shared_ptr<HomeMoodDiaryModel> HomeMoodDiaryModel::fromReply(const platform::Json& element) {
    auto model = std::make_shared<HomeMoodDiaryModel>();
    if (!model->setValuesForKeysWithDictionary(element)) return nullptr;
    return model;
}

const KeyTable& HomeMoodDiaryModel::keyTable() const {
    // Built once and shared by all posts, since it holds member pointers and no values of a post.
    static const KeyTable table = KeyTable::of<HomeMoodDiaryModel>({
        {"_id", &HomeMoodDiaryModel::_id},
        {"createTime", &HomeMoodDiaryModel::createTime},
        {"delTime", &HomeMoodDiaryModel::delTime},
        {"personalid", &HomeMoodDiaryModel::personalid},
        {"praiseCount", &HomeMoodDiaryModel::praiseCount},
        {"readCount", &HomeMoodDiaryModel::readCount},
        {"type", &HomeMoodDiaryModel::type},
        {"updateTime", &HomeMoodDiaryModel::updateTime},
        {"dyname", &HomeMoodDiaryModel::dyname},
        {"images", &HomeMoodDiaryModel::images},
        {"isPraise", &HomeMoodDiaryModel::isPraise},
    });
    return table;
}

std::vector<std::string> splitDiaryImages(const std::string& images) {
    std::vector<std::string> parts;
    // Without this, an empty text would come out as one empty part.
    if (images.empty()) return parts;
    std::size_t start = 0;
    while (true) {
        const auto comma = images.find(',', start);
        // At the last part comma is npos, and substr cuts the oversized length at the end of the
        // text. "a,b," gives "a", "b" and "".
        parts.push_back(images.substr(start, comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return parts;
}

std::vector<std::string> diaryImageUrls(const std::string& images) {
    auto urls = splitDiaryImages(images);
    // Drops one empty part at most: "a,," still keeps an empty second element.
    if (!urls.empty() && urls.back().empty()) urls.pop_back();
    return urls;
}

std::optional<std::string> uploadedDiaryImages(const platform::Json& data, std::size_t photos) {
    if (!data.is_array() || data.size() != photos) return std::nullopt;
    std::string joined;
    for (const auto& url : data) {
        if (!url.is_string() || rentout::isBlankString(std::optional(url.get<std::string>()))) return std::nullopt;
        // Blank entries were refused above, so joined is empty only before the first URL.
        if (!joined.empty()) joined += ",";
        joined += url.get<std::string>();
    }
    return joined;
}

}  // namespace muyou
