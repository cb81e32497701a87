/*
 * Makes an uploaded picture the account's head and personal image. The upload store goes first,
 * checking the session and the data, and only a kept picture reaches the record; the answer is
 * built last, from the name just stored.
 */
#include "standin/StandinUserPictures.h"

#include <fmt/format.h>

namespace muyou::standin {

namespace {

constexpr const char* kUserPictureFolder = "photos/";  // names relative to the served folder

std::string pictureField(const PictureFields& fields, const char* name) {
    const auto it = fields.find(name);
    return it == fields.end() ? std::string() : it->second;
}

}  // namespace

// Merges the fields into the record: keys named in `fields` are overwritten, the others stay as
// they are.
Outcome StandinState::setRecordFields(const std::string& token, const nlohmann::json& fields, platform::WallTime now) {
    return transaction([&] {
        auto account = findBySession(token, now);
        if (!account) return Outcome::BadToken;
        account->record.update(fields);
        storeRecord(*account);
        return Outcome::Ok;
    });
}

PeopleAnswer updateUserPicture(StandinState& state, UploadedPictures& pictures, const PictureFields& fields,
                               platform::WallTime now, const PhotoUrl& photoUrl) {
    auto bytes = pictureField(fields, "photos");
    // An empty "photos" part falls back to "photo" as well. With neither, the bytes stay empty and
    // keep refuses them as MissingField.
    if (bytes.empty()) bytes = pictureField(fields, "photo");
    const auto token = pictureField(fields, "token");
    auto kept = pictures.keep(state, token, std::string_view(bytes), now, "user");
    if (kept.outcome != Outcome::Ok) return kept;
    // The record keeps the name; the replies make it a URL of whatever port the service has.
    const std::string name = fmt::format("{}{}", kUserPictureFolder, kept.data.get<std::string>());
    const auto stored = state.setRecordFields(token, {{"headPhotoUrl", name}, {"personalimages", name}}, now);
    if (stored != Outcome::Ok) return {.outcome = stored, .data = nullptr};
    return {.data = photoUrl(name)};
}

}  // namespace muyou::standin
