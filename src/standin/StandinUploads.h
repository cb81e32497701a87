#pragma once
// The pictures people upload to the stand-in: offers' pictures, diary photos, head images and
// the photos of a real-name application. Each is a file of the data folder's "uploads" folder
// (the owner's only, as is every file in it), written through a temp file, flushed to the disk
// and renamed into place before the upload is answered, and read from there when it is asked
// for, so an upload outlives a restart and costs no memory while nobody looks at it.
//
// A picture is kept only when it is a JPEG or PNG whose header declares at most the setting
// "StandinMaxPixels" (50 million by default; checked before a pixel is decoded) and whose
// data then decodes whole. Its name is "<kind>-<account>-<32 random hex digits>.<jpg|png>": no
// one can work out a name that has not been shown to them. A picture of a private kind (the
// identity photos, "realname") goes only to its owner's session.
//
// Thread-safe: names are random and files replaced atomically.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Clock.h"
#include "standin/StandinPeople.h"
#include "standin/StandinState.h"

namespace muyou::standin {

inline constexpr std::uint64_t kDefaultMaxUploadPixels = 50'000'000;

// The setting "StandinMaxPixels", else kDefaultMaxUploadPixels.
std::uint64_t maxUploadPixels();

// Whether `bytes` is a picture the stand-in keeps: Ok, NotAPicture (no JPEG or PNG, or one that
// does not decode whole) or PictureTooLarge (more pixels than `maxPixels`, read from its header).
Outcome checkPicture(std::string_view bytes, std::uint64_t maxPixels);

class UploadedPictures {
public:
    static constexpr std::size_t maxBytes = 8 * 1024 * 1024;

    // The pictures of the folder `folder` (made, the owner's only, when missing). The temp files
    // of uploads that a crash cut short are removed from it.
    explicit UploadedPictures(std::filesystem::path folder);

    // Keeps each of `pictures` for the session's account under the kind ("offer", "diary",
    // "user", "realname") and answers their names, relative to the photo folder, in their
    // order; or the refusal, before anything is kept, when the session is unknown or any one of
    // them is no picture to keep (MissingField for none, or an empty one).
    PeopleAnswer keep(const StandinState& state, const std::string& token, const std::vector<std::string_view>& pictures,
                      platform::WallTime now, std::string_view kind);
    // One picture, answered by its name alone.
    PeopleAnswer keep(const StandinState& state, const std::string& token, std::string_view picture,
                      platform::WallTime now, std::string_view kind);

    // The bytes of the upload called `name`; none for a name that is no upload's, or one not kept.
    std::optional<std::string> find(std::string_view name) const;
    // Whether the upload called `name` is kept, without reading it.
    bool has(std::string_view name) const;
    // Where the upload called `name` is kept, to be sent from there; none for a name that is no
    // upload's (the file may be missing all the same).
    std::optional<std::filesystem::path> fileOf(std::string_view name) const;

    // The account that alone may see the upload called `name`; none when anyone may (or the name
    // is no upload's).
    static std::optional<std::int64_t> privateOwner(std::string_view name);

private:
    std::filesystem::path folder_;
};

}  // namespace muyou::standin
