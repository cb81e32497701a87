#include <sys/stat.h>

#include <fstream>

#include <gtest/gtest.h>

#include "platform/core/Keychain.h"
#include "platform/core/Log.h"
#include "platform/core/Sandbox.h"
#include "platform/core/UserDefaults.h"
#include "platform/testing/Fixture.h"

using namespace platform;

namespace {

class KeychainTest : public test::Fixture {
protected:
    std::filesystem::path folder() const { return home() / "Library/Keychain"; }
    std::filesystem::path secrets() const { return folder() / "secrets"; }

    static unsigned mode(const std::filesystem::path& path) {
        struct stat info {};
        ::stat(path.c_str(), &info);
        return info.st_mode & 0777;
    }
};

TEST_F(KeychainTest, secretsRoundTripByteForByte) {
    const std::string password("pass\0word 密码", 15);
    EXPECT_FALSE(Keychain::get("kSavingKeyP"));
    ASSERT_TRUE(Keychain::set("kSavingKeyP", password));
    ASSERT_TRUE(Keychain::set("token", "t1"));
    EXPECT_EQ(Keychain::get("kSavingKeyP"), password);

    const auto before = readWholeFile(secrets());
    ASSERT_TRUE(Keychain::set("token", "t1"));
    EXPECT_NE(readWholeFile(secrets()), before) << "every write takes a fresh nonce";

    ASSERT_TRUE(Keychain::set("token", "t2"));
    ASSERT_TRUE(Keychain::remove("kSavingKeyP"));
    ASSERT_TRUE(Keychain::remove("neverSet"));
    EXPECT_FALSE(Keychain::get("kSavingKeyP"));
    EXPECT_EQ(Keychain::get("token"), "t2");
}

TEST_F(KeychainTest, nothingIsStoredInTheClearAndTheKeyIsPrivate) {
    const std::string secret = "s3cr3t-Password-Value";
    ASSERT_TRUE(Keychain::set("kSavingKeyP", secret));

    for (const auto& entry : std::filesystem::recursive_directory_iterator(home())) {
        if (!entry.is_regular_file()) continue;
        const auto bytes = readWholeFile(entry.path());
        EXPECT_EQ(bytes->find(secret), std::string::npos) << entry.path();
        EXPECT_EQ(bytes->find("kSavingKeyP"), std::string::npos) << entry.path();
    }
    EXPECT_EQ(mode(folder() / "key"), 0600u);
    EXPECT_EQ(mode(secrets()), 0600u);
    EXPECT_EQ(mode(folder()), 0700u);
}

TEST_F(KeychainTest, aTamperedFileReadsAsEmptyAndIsReportedWithoutItsContent) {
    ASSERT_TRUE(Keychain::set("kSavingKeyP", "hunter2"));
    const std::string sealed = *readWholeFile(secrets());
    // One byte changed in the nonce, the ciphertext and the tag; then a cut-off file.
    std::vector<std::string> tampered;
    for (std::size_t at : {std::size_t(0), std::size_t(13), sealed.size() - 1}) {
        tampered.push_back(sealed);
        tampered.back()[at] ^= 0x01;
    }
    tampered.push_back(sealed.substr(0, 20));

    for (const auto& bytes : tampered) {
        replaceFileAtomically(secrets(), bytes, false);
        Keychain::forgetCache();  // read by a new process
        LogCapture log;
        EXPECT_FALSE(Keychain::get("kSavingKeyP"));
        EXPECT_TRUE(log.contains("cannot be authenticated"));
        EXPECT_FALSE(log.contains("hunter2"));
    }

    ASSERT_TRUE(Keychain::set("token", "fresh"));
    EXPECT_EQ(Keychain::get("token"), "fresh");
}

// After the first read the secrets come from memory: the file is read again only by a new
// process, which finds what the first one wrote.
TEST_F(KeychainTest, theStoreIsReadOnceAndWrittenThrough) {
    ASSERT_TRUE(Keychain::set("kSavingKeyP", "hunter2"));
    ASSERT_TRUE(Keychain::set("token", "t1"));
    ASSERT_TRUE(Keychain::remove("token"));

    Keychain::forgetCache();
    EXPECT_EQ(Keychain::get("kSavingKeyP"), "hunter2");
    EXPECT_FALSE(Keychain::get("token"));

    const std::string sealed = *readWholeFile(secrets());
    std::string damaged = sealed;
    damaged[20] ^= 0x01;
    replaceFileAtomically(secrets(), damaged, false);
    EXPECT_EQ(Keychain::get("kSavingKeyP"), "hunter2") << "read from memory, not from the file";

    Keychain::forgetCache();
    LogCapture log;
    EXPECT_FALSE(Keychain::get("kSavingKeyP"));
    EXPECT_TRUE(log.contains("cannot be authenticated"));
}

// A change the file could not take is not kept in memory either.
TEST_F(KeychainTest, aFailedWriteLeavesTheStoreAsTheFileHasIt) {
    ASSERT_TRUE(Keychain::set("token", "t1"));
    const std::string sealed = *readWholeFile(secrets());
    // A folder where the file should be: the new file cannot be renamed into place.
    std::filesystem::remove(secrets());
    std::filesystem::create_directories(secrets() / "in the way");
    {
        LogCapture log;
        EXPECT_FALSE(Keychain::set("token", "t2"));
        EXPECT_FALSE(Keychain::remove("token"));
        EXPECT_TRUE(log.contains("cannot write"));
    }
    EXPECT_EQ(Keychain::get("token"), "t1");

    std::filesystem::remove_all(secrets());
    replaceFileAtomically(secrets(), sealed, false);
    Keychain::forgetCache();
    EXPECT_EQ(Keychain::get("token"), "t1");
}

TEST_F(KeychainTest, followsANewHome) {
    ASSERT_TRUE(Keychain::set("token", "first"));
    Sandbox::setHome(home() / "second");
    EXPECT_FALSE(Keychain::get("token"));
    Sandbox::setHome(home());
    EXPECT_EQ(Keychain::get("token"), "first");
}

}  // namespace
