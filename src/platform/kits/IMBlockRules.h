#pragma once
// The rules of an IM service's block list, one piece for both services that keep one (the
// in-process IMService and the stand-in's IM service): how an account may block another, and
// which messages a block refuses.
//
// An account that blocks another one way refuses the other's messages; blocked both ways, the
// two cannot write to each other in either direction. A refused message fails on the sender's
// side with IMErrorCode::Blocked.

#include <optional>
#include <string>

#include "platform/kits/IMKit.h"

namespace platform::kits {

enum class IMBlockWay {
    None = 0,
    Incoming = 1,   // the blocked account's messages are refused
    BothWays = 2,   // and messages to it as well
};

// Whether a message from one account to another is refused: the receiver blocks the sender in
// any way, or the sender blocks the receiver both ways.
inline bool imBlockRefuses(IMBlockWay receiverBlocksSender, IMBlockWay senderBlocksReceiver) {
    return receiverBlocksSender != IMBlockWay::None || senderBlocksReceiver == IMBlockWay::BothWays;
}

// What blocking `imId` for `owner` needs first: an id that is neither empty nor the owner's own,
// and a block that is not in place already (a one-way block may still grow to both ways). None
// when the block may be made; whether the account exists is the service's own check.
inline std::optional<IMError> imBlockRefusal(const std::string& owner, const std::string& imId, IMBlockWay existing,
                                             bool bothWays) {
    if (imId.empty()) return IMError{IMErrorCode::InvalidUsername, "No IM id to block"};
    if (imId == owner) return IMError{IMErrorCode::InvalidUsername, "An account cannot block itself"};
    const IMBlockWay wanted = bothWays ? IMBlockWay::BothWays : IMBlockWay::Incoming;
    if (existing >= wanted) return IMError{IMErrorCode::AlreadyBlocked, "Blocked already"};
    return std::nullopt;
}

}  // namespace platform::kits
