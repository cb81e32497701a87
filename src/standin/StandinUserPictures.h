#pragma once
// The stand-in's own pictures of a user: the head image from the personal centre
// ("user/updatePersonHeardPhoto") and the personal image from the profile editor
// ("user/updatePersonalimage"). Both take a multipart post with the session's "token" and the
// picture in the part "photos" (or "photo"), keep the picture with the uploads
// (standin/StandinUploads.h: served under the photo folder, with its thumbnail forms) and make it the
// account's "headPhotoUrl" and "personalimages", so the next sign-in carries it. The answer's
// "data" is the picture's URL. An unknown or expired session is refused ("token错误"), and so is
// a part that is no JPEG or PNG, before anything is kept.

#include <map>
#include <string>

#include "platform/core/Clock.h"
#include "standin/StandinPeople.h"
#include "standin/StandinUploads.h"
#include "standin/StandinState.h"

namespace muyou::standin {

using PictureFields = std::multimap<std::string, std::string>;

// Keeps the picture of `fields` for the session's account as its head and personal image;
// `photoUrl` makes the URL of a name under the served folder.
PeopleAnswer updateUserPicture(StandinState& state, UploadedPictures& pictures, const PictureFields& fields,
                               platform::WallTime now, const PhotoUrl& photoUrl);

}  // namespace muyou::standin
