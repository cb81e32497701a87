#pragma once
// The link to the stand-in's IM service over HTTP on the loopback (a protocol of our own; the
// service's side is standin/StandinIM.h). Every exchange is a POST of a JSON object to
// BASE + name, answered with a JSON object; a session token from the login goes with each:
//   login   {"username", "password", "deviceToken", "device"}
//           -> {"session", "after": n, "events": [events as a poll has them, oldest first, at most 200]}
//           "device" (left out when the client has none) is the client's device id: the app's
//           installation where it runs. "after" is the seq of the last event included (the account's confirmed
//           cursor when none). The login confirms nothing; its message events are the login's
//           offline messages, its receipt events are heard as receipts.
//   events  {"session", "after": n} -> {"events": [{"seq", "kind": "message", "message": wire} |
//           {"seq", "kind": "receipt", "chatId", "from"} | {"seq", "kind": "kicked"}]}
//           a long poll: answered as soon as there are events after n, or empty after a while.
//           "kicked": a login on another device replaced the session; one that a later login of
//           the same device replaced is answered 401.
//           The seq is the account's, strictly increasing and kept across the service's
//           restarts; a poll with "after": n confirms every event up to n, which the service
//           then deletes. The link's cursor is the largest seq it has seen (the login's "after"
//           included) and goes on to the next link of the account within a run.
//   send    {"session", "message": wire} -> {"timestamp": ms}: the service stamps the message with
//           its own time, stores it, then answers with that time (the sender keeps it).
//   receipt {"session", "chatId", "to"} -> {}: once stored for "to"; only then is the receipt sent.
//   logoff  {"session", "unbind"}        token {"session", "deviceToken"}
//   block   {"session", "imId", "bothWays"}   unblock {"session", "imId"}   (the caller waits)
//   upload  raw bytes, "?session=" in the URL -> {"remotePath"}; asks for the go-ahead first
//           ("Expect: 100-continue"), so a file the service refuses from the head is not sent
//   file    {"session", "remotePath"} -> the bytes
// A refusal is answered with a status of 4xx and {"code": n, "description"}: 401 ("not logged
// in") is a session the service does not know, so the client logs in again; 413 is a file larger
// than the service takes (TooLarge: its message fails at once); 400 is a malformed
// request, a failure of that one exchange (a send fails with it); 1014 is refused content. A 503
// may carry "Retry-After" (whole seconds; anything else is ignored, and more than the longest
// wait between tries is cut to it): the next try of that exchange, a poll or the login after a
// failed login, send or upload, waits at least that long.
// Delivery is at least once: an unconfirmed event can come again, and the client keeps each
// message (by sender and id) once.
//
// The link keeps one events poll open while logged in and polls again at once after each good
// answer. Every field of a reply is checked for its type, and each event is read on its own: one
// that cannot be read is skipped (logged) and confirmed with the rest. An answer that cannot be
// read, or a refusal, is polled again after a wait that doubles in a row (IMBackoff, on the main
// loop's clock); so is a message the client could not store (its store failed): the cursor stays
// before it, so it is not confirmed and comes again; "not logged in", or no answer three times in a row, ends the session
// (IMLinkEvents::linkLost).

#include <memory>
#include <string>

#include "platform/kits/IMServiceLink.h"

namespace platform::kits {

std::shared_ptr<IMServiceLink> makeRemoteLink(std::string baseUrl, std::shared_ptr<IMLinkEvents> events);

}  // namespace platform::kits
