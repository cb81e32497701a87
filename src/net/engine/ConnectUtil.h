#pragma once
// The poster of the command road: sends a NetworkEntrance's body to its URL as a POST through
// the app's HTTP client, with a silence limit of 10 seconds, and hands the reply's bytes back
// unparsed, whatever the HTTP status.
//
// Two modes: kJsonMode sends the body as JSON (content type "application/json"); any other mode
// sends its entries as form fields (texts as they are, numbers as decimal text, true "1" /
// false "0", null empty, objects and lists as JSON text), labelled by the client as a form.
// Files of the envelope go as multipart file parts (each file under its form key, named by its
// file name, typed by its extension); a JSON body that travels with files goes as the text field
// "con" of the multipart body, so it is never dropped.
//
// The block runs once on the main loop: (the reply's bytes, true) for every HTTP answer; (none,
// false) for a transport failure, a time-out, a cancellation, an envelope without a URL or a
// file that cannot be read (nothing is sent then). The envelope is read while the request is
// built and not kept.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/engine/NetworkEntrance.h"
#include "platform/http/HttpClient.h"

namespace muyou {

class ConnectUtil {
public:
    // The mode that sends the body as JSON.
    static constexpr std::int32_t kJsonMode = 1;
    // The silence limit of every request.
    static constexpr double kTimeoutSeconds = 10;

    using ReturnBlock = std::function<void(const std::optional<std::vector<std::uint8_t>>& data, bool success)>;

    // Builds and starts the request for `entrance` on `client`. Returns the started request, or
    // none when nothing could be sent (the block then gets (none, false) on a later turn of the
    // main loop).
    static std::shared_ptr<platform::http::Request> request(std::int32_t mode, const NetworkEntrance& entrance,
                                                            ReturnBlock returnBlock,
                                                            platform::http::Client& client =
                                                                platform::http::Client::shared());

    // An unstarted JSON post of `data` (an empty body when none) with the files attached; none
    // when a file cannot be read.
    static std::shared_ptr<platform::http::Request> fetcherWithURLStringDataParams(
        const std::string& url, const std::optional<std::vector<std::uint8_t>>& data,
        const std::vector<EntranceFile>& files);
    // An unstarted form post of the entries of `dictionary` with the files attached; none when a
    // file cannot be read.
    static std::shared_ptr<platform::http::Request> fetcherWithURLStringDicParams(const std::string& url,
                                                                                  const Json& dictionary,
                                                                                  const std::vector<EntranceFile>& files);

    ConnectUtil() = delete;
};

}  // namespace muyou
