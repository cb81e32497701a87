/*
 * Posts a form or a set of images and brings the answer back to one completion. Both posts store
 * the completion in `block`, show the HUD, fill a request and pass it to runRequest(), where
 * acceptReply() or transportError() turns what happened into a reply or an error. The completion
 * then runs first, the HUD goes next, and a failure message comes last. The handlers capture a
 * shared pointer to the poster, which keeps it alive until the exchange ends. The timeout and the
 * installed feedback are shared by the whole process.
 */
#include "net/HTTPManager.h"

#include <algorithm>
#include <cctype>

#include <fmt/format.h>

#include "net/CommonRequestService.h"
#include "net/ImageCache.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/media/ScaledImage.h"
#include "platform/http/HttpClient.h"

namespace muyou {

namespace {

using platform::http::Failure;
using platform::http::FailureKind;
using platform::http::Request;
using platform::http::Response;

platform::Duration posterTimeout{60.0};  // plain: no first-buffer grace
constexpr double kImageWidth = 800;
constexpr double kImageQuality = 0.1;
constexpr const char* kImageContentType = "image/jpg/png/jpeg";

// The reply, or why it does not count.
using Outcome = std::pair<std::optional<Json>, std::optional<HTTPManagerError>>;

}  // namespace

Outcome HTTPManager::acceptReply(const Response& response) {
    using Kind = HTTPManagerError::Kind;
    // The checks run in the order status, content type, body, and the first that fails names the
    // error; a 404 with a JSON body is therefore a Status error and its body is not read.
    if (response.status < 200 || response.status > 299) {
        return {std::nullopt, HTTPManagerError{Kind::Status, response.status,
                                               fmt::format("unacceptable status {}", response.status)}};
    }
    std::string type = response.header("Content-Type");
    // Parameters, spaces and letter case do not count: "Application/JSON; charset=utf-8" compares
    // as "application/json". The lambdas take unsigned char because isspace() and tolower() are
    // undefined for negative values.
    type = type.substr(0, type.find(';'));
    std::erase_if(type, [](unsigned char c) { return std::isspace(c); });
    std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return std::tolower(c); });
    if (type != "application/json" && type != "text/json" && type != "text/javascript" && type != "text/html") {
        return {std::nullopt, HTTPManagerError{Kind::ContentType, response.status,
                                               fmt::format("unacceptable content type \"{}\"", type)}};
    }
    auto reply = platform::JSONObject(response.body);
    if (!reply) return {std::nullopt, HTTPManagerError{Kind::Undecodable, response.status, "reply is not JSON"}};
    return {std::move(reply), std::nullopt};
}

namespace {

HTTPManagerError transportError(const Failure& failure) {
    using Kind = HTTPManagerError::Kind;
    // Whatever is neither a time-out nor a cancellation counts as Transport. The status stays 0
    // because there was no answer to take it from.
    const Kind kind = failure.kind == FailureKind::TimedOut    ? Kind::TimedOut
                      : failure.kind == FailureKind::Cancelled ? Kind::Cancelled
                                                               : Kind::Transport;
    return {kind, 0, failure.message};
}

// The parameters as form fields, keys in ascending order.
void setSortedFields(Request& request, const Json& parameters) {
    // Null, or anything else that is not an object, adds no fields, so a post without parameters
    // is allowed.
    if (!parameters.is_object()) return;
    std::vector<std::pair<std::string, std::string>> fields;
    for (const auto& [key, value] : parameters.items()) fields.emplace_back(key, CommonRequestService::fieldText(value));
    // Sorts by name alone, by character code, so capitals come before small letters:
    // {"b":1,"a":2,"C":3} goes out as C, a, b.
    std::ranges::sort(fields, {}, &std::pair<std::string, std::string>::first);
    for (const auto& [name, value] : fields) request.setField(name, value);
}

// Runs the request and hands its outcome, on the main loop, to `done`.
void runRequest(const std::shared_ptr<Request>& request, std::function<void(Outcome)> done) {
    // The timeout is read here, so setRequestTimeout() affects posts started after it and not
    // those under way. Both handlers are set before start(), and each holds its own copy of `done`
    // and with it the poster.
    request->setTimeout(posterTimeout);
    request->setCompletion([done](const Response& response) { done(HTTPManager::acceptReply(response)); });
    request->setFailure([done](const Failure& failure) { done({std::nullopt, transportError(failure)}); });
    request->start();
}

}  // namespace

namespace {
// Keeping the pointer inside a function makes it exist from the first use on, whatever the order
// in which other statics are built. It is empty until install() runs.
std::shared_ptr<PostFeedback>& installedFeedback() {
    static std::shared_ptr<PostFeedback> feedback;
    return feedback;
}
}  // namespace

void PostFeedback::install(std::shared_ptr<PostFeedback> feedback) { installedFeedback() = std::move(feedback); }
// The pointer is borrowed and may be null; callers here test it and use it at once, since a later
// install() can release the object behind it.
PostFeedback* PostFeedback::installed() { return installedFeedback().get(); }

void HTTPManager::setRequestTimeout(platform::Duration timeout) {
    posterTimeout = timeout;
}

