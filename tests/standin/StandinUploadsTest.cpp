// The stand-in's uploads over HTTP: every upload path keeps a picture as a file of the data
// folder that a new service over the same folder still serves; only pictures that decode whole
// are kept, and a picture whose header declares too many pixels is refused before it is decoded.

#include <httplib.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/core/Settings.h"
#include "platform/media/Image.h"
#include "platform/testing/Fixture.h"
#include "platform/testing/TestImages.h"
#include "standin/StandinService.h"

namespace muyou::standin {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

constexpr const char* kUploaderPhone = "13800000001";
constexpr const char* kNotAPicture = "图片格式不正确或已损坏";
constexpr const char* kTooLarge = "图片尺寸过大";

// The upload paths of the app, each with the part its picture travels in.
struct UploadPath {
    const char* path;
    const char* part;
};
constexpr UploadPath kUploadPaths[] = {
    {.path = "letoneself/updateLetphoto", .part = "photos"},
    {.path = "photo/updateWasPhoto", .part = "photos"},
    {.path = "user/updatePersonHeardPhoto", .part = "photo"},
    {.path = "user/updatePersonalimage", .part = "photos"},
    {.path = "realname/uploadRealname", .part = "photos"},
};

std::string photoJpeg(platform::Size size = {64, 48}) {
    const auto jpeg = platform::test::threeBands(size)->jpegData(0.8);
    return {jpeg.begin(), jpeg.end()};
}

// A small real JPEG whose frame header claims `width` x `height`.
std::string jpegClaiming(std::uint16_t width, std::uint16_t height) {
    auto bytes = photoJpeg({16, 16});
    const auto frame = bytes.find("\xFF\xC0");
    EXPECT_NE(frame, std::string::npos);
    bytes[frame + 5] = char(height >> 8), bytes[frame + 6] = char(height & 0xFF);
    bytes[frame + 7] = char(width >> 8), bytes[frame + 8] = char(width & 0xFF);
    return bytes;
}

// Bytes that are no picture, from a fixed seed.
std::string noise(std::size_t size) {
    std::string bytes(size, '\0');
    std::uint32_t x = 2463534242u;
    for (auto& byte : bytes) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        byte = char(x & 0xFF);
    }
    return bytes;
}

