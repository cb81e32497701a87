// The phone number stays in the defaults; the password lives only in the keychain.

#include <gtest/gtest.h>

#include "account/StoredCredentials.h"
#include "platform/core/Keychain.h"
#include "platform/core/UserDefaults.h"
#include "platform/testing/Fixture.h"

namespace muyou {
namespace {

// Checks where StoredCredentials puts its two values and when it offers them as a pair, on the
// platform fixture alone, without launching the app.
class StoredCredentialsTest : public platform::test::Fixture {};

TEST_F(StoredCredentialsTest, thePasswordNeverReachesTheDefaultsFile) {
    StoredCredentials::setPhone("13800000000");
    ASSERT_TRUE(StoredCredentials::setPassword("pass-word-1"));
    ASSERT_TRUE(platform::UserDefaults::standard().synchronize());

    const auto file = platform::readWholeFile(platform::UserDefaults::standardFile());
    ASSERT_TRUE(file.has_value());
    // Finding the phone number shows that the file really holds what was just saved, which gives
    // the missing password on the next line its meaning.
    EXPECT_NE(file->find("13800000000"), std::string::npos);
    EXPECT_EQ(file->find("pass-word-1"), std::string::npos);
    EXPECT_FALSE(platform::UserDefaults::standard().objectForKey("kSavingKeyP").has_value());

    // A new process reads both back.
    platform::Keychain::forgetCache();
    // With the cache dropped, the password has to come from the keychain's own storage.
    EXPECT_EQ(StoredCredentials::password(), "pass-word-1");
    EXPECT_EQ(platform::Keychain::get("kSavingKeyP"), "pass-word-1");
    EXPECT_EQ(StoredCredentials::phone(), "13800000000");
}

TEST_F(StoredCredentialsTest, bothAreNeededForAnAutomaticSignInAndSignOutKeepsThePhone) {
    // The pair is tried with neither value, with the phone alone and with both; only the last
    // gives a result.
    EXPECT_FALSE(StoredCredentials::both().has_value());
    StoredCredentials::setPhone("13800000000");
    EXPECT_FALSE(StoredCredentials::both().has_value());
    StoredCredentials::setPassword("123456");
    ASSERT_TRUE(StoredCredentials::both().has_value());
    EXPECT_EQ(StoredCredentials::both()->phone, "13800000000");
    EXPECT_EQ(StoredCredentials::both()->password, "123456");

    // Removing the password is enough to end automatic sign-in, while the phone number remains
    // available.
    StoredCredentials::removePassword();
    EXPECT_FALSE(StoredCredentials::password().has_value());
    EXPECT_EQ(StoredCredentials::phone(), "13800000000");
    EXPECT_FALSE(StoredCredentials::both().has_value());
}

}  // namespace
}  // namespace muyou
