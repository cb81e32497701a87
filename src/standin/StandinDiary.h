#pragma once
// The stand-in's mood diaries, apart from HTTP: a user's posts of a text and photos, read by
// pages, liked per account, deleted by their author.
//
// - "photo/findPhotoList": the session's own posts, or with "personalid" another user's (an id
//   that names no account is refused, UnknownPerson); "from" (default 0) posts are skipped and
//   at most "pageSize" (default 10, 1 to 50) come, newest first; "isPraise" tells whether the
//   session's account likes each.
// - "photo/readCount" and "photo/readCountdel" ("id"): the session's account likes or stops
//   liking the post; the post's "readCount" is its number of likes.
// - "photo/photodel" ("id"): deletes one of the session's own posts; another's is refused
//   (UnknownPost) and nothing changes.
// - "photo/updateWasPhoto": keeps each part "photos" (a JPEG or PNG; standin/StandinUploads.h)
//   and answers their URLs in the order they came; one part that is no picture to keep refuses
//   them all, and none is kept.
// - "photo/photosave" ("dyname", optional "images"): keeps the post; a post with neither text
//   nor images is refused (MissingField).
// - "addReadCount.do" ("photoId"): one more view of the post, whoever looks (its author too);
//   the post's "praiseCount" is its number of views. Without "photoId" it is refused
//   (MissingField), with an id of no post too (UnknownPost), and nothing is counted.
// Each needs an unexpired session (else BadToken, "token错误").

#include <cstdint>
#include <map>
#include <string>

#include "platform/core/Clock.h"
#include "standin/StandinPeople.h"
#include "standin/StandinUploads.h"
#include "standin/StandinState.h"

namespace muyou::standin {

using DiaryFields = std::multimap<std::string, std::string>;

// The page a list request asks for: "from" (default 0, at least 0) and "pageSize" (default 10,
// 1 to 50).
struct DiaryPage {
    std::int64_t from = 0, pageSize = 10;
};
DiaryPage diaryPageOf(const DiaryFields& fields);

PeopleAnswer findPhotoList(const StandinState& state, const DiaryFields& fields, platform::WallTime now);
PeopleAnswer likeDiaryPost(StandinState& state, const DiaryFields& fields, bool like, platform::WallTime now);
PeopleAnswer deleteDiaryPost(StandinState& state, const DiaryFields& fields, platform::WallTime now);
// `photoUrl` makes the URL of a name under the served folder.
PeopleAnswer uploadDiaryPhotos(StandinState& state, UploadedPictures& pictures, const DiaryFields& fields,
                               platform::WallTime now, const PhotoUrl& photoUrl);
PeopleAnswer saveDiaryPost(StandinState& state, const DiaryFields& fields, platform::WallTime now);
PeopleAnswer countPostView(StandinState& state, const DiaryFields& fields, platform::WallTime now);

}  // namespace muyou::standin
