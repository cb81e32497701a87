/*
 * Turns a command envelope into one HTTP POST and reports its outcome through a single block.
 * request() picks a builder by mode, the builder sets the body, time limit and files, and
 * request() then attaches the handlers and starts it. A builder returns null when a file cannot be
 * read, which request() treats like a missing URL.
 */
#include "net/engine/ConnectUtil.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "net/CommonRequestService.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"

namespace muyou {

namespace {

using platform::http::FilePart;
using platform::http::Request;

constexpr const char* kJsonContentType = "application/json";

// None means unreadable, while an empty file gives an empty vector and is still attached. The
// error code keeps a missing path from throwing, and a folder is turned down as well.
std::optional<std::vector<std::uint8_t>> fileContents(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return data;
}

// Attaches each file as a part; false, logging the path, when one cannot be read.
bool attachFiles(Request& request, const std::vector<EntranceFile>& files) {
    // Stops at the first unreadable file, leaving the request half filled, so the builders must
    // discard it on false.
    for (const EntranceFile& file : files) {
        auto data = fileContents(file.path);
        if (!data) {
            platform::logf("command post: cannot read the file {} for \"{}\"", file.path, file.key);
            return false;
        }
        // The part carries the last path component as its name: "/tmp/a/photo.jpg" is sent as
        // "photo.jpg".
        request.addFile(FilePart{file.key, std::filesystem::path(file.path).filename().string(), {}, std::move(*data)});
    }
    return true;
}

std::shared_ptr<Request> prepared(std::shared_ptr<Request> request) {
    request->setTimeout(platform::Duration(ConnectUtil::kTimeoutSeconds));
    return request;
}

}  // namespace

std::shared_ptr<Request> ConnectUtil::fetcherWithURLStringDataParams(const std::string& url,
                                                                     const std::optional<std::vector<std::uint8_t>>& data,
                                                                     const std::vector<EntranceFile>& files) {
    // Without files the bytes are the whole body, and missing data still posts an empty JSON body.
    if (files.empty()) return prepared(Request::rawPost(url, data.value_or(std::vector<std::uint8_t>{}), kJsonContentType));
    auto request = prepared(Request::multipartPost(url));
    // With files but no data, the field "con" is left out instead of being sent empty.
    if (data) request->setField("con", std::string(data->begin(), data->end()));
    if (!attachFiles(*request, files)) return nullptr;
    return request;
}

std::shared_ptr<Request> ConnectUtil::fetcherWithURLStringDicParams(const std::string& url, const Json& dictionary,
                                                                    const std::vector<EntranceFile>& files) {
    auto request = prepared(files.empty() ? Request::formPost(url) : Request::multipartPost(url));
    // A body that is not a JSON object adds no fields, yet the post still goes out.
    if (dictionary.is_object()) {
        for (const auto& [key, value] : dictionary.items()) {
            request->setField(key, CommonRequestService::fieldText(value));
        }
    }
    if (!attachFiles(*request, files)) return nullptr;
    return request;
}

std::shared_ptr<Request> ConnectUtil::request(std::int32_t mode, const NetworkEntrance& entrance,
                                              ReturnBlock returnBlock, platform::http::Client& client) {
    std::shared_ptr<Request> request;
    // Mode 1 takes the JSON builder; 0, 2 or any other number takes the form builder.
    if (const auto& url = entrance.urlStringFromEntrance()) {
        request = mode == kJsonMode
                      ? fetcherWithURLStringDataParams(*url, entrance.postDataFromEntrance(), entrance.fileArrFromEntrance())
                      : fetcherWithURLStringDicParams(*url, entrance.bodyDicFromEntrance(), entrance.fileArrFromEntrance());
    } else {
        platform::logLine("command post: the envelope has no URL");
    }
    if (!request) {
        // Posted instead of called directly, so the block cannot run before request() has returned
        // to its caller.
        platform::RunLoop::main().post([returnBlock = std::move(returnBlock)] {
            if (returnBlock) returnBlock(std::nullopt, false);
        });
        return nullptr;
    }
    // The client drops both handlers once one has run, and a failed exchange has ended already.
    request->setCompletion([returnBlock](const platform::http::Response& response) {
        // The status is not looked at: a 404 with a body arrives as (body, true), so callers must
        // judge the content themselves.
        if (returnBlock) returnBlock(response.body, true);
    });
    request->setFailure([returnBlock](const platform::http::Failure&) {
        if (returnBlock) returnBlock(std::nullopt, false);
    });
    // Both handlers are set before the start, so either outcome finds its handler in place.
    request->start(client);
    return request;
}

}  // namespace muyou