class StandinUploads : public platform::test::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        dataDir = home() / "standin-data";
        startService();
    }
    void TearDown() override {
        stopService();
        Fixture::TearDown();
    }
    void startService() {
        StandinOptions options;
        options.smsCode = "246810";
        options.clock = [] { return platform::WallTime(std::chrono::seconds(1'800'000'000)); };
        options.dataDir = dataDir;
        service = std::make_unique<StandinService>(options);
        service->start();
        client = std::make_unique<httplib::Client>("127.0.0.1", service->port());
    }
    void stopService() {
        client.reset();
        service.reset();
    }
    std::string signIn(const std::string& phone) {
        client->Post("/muyou/user/getphonecode", httplib::Params{{"phone", phone}});
        client->Post("/muyou/user/findPwd", httplib::Params{{"phone", phone}, {"phoneCode", "246810"}, {"pwd", "pict123"}});
        const auto reply = client->Post("/muyou/user/login", httplib::Params{{"phone", phone}, {"pwd", "pict123"}});
        return reply ? json::parse(reply->body)["data"].value("token", "") : "";
    }
    json upload(const UploadPath& to, const std::string& token, const std::string& bytes) {
        httplib::MultipartFormDataItems items{{"token", token, "", ""}, {to.part, bytes, "0.png", "image/jpeg"}};
        const auto reply = client->Post(std::string("/muyou/") + to.path, items);
        return reply ? json::parse(reply->body, nullptr, false) : json();
    }
    // The URL an accepted upload answers (the diary answers a list of one).
    static std::string urlOf(const json& reply) {
        const auto& data = reply["data"];
        if (data.is_array() && data.size() == 1) return data[0];
        return data.is_string() ? data.get<std::string>() : std::string();
    }
    // The response to a GET of a URL of the service, with the owner's session where given.
    httplib::Result fetch(const std::string& url, const std::string& token = "") {
        const auto path = url.substr(url.find("/standin/"));
        return token.empty() ? client->Get(path) : client->Get(path, httplib::Headers{{"token", token}});
    }

    fs::path dataDir;
    std::unique_ptr<StandinService> service;
    std::unique_ptr<httplib::Client> client;
};

TEST_F(StandinUploads, everyUploadIsAFileOfTheDataFolderThatANewServiceStillServes) {
    const auto token = signIn(kUploaderPhone);
    ASSERT_FALSE(token.empty());
    std::vector<std::pair<std::string, std::string>> kept;  // URL, bytes
    for (const auto& to : kUploadPaths) {
        SCOPED_TRACE(to.path);
        const auto bytes = kept.size() % 2 == 0 ? photoJpeg() : platform::test::pngOf(platform::Color::rgb(9, 8, 7));
        const auto reply = upload(to, token, bytes);
        ASSERT_EQ(reply["errorCode"], 0) << reply.dump();
        kept.emplace_back(urlOf(reply), bytes);
    }

    const auto folder = dataDir / "uploads";
    ASSERT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        SCOPED_TRACE(entry.path().string());
        ++files;
        EXPECT_TRUE(entry.is_regular_file());
        EXPECT_EQ(entry.status().permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    }
    EXPECT_EQ(files, kept.size()) << "one file each, no temp file left";

    stopService();
    startService();
    for (const auto& [url, bytes] : kept) {
        SCOPED_TRACE(url);
        const auto served = fetch(url, token);  // the session outlives the restart too
        ASSERT_TRUE(served);
        EXPECT_EQ(served->status, 200);
        EXPECT_EQ(served->body, bytes);
    }
}

// A crash during an upload can leave the temp file its picture was being written to. The next
// start removes such left-overs of the uploads folder, and nothing else: not a file of another
// name, a folder or a link named like one (nor what the link points to), a temp file outside the
// folder, or the files of an uploads folder that is itself a link.
TEST_F(StandinUploads, aCrashDuringAnUploadLeavesNoTempFilePastTheNextStart) {
    const auto token = signIn(kUploaderPhone);
    const auto kept = upload(kUploadPaths[0], token, photoJpeg());
    ASSERT_EQ(kept["errorCode"], 0) << kept.dump();
    stopService();

    const auto folder = dataDir / "uploads";
    const std::string name = "offer-1-0123456789abcdef0123456789abcdef.jpg";
    const auto write = [](const fs::path& file) { std::ofstream(file) << "half a picture"; };
    const std::vector<fs::path> leftOvers = {folder / ("." + name + ".a1B2c3"),
                                             folder / ".diary-1-ffffffffffffffffffffffffffffffff.png.ZZZZZZ"};
    for (const auto& file : leftOvers) write(file);
    const auto outside = home() / "outside.txt";
    write(outside);
    const std::vector<fs::path> others = {
        folder / "notes.txt",
        folder / ("." + name),                     // no temp suffix
        folder / ("." + name + ".abc"),            // a suffix of another length
        folder / ".standin.db.a1B2c3",             // not an upload's name
        folder / ("." + name + ".dir123"),         // a folder
        folder / ("." + name + ".link12"),         // a link to a file outside
        dataDir / ("." + name + ".a1B2c3"),        // outside the uploads folder
        outside,
    };
    for (const auto& file : others) {
        if (file.extension() == ".dir123") {
            fs::create_directory(file);
        } else if (file.extension() == ".link12") {
            fs::create_symlink(outside, file);
        } else if (file != outside) {
            write(file);
        }
    }

    startService();
    for (const auto& file : leftOvers) EXPECT_FALSE(fs::exists(fs::symlink_status(file))) << file;
    for (const auto& file : others) EXPECT_TRUE(fs::exists(fs::symlink_status(file))) << file;
    const auto served = fetch(urlOf(kept));
    ASSERT_TRUE(served);
    EXPECT_EQ(served->status, 200) << "the kept upload stays";

    // An uploads folder that is a link is not cleaned through it.
    stopService();
    const auto elsewhere = home() / "elsewhere";
    fs::rename(folder, elsewhere);
    fs::create_directory_symlink(elsewhere, folder);
    const auto throughLink = elsewhere / ("." + name + ".q9W8e7");
    write(throughLink);
    startService();
    EXPECT_TRUE(fs::exists(throughLink));
}

TEST_F(StandinUploads, withoutADataFolderUploadsAreFilesOfTheServicesTemporaryFolder) {
    stopService();
    StandinOptions options;
    options.smsCode = "246810";
    service = std::make_unique<StandinService>(options);
    service->start();
    client = std::make_unique<httplib::Client>("127.0.0.1", service->port());
    const auto reply = upload(kUploadPaths[0], signIn(kUploaderPhone), photoJpeg());
    ASSERT_EQ(reply["errorCode"], 0) << reply.dump();
    const auto url = urlOf(reply);
    const auto file = service->stateFile().parent_path() / "uploads" / url.substr(url.rfind('/') + 1);
    EXPECT_TRUE(fs::is_regular_file(file)) << file;
    const auto temporary = service->stateFile().parent_path();
    stopService();
    EXPECT_FALSE(fs::exists(temporary)) << "removed with the service";
}

TEST_F(StandinUploads, onlyPicturesThatDecodeWholeAreKept) {
    const auto token = signIn(kUploaderPhone);
    const auto jpeg = photoJpeg();
    const auto png = platform::test::pngOf(platform::Color::rgb(1, 2, 3), {40, 30});
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"noise after a JPEG's signature", std::string("\xFF\xD8\xFF\xE0", 4) + noise(4000)},
        {"noise after a PNG's signature", std::string("\x89PNG\r\n\x1A\n", 8) + noise(4000)},
        {"a JPEG's header and noise for its data", jpeg.substr(0, jpeg.find("\xFF\xDA")) + noise(4000)},
        {"a JPEG cut short", jpeg.substr(0, jpeg.size() / 2)},
        {"a PNG cut short", png.substr(0, png.size() - 20)},
        {"a PNG's header and noise for its data", png.substr(0, 33) + noise(4000)},
    };
    for (const auto& c : cases) {
        for (const auto& to : kUploadPaths) {
            SCOPED_TRACE(std::string(c.what) + " to " + to.path);
            const auto reply = upload(to, token, c.bytes);
            EXPECT_NE(reply["errorCode"], 0);
            EXPECT_EQ(reply["errormsg"], kNotAPicture);
        }
    }
    EXPECT_TRUE(fs::is_empty(dataDir / "uploads")) << "nothing was kept";
}

