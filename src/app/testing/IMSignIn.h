#pragma once
// The app's user signed in to the instant messaging the tests run in process: accounts for the
// user and the peers on the shared IM service, the shared IM client logged in as the user, and
// the session's IM id ("personChatId") set to it, as a sign-in to the app leaves them.

#include <string>
#include <vector>

namespace muyou::test {

// Registers `ownId` and each of `peers` on the shared IM service and logs the shared IM client
// in as `ownId`, running the main loop until the login answers. False when it did not answer or
// answered with an error.
bool signInToIM(const std::string& ownId, const std::vector<std::string>& peers);

}  // namespace muyou::test