std::shared_ptr<HTTPManager> HTTPManager::create() {
    // The constructor is private, which rules out make_shared. The poster must be owned by a
    // shared_ptr, because both posts call shared_from_this().
    return std::shared_ptr<HTTPManager>(new HTTPManager());
}

void HTTPManager::showHUD() {
    auto* feedback = PostFeedback::installed();
    // Without installed feedback HUD becomes null, and the post runs with nothing on screen; the
    // completions test for that.
    HUD = feedback ? feedback->showProgress() : nullptr;
}

void HTTPManager::postDataFromNetworkWithUrl(const std::string& url, const Json& parameters,
                                             HTTPManagerBlock compliation) {
    // The completion and the HUD belong to the poster, not to the exchange, so a second post on
    // the same poster would replace both while the first still needs them.
    block = std::move(compliation);
    showHUD();

    auto request = Request::formPost(url);
    setSortedFields(*request, parameters);
    runRequest(request, [self = shared_from_this()](Outcome outcome) {
        auto& [reply, error] = outcome;
        if (error) platform::logf("Error: {}", error->message);
        if (self->block) self->block(reply, error);
        // The HUD leaves the window once it has faded out, whether this poster is still there or not.
        if (self->HUD) self->HUD->hide(/*removeNow=*/false);
        if (!error) return;
        if (auto* feedback = PostFeedback::installed()) feedback->showErrorStatus("请求失败", platform::Duration(1.0));
    });
}

void HTTPManager::postImagesDataFromNetworkWithUrl(const std::string& url, const Json& parameters,
                                                   const std::vector<platform::ImageRef>& images,
                                                   HTTPManagerBlock compliation) {
    block = std::move(compliation);
    showHUD();

    auto request = Request::multipartPost(url);
    setSortedFields(*request, parameters);
    // An empty path stands for no PNG copy. cacheFolderPath() creates the folder as it goes, so it
    // is called only when a copy is wanted.
    const std::string headImageFile = keepsImageCopy ? ImageCache::cacheFolderPath() + "/headimage.png" : std::string();
    for (std::size_t i = 0; i < images.size(); ++i) {
        // An absent image is passed over without failing the post, but its index is used up: with
        // the second of three missing, the parts are "0.png" and "2.png".
        if (!images[i]) continue;
        // Scaled a band at a time straight into the encoders, so an image of any height (a
        // 100 x 5000 strip is 800 x 40000 at this width) is sent; the PNG keeps the last one.
        const auto scaled = platform::ScaledImage::make(images[i], kImageWidth);
        auto encoded = scaled ? scaled->encode(kImageQuality, headImageFile) : platform::ScaledImage::Encoded{};
        if (!encoded.jpeg) {
            // Nothing goes out without every image the caller gave: the post fails as an
            // unanswered one does, on a later turn.
            platform::RunLoop::main().post([self = shared_from_this(), i] {
                self->finishImagePost(
                    {std::nullopt, HTTPManagerError{HTTPManagerError::Kind::ImageUnprepared, 0,
                                                    fmt::format("image {} could not be prepared", i)}});
            });
            // The request is dropped here unstarted, along with the parts already added. The HUD
            // is showing by now, so the posted task has to end the post through finishImagePost()
            // like an answered one.
            return;
        }
        request->addFile({"photos", fmt::format("{}.png", i), kImageContentType, std::move(*encoded.jpeg)});
    }
    runRequest(request, [self = shared_from_this()](Outcome outcome) { self->finishImagePost(std::move(outcome)); });
}

void HTTPManager::finishImagePost(std::pair<std::optional<Json>, std::optional<HTTPManagerError>> outcome) {
    auto& [reply, error] = outcome;
    if (block) block(reply, error);
    // Emptying the member first means the poster lets go of the HUD, which this function hides
    // once.
    if (auto hud = std::exchange(HUD, nullptr)) hud->hide(/*removeNow=*/true);
    if (!error) return;
    // The toast's bottom edge stands 70 points above the window's bottom on a 320-point-wide
    // screen, in proportion on others.
    if (auto* feedback = PostFeedback::installed()) {
        // The last argument is a share of the width, 0.21875: a 640-point-wide screen gives 140
        // points. Writing 70.0 keeps the division from being done in integers, which would give 0.
        feedback->showToastAboveBottom("连接超时,请检查网络", platform::Duration(3.0), 70.0 / 320);
    }
}

platform::ImageRef HTTPManager::imageCompressForWidth(const platform::ImageRef& sourceImage, double targetWidth) {
    if (!sourceImage || sourceImage->size().width <= 0 || targetWidth <= 0) return nullptr;
    const platform::Size size = sourceImage->size();
    // A 1600 x 1200 image at width 800 becomes 600 high. Narrower images are enlarged by the same
    // rule: 400 x 300 also becomes 800 x 600.
    const double height = size.height * (targetWidth / size.width);
    platform::ImageContext context({targetWidth, height}, false, 1);
    sourceImage->draw(context.context(), platform::Rect(0, 0, targetWidth, height));
    return context.image();
}

}  // namespace muyou
