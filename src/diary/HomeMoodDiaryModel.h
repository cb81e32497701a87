#pragma once
// One mood-diary post as "photo/findPhotoList" sends it. The server names the counters in
// reverse: "readCount" is the number of likes, "praiseCount" the number of views. "isPraise" is 1
// when the signed-in user likes the post; a post that came without it counts as not liked (0).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Json.h"
#include "ui/base/BaseModel.h"

namespace muyou {

class HomeMoodDiaryModel : public BaseModel {
public:
    std::optional<std::string> _id;      // sent as "id" by like, unlike and delete
    std::optional<double> createTime;    // Unix milliseconds
    std::optional<double> delTime;
    std::optional<std::string> personalid;
    std::int64_t praiseCount = 0;        // views
    std::int64_t readCount = 0;          // likes
    std::optional<double> type;
    std::optional<double> updateTime;
    std::string dyname;                  // may be empty
    std::string images;                  // URLs joined by ","; may be empty or end with ","
    int isPraise = 0;

    // A record filled from one element of the reply's "data"; none when it is not an object.
    static std::shared_ptr<HomeMoodDiaryModel> fromReply(const platform::Json& element);

protected:
    const KeyTable& keyTable() const override;
};

// The image URLs of a post's "images" split at ",", as the row hands them to its delegate (a
// last element may be the empty text).
std::vector<std::string> splitDiaryImages(const std::string& images);
// The URLs of the post: the split less a last element that is empty.
std::vector<std::string> diaryImageUrls(const std::string& images);
// The "images" of a new post from the photo upload's "data": its URLs joined with ",", when it
// is a list of exactly `photos` non-blank texts; none otherwise (a photo that did not upload).
std::optional<std::string> uploadedDiaryImages(const platform::Json& data, std::size_t photos);

}  // namespace muyou
