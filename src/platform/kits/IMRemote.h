#pragma once
// The link to the stand-in's IM service over HTTP on the loopback (a protocol of our own; the
// service's side is standin/StandinIM.h). Every exchange is a POST of a JSON object to
// BASE + name, answered with a JSON object; a session id from the login goes with each:
//   login   {"username", "password", "deviceToken"} -> {"session", "offline": [wire...]}
//   logoff  {"session", "unbind"}        token {"session", "deviceToken"}
//   send    {"session", "message": wire} -> {"timestamp"}
//   receipt {"session", "chatId", "to"}
//   block   {"session", "imId", "bothWays"}   unblock {"session", "imId"}   (the caller waits)
//   upload  raw bytes, "?session=" in the URL -> {"remotePath"}
//   file    {"session", "remotePath"} -> the bytes
//   events  {"session", "after": n} -> {"events": [{"seq", "kind": "message"|"receipt"|"kicked", ...}]}
//           a long poll: answered as soon as there are events after n, or empty after a while.
// A refusal is answered with a status of 4xx and {"code": n, "description"}; 1014 is refused
// content. The client keeps one events poll open while logged in and polls again at once after
// each answer; a failed poll is tried again after a short real-time pause.

#include <memory>
#include <string>

#include "platform/kits/IMServiceLink.h"

namespace platform::kits {

std::shared_ptr<IMServiceLink> makeRemoteLink(std::string baseUrl, std::shared_ptr<IMLinkEvents> events);

}  // namespace platform::kits
