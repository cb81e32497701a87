#pragma once
// The like rule of posts, shared by the diary list and the moments feed: which request a tap on
// a post's like button sends, how a success changes the record, and how the button's row then
// shows the step.
//
// A post whose "isPraise" is 0, or that came without one, is not liked: a tap likes it
// ("photo/readCount"); any other value is liked and a tap unlikes it ("photo/readCountdel").
// Both send "id" (the post's id; the session token goes with every request). Only a success
// changes anything: a like sets isPraise 1 and adds one to the like count ("readCount"), an
// unlike sets isPraise 0 and takes one away. While a post's request runs, further taps on its
// button are ignored, so a quick second tap does not count twice.

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "net/CommonRequestService.h"

namespace muyou {

enum class PostLike { Like, Unlike };

// The request a tap sends for a post with this isPraise (0 when the reply had none).
PostLike postLikeFor(int isPraise);
std::string_view postLikePath(PostLike like);
// What the like count moves by: 1 for a like, -1 for an unlike.
int postLikeStep(PostLike like);
// The record after a successful request.
void applyPostLike(PostLike like, int& isPraise, std::int64_t& readCount);

// What a refused like or unlike shows: "请重新登录" for an expired session ("token错误"), else
// "点赞失败" for a like and "取消点赞失败" for an unlike.
std::string postLikeFailureText(PostLike like, const StatusManager& status);

// The like button's image for a record: "zan-dianji" when isPraise is 1, else "zan-weidianji".
std::string_view likeImageForPraise(int isPraise);
// The row's block step: the count text after a step (the number shown, plus the step) and the
// button's image ("zan-weidianji" after -1, else "zan-dianji").
std::string likeCountTextAfterStep(std::string_view shownCount, int step);
std::string_view likeImageAfterStep(int step);

// The like requests of one list: at most one running per post.
class PostLikeRequests {
public:
    using Done = std::function<void(PostLike like, const StatusManager& status)>;

    // Sends the like or unlike of post `id` and calls `done` on the main loop with the outcome;
    // false, and nothing sent, while a request for that post runs.
    bool send(const std::string& id, int isPraise, Done done);
    bool running(const std::string& id) const { return running_->contains(id); }

private:
    // Shared with the handlers, which may outlive the list.
    std::shared_ptr<std::set<std::string>> running_ = std::make_shared<std::set<std::string>>();
};

}  // namespace muyou
