/*
 * Turns a post's praise flag into a like or an unlike, sends it, and supplies the matching flag,
 * count, image and failure text. Sending leaves the post unchanged; the caller applies the result
 * once the status reports success.
 */
#include "diary/PostLikeRule.h"

#include <fmt/format.h>

#include "net/KeyValue.h"

namespace muyou {

PostLike postLikeFor(int isPraise) { return isPraise == 0 ? PostLike::Like : PostLike::Unlike; }

std::string_view postLikePath(PostLike like) {
    return like == PostLike::Like ? "photo/readCount" : "photo/readCountdel";
}

int postLikeStep(PostLike like) { return like == PostLike::Like ? 1 : -1; }

void applyPostLike(PostLike like, int& isPraise, std::int64_t& readCount) {
    isPraise = like == PostLike::Like ? 1 : 0;
    readCount += postLikeStep(like);
}

std::string postLikeFailureText(PostLike like, const StatusManager& status) {
    if (status.errDesc == "token错误") return refusalText(status);
    return like == PostLike::Like ? "点赞失败" : "取消点赞失败";
}

std::string_view likeImageForPraise(int isPraise) { return isPraise == 1 ? "zan-dianji" : "zan-weidianji"; }

std::string likeCountTextAfterStep(std::string_view shownCount, int step) {
    // Text that gives no integer counts as 0; "12" with step -1 becomes "11".
    const auto shown = kv::integerValue(platform::Json(std::string(shownCount))).value_or(0);
    return fmt::format("{}", shown + step);
}

std::string_view likeImageAfterStep(int step) { return step == -1 ? "zan-weidianji" : "zan-dianji"; }

bool PostLikeRequests::send(const std::string& id, int isPraise, Done done) {
    // An id already in the set returns false and `done` is never called. The reply handler shares
    // the set, so it stays valid after this object is gone.
    if (!running_->insert(id).second) return false;
    const PostLike like = postLikeFor(isPraise);
    CommonRequestService::create()->getCommonNetworkData(
        platform::Json{{"id", id}}, std::string(postLikePath(like)),
        [running = running_, id, like, done = std::move(done)](const std::optional<Json>&, const StatusManager& status) {
            running->erase(id);
            if (done) done(like, status);
        });
    return true;
}

}  // namespace muyou
