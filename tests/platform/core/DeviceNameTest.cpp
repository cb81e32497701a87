#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/core/DeviceName.h"
#include "platform/testing/Fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kInstallation = "3f9a0c1e5b7d42a8c6e0f1b2d3a4c5e6";
constexpr const char* kMachine = "0123456789abcdef0123456789abcdef";

class DeviceName : public platform::test::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        folder = home() / "muyou";
        fs::create_directories(folder);
        fs::create_directories(home() / "elsewhere");
        fs::create_directory_symlink(folder, home() / "link");
    }
    fs::path folder;
};

TEST_F(DeviceName, theSameFolderOnTheSameMachineIsOneDeviceHoweverTheFolderIsWritten) {
    const auto name = platform::deviceName(kInstallation, kMachine, folder);
    EXPECT_EQ(name.size(), 40u);
    EXPECT_EQ(name.find_first_not_of("0123456789abcdef"), std::string::npos) << name;
    const fs::path spellings[] = {
        folder / "",
        folder / ".",
        home() / "elsewhere" / ".." / "muyou",
        home() / "link",
        fs::relative(folder, fs::current_path()),
    };
    for (const auto& spelling : spellings) {
        SCOPED_TRACE(spelling);
        EXPECT_EQ(platform::deviceName(kInstallation, kMachine, spelling), name);
    }
}

TEST_F(DeviceName, aCopyInAnotherFolderOrOnAnotherMachineIsAnotherDevice) {
    struct Case {
        const char* what;
        std::string installation, machine;
        fs::path where;
    };
    const auto name = platform::deviceName(kInstallation, kMachine, folder);
    const Case cases[] = {
        {"another folder", kInstallation, kMachine, home() / "elsewhere"},
        {"another machine", kInstallation, "fedcba9876543210fedcba9876543210", folder},
        {"a machine without an id", kInstallation, "", folder},
        {"another installation", "a second installation", kMachine, folder},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NE(platform::deviceName(c.installation, c.machine, c.where), name);
    }
    // Without a machine id the folder alone still tells copies apart.
    EXPECT_NE(platform::deviceName(kInstallation, "", folder), platform::deviceName(kInstallation, "", home() / "elsewhere"));
}

TEST_F(DeviceName, theMachinesIdIsNotInTheName) {
    const auto id = platform::machineId();
    EXPECT_EQ(id.find_first_of(" \t\r\n"), std::string::npos) << "one line, without blanks";
    if (id.empty()) GTEST_SKIP() << "this machine has no id to read";
    EXPECT_EQ(platform::deviceName(kInstallation, id, folder).find(id), std::string::npos);
    EXPECT_EQ(platform::deviceName(kInstallation, id, folder), platform::deviceName(kInstallation, platform::machineId(), folder))
        << "read the same each time";
}

}  // namespace