TEST_F(StandinUploads, aPictureDeclaringMorePixelsThanTheLimitIsRefusedBeforeItIsDecoded) {
    const auto token = signIn(kUploaderPhone);
    const auto huge = jpegClaiming(65500, 65500);
    ASSERT_LT(huge.size(), 2000u);
    for (const auto& to : kUploadPaths) {
        SCOPED_TRACE(to.path);
        const auto started = std::chrono::steady_clock::now();
        const auto reply = upload(to, token, huge);
        EXPECT_NE(reply["errorCode"], 0);
        EXPECT_EQ(reply["errormsg"], kTooLarge);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << "not decoded";
    }

    // The limit is a setting: at 100 pixels a 10 x 10 picture is kept and 11 x 10 refused.
    platform::Settings::set("StandinMaxPixels", "100");
    struct Case {
        platform::Size size;
        const char* refusal;  // none: kept
    };
    for (const auto& c : {Case{{10, 10}, nullptr}, Case{{11, 10}, kTooLarge}}) {
        for (const auto& bytes : {photoJpeg(c.size), platform::test::pngOf(platform::Color::rgb(5, 5, 5), c.size)}) {
            SCOPED_TRACE(testing::Message() << c.size.width << " x " << c.size.height << ", " << bytes.size() << " bytes");
            const auto reply = upload(kUploadPaths[0], token, bytes);
            if (c.refusal) {
                EXPECT_EQ(reply["errormsg"], c.refusal);
            } else {
                EXPECT_EQ(reply["errorCode"], 0) << reply.dump();
            }
        }
    }
    platform::Settings::set("StandinMaxPixels", std::nullopt);
}

TEST_F(StandinUploads, aDiaryUploadWithOnePartThatIsNoPictureKeepsNone) {
    const auto token = signIn(kUploaderPhone);
    httplib::MultipartFormDataItems items{{"token", token, "", ""},
                                          {"photos", photoJpeg(), "0.png", "image/jpeg"},
                                          {"photos", "\xFF\xD8" + noise(100), "1.png", "image/jpeg"}};
    const auto reply = client->Post("/muyou/photo/updateWasPhoto", items);
    ASSERT_TRUE(reply);
    EXPECT_EQ(json::parse(reply->body)["errormsg"], kNotAPicture);
    EXPECT_TRUE(fs::is_empty(dataDir / "uploads"));
}

}  // namespace
}  // namespace muyou::standin
