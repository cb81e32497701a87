#pragma once
// The form and image poster: the second road to the service's API. It posts a form, or a
// multipart body of images, to a full URL while a progress HUD covers the key window, and hands
// the caller the decoded JSON reply or the error. What it shows goes through PostFeedback. It
// does not read the reply's envelope: a reply whose "errorCode" is not 0 is a reply like any
// other, and the caller reads it.
//
// Its own rules, apart from the request service's: a reply counts only with an HTTP status from
// 200 to 299, a content type of "application/json", "text/json", "text/javascript" or
// "text/html", and a body that decodes as JSON; the form keys go in ascending order; an exchange
// fails after 60 seconds without data moving. A failed form post shows "请求失败" (status HUD,
// 1 s); a failed image post shows the toast "连接超时,请检查网络" (3 s) near the window's bottom.
//
// Make one per post and keep no reference: the exchange keeps it until the completion has run.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "net/PostFeedback.h"
#include "platform/core/Clock.h"
#include "platform/core/Json.h"
#include "platform/media/Image.h"

namespace platform::http {
struct Response;
}

namespace muyou {

using platform::Json;

struct HTTPManagerError {
    enum class Kind {
        Transport,    // no connection, the exchange broke off, or a reply too long to read
        TimedOut,     // 60 seconds without data moving
        Cancelled,
        Status,       // an HTTP status outside 200 to 299
        ContentType,  // a content type that is not one of the four
        Undecodable,  // a body that does not decode as JSON
        ImageUnprepared,  // an image that could not be scaled and encoded: nothing was sent
    };
    Kind kind = Kind::Transport;
    long status = 0;      // the HTTP status, when there was an answer
    std::string message;  // for the log
};

// The completion of a post: exactly one of the two is present.
using HTTPManagerBlock =
    std::function<void(const std::optional<Json>& reply, const std::optional<HTTPManagerError>& error)>;

class HTTPManager : public std::enable_shared_from_this<HTTPManager> {
public:
    static std::shared_ptr<HTTPManager> create();

    // Posts the parameters (an object of texts and numbers) as a URL-encoded form.
    void postDataFromNetworkWithUrl(const std::string& url, const Json& parameters, HTTPManagerBlock compliation);
    // Posts a multipart form: the parameters as text parts, then each image, scaled to a width
    // of 800 points and sent as JPEG of quality 0.1 in a part named "photos" with the file name
    // "0.png", "1.png", ... Each scaled image is also written to "headimage.png" in
    // ImageCache::cacheFolderPath(), so that file holds the last one afterwards. An image that
    // cannot be prepared fails the post (ImageUnprepared) before anything is sent.
    void postImagesDataFromNetworkWithUrl(const std::string& url, const Json& parameters,
                                          const std::vector<platform::ImageRef>& images,
                                          HTTPManagerBlock compliation);

    // What a post makes of an answer by the rules above: the decoded reply, or why it does not
    // count (Status, ContentType or Undecodable).
    static std::pair<std::optional<Json>, std::optional<HTTPManagerError>> acceptReply(
        const platform::http::Response& response);

    // A new image of the target width (points, at scale 1) and the proportional height; none for
    // no image or one without width.
    static platform::ImageRef imageCompressForWidth(const platform::ImageRef& sourceImage, double targetWidth);

    // The silence limit of every post (60 s). Tests shorten it.
    static void setRequestTimeout(platform::Duration timeout);

    // Whether an image post writes the "headimage.png" copy. Posts of private pictures (identity
    // cards) turn it off, so no copy of them stays on the device.
    bool keepsImageCopy = true;

    std::shared_ptr<PostFeedback::Progress> HUD;  // of the current post
    HTTPManagerBlock block;                      // the current post's completion

private:
    HTTPManager() = default;
    void showHUD();
    // Hands the image post's outcome to the caller, then takes the HUD away and shows a failure.
    void finishImagePost(std::pair<std::optional<Json>, std::optional<HTTPManagerError>> outcome);
};

}  // namespace muyou
