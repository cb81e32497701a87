#pragma once
// The names and keys of the events that chat cells and bubbles raise up the responder chain
// (ui/base/ResponderRouter.h) for the chat screen to act on.

namespace muyou {

inline constexpr const char* kRouterEventChatHeadImageTapEventName = "kRouterEventChatHeadImageTapEventName";
inline constexpr const char* kResendButtonTapEventName = "kResendButtonTapEventName";
inline constexpr const char* kRouterEventTextURLTapEventName = "kRouterEventTextURLTapEventName";
inline constexpr const char* kRouterEventImageBubbleTapEventName = "kRouterEventImageBubbleTapEventName";
inline constexpr const char* kRouterEventChatCellVideoTapEventName = "kRouterEventChatCellVideoTapEventName";
inline constexpr const char* kRouterEventAudioBubbleTapEventName = "kRouterEventAudioBubbleTapEventName";
inline constexpr const char* kRouterEventLocationBubbleTapEventName = "kRouterEventLocationBubbleTapEventName";
inline constexpr const char* kRouterEventChatCellBubbleTapEventName = "kRouterEventChatCellBubbleTapEventName";

// userInfo keys: the MessageModel (std::shared_ptr<MessageModel>), the link (std::string), the
// cell to resend (std::shared_ptr<EMChatViewCell>).
inline constexpr const char* kMessageKey = "message";
inline constexpr const char* kUrlKey = "url";
inline constexpr const char* kShouldResendCell = "kShouldResendCell";

}  // namespace muyou
