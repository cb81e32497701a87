// The seeded people's photos and the thumbnail forms the stand-in makes of them.

#include <arpa/inet.h>
#include <cairo.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/core/Settings.h"
#include "platform/media/Codecs.h"
#include "platform/testing/Fixture.h"
#include "standin/StandinService.h"
#include "standin/StandinThumbnails.h"

namespace muyou::standin {
namespace {

std::string photoBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::span<const std::uint8_t> bytesOfPhoto(const std::string& data) {
    return {reinterpret_cast<const std::uint8_t*>(data.data()), data.size()};
}

// The JPEG's stored size, or 0 x 0 when it is none.
std::pair<int, int> jpegSize(const std::string& data) {
    const auto header = platform::codecs::readJpegHeader(bytesOfPhoto(data));
    return header ? std::pair{header->width, header->height} : std::pair{0, 0};
}

// A JPEG of `width` x `height` in three vertical bands: red, green, blue from the left.
std::string bandedJpeg(int width, int height) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(surface);
    const double colours[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int band = 0; band < 3; ++band) {
        cairo_rectangle(cr, band * width / 3.0, 0, width / 3.0, height);
        cairo_set_source_rgb(cr, colours[band][0], colours[band][1], colours[band][2]);
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    const auto jpeg = platform::codecs::encodeJpeg(surface, 90);
    cairo_surface_destroy(surface);
    return {jpeg.begin(), jpeg.end()};
}

// The colour at the middle of a JPEG, 0xRRGGBB.
std::uint32_t middleColour(const std::string& jpeg) {
    platform::ImageOrientation orientation{};
    cairo_surface_t* surface = platform::codecs::decodeJpeg(bytesOfPhoto(jpeg), orientation);
    if (surface == nullptr) return 0xffffffff;
    cairo_surface_flush(surface);
    const int x = cairo_image_surface_get_width(surface) / 2, y = cairo_image_surface_get_height(surface) / 2;
    const auto* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    const std::uint32_t pixel = reinterpret_cast<const std::uint32_t*>(row)[x] & 0xffffff;
    cairo_surface_destroy(surface);
    return pixel;
}

bool near(std::uint32_t colour, std::uint32_t expected) {
    for (int shift : {0, 8, 16}) {
        const int a = (colour >> shift) & 0xff, b = (expected >> shift) & 0xff;
        if (std::abs(a - b) > 24) return false;
    }
    return true;
}

TEST(StandinSeedPhotos, eachSeededPersonHasAPortraitOfTheirOwnLargeEnoughForTheHomeList) {
    const auto seed = StandinOptions::defaultSeedDir();
    std::ifstream in(seed / "users.json");
    const auto users = nlohmann::json::parse(in);
    ASSERT_EQ(users.size(), 40u);
    std::set<std::string> heads, pictures, contents;
    std::uintmax_t total = 0;
    for (const auto& user : users) {
        SCOPED_TRACE(user.dump());
        const std::string head = user.at("headPhotoUrl"), personal = user.at("personalimages");
        heads.insert(head);
        pictures.insert(personal);
        const auto data = photoBytes(seed / head);
        contents.insert(data);
        const auto [width, height] = jpegSize(data);
        EXPECT_GE(width, 750) << head;  // a screen wide at 2x
        EXPECT_EQ(width, height) << head;  // the list shows it square
        EXPECT_LT(data.size(), 80'000u) << head;  // JPEG at quality 80: small on disk
        total += data.size();
    }
    EXPECT_EQ(heads.size(), users.size());
    EXPECT_EQ(pictures.size(), users.size());
    EXPECT_EQ(contents.size(), users.size()) << "two people share a picture";
    EXPECT_LT(total, 2'000'000u);
}

TEST(StandinThumbnails, aFormIsCutFromTheMiddleAndScaledDownButNeverEnlarged) {
    const auto wide = bandedJpeg(600, 300);
    struct Case {
        const char* suffix;
        std::pair<int, int> size;  // 0 x 0: none made, the photo is answered itself
    };
    const Case cases[] = {
        {"p8080", {80, 80}},
        {"p160x", {160, 80}},
        {"p640x", {0, 0}},  // wider than the photo
        {"p80", {0, 0}},    // no such form
        {"", {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.suffix);
        const auto form = thumbnailForm(c.suffix);
        const auto made = form ? makeThumbnail(wide, *form) : std::nullopt;
        const auto size = made ? jpegSize(*made) : std::pair{0, 0};
        EXPECT_EQ(size, c.size);
        if (made) {
            EXPECT_TRUE(near(middleColour(*made), 0x00ff00)) << std::hex << middleColour(*made);
        }
    }
    // The square keeps the middle of a wide photo: its sides are the outer bands' edges, not
    // the whole width squeezed.
    const auto square = makeThumbnail(wide, *thumbnailForm("p8080"));
    ASSERT_TRUE(square);
    platform::ImageOrientation orientation{};
    cairo_surface_t* surface = platform::codecs::decodeJpeg(bytesOfPhoto(*square), orientation);
    ASSERT_NE(surface, nullptr);
    cairo_surface_flush(surface);
    const auto* pixels = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(surface) +
                                                                40 * cairo_image_surface_get_stride(surface));
    EXPECT_TRUE(near(pixels[3] & 0xffffff, 0xff0000)) << std::hex << pixels[3];
    EXPECT_TRUE(near(pixels[76] & 0xffffff, 0x0000ff)) << std::hex << pixels[76];
    cairo_surface_destroy(surface);

    EXPECT_FALSE(makeThumbnail("not a picture", *thumbnailForm("p160x")));
    EXPECT_FALSE(makeThumbnail(wide.substr(0, 200), *thumbnailForm("p160x")));
}

// A thumbnail is made once: the photo is read for the first request of each form only (also when
// the form answers the photo itself), never for a form not in the table; a photo not there yet
// leaves nothing kept.
TEST(StandinThumbnails, theCacheReadsAPhotoOnlyToMakeAThumbnail) {
    ThumbnailCache cache;
    int reads = 0;
    std::optional<std::string> photo;
    const auto read = [&] {
        ++reads;
        return photo;
    };
    EXPECT_EQ(cache.thumbnail("a.jpg", "p160x", read), nullptr);
    photo = bandedJpeg(600, 300);
    const auto made = cache.thumbnail("a.jpg", "p160x", read);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(jpegSize(*made), (std::pair{160, 80}));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(cache.thumbnail("a.jpg", "p160x", read), made);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(cache.thumbnail("a.jpg", "p640x", read), nullptr) << "wider than the photo";
    EXPECT_EQ(cache.thumbnail("a.jpg", "p80", read), nullptr);
    EXPECT_EQ(reads, 3);
}

// `jpeg` with its frame header declaring `width` x `height` (the data stays as small as it was).
std::string declaring(std::string jpeg, int width, int height) {
    const auto sof = jpeg.find("\xFF\xC0");
    if (sof == std::string::npos) return jpeg;
    jpeg[sof + 5] = char(height >> 8);
    jpeg[sof + 6] = char(height);
    jpeg[sof + 7] = char(width >> 8);
    jpeg[sof + 8] = char(width);
    return jpeg;
}

class StandinThumbnailLimit : public platform::test::Fixture {};

// A photo's header may declare up to 65500 x 65500 over a kilobyte of data: past the setting
// "StandinMaxPixels" it is not decoded, and the photo is answered itself.
TEST_F(StandinThumbnailLimit, aPhotoDeclaringMorePixelsThanTheLimitIsNotDecoded) {
    const auto photo = bandedJpeg(300, 200);  // 60000 pixels
    struct Case {
        const char* limit;
        bool made;
    };
    for (const Case c : {Case{"60000", true}, Case{"59999", false}}) {
        SCOPED_TRACE(c.limit);
        platform::Settings::set("StandinMaxPixels", c.limit);
        EXPECT_EQ(makeThumbnail(photo, *thumbnailForm("p160x")).has_value(), c.made);
    }
    platform::Settings::set("StandinMaxPixels", std::nullopt);
    const auto huge = declaring(bandedJpeg(16, 16), 65500, 65500);
    ASSERT_EQ(jpegSize(huge), (std::pair{65500, 65500}));
    for (const char* form : {"p8080", "p160x", "p640x"}) EXPECT_FALSE(makeThumbnail(huge, *thumbnailForm(form))) << form;
}

class StandinPhotosTest : public platform::test::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        service_ = std::make_unique<StandinService>(StandinOptions{});
        service_->start();
    }
    void TearDown() override {
        service_.reset();
        Fixture::TearDown();
    }
    std::unique_ptr<StandinService> service_;
};

TEST_F(StandinPhotosTest, theThumbnailFormsTheAppAsksForAreSmallerJpegsOfThePhoto) {
    const auto photos = StandinOptions::defaultSeedDir() / "photos";
    const auto original = photoBytes(photos / "user7.jpg");
    const auto classIcon = photoBytes(photos / "class1.png");
    const auto logo = photoBytes(photos / "icon_logo.jpg");
    struct Case {
        std::string path;
        const char* type;
        std::pair<int, int> size;  // of the JPEG; 0 x 0: the file's bytes as they are
        const std::string* sameAs;
    };
    const Case cases[] = {
        {"user7.jpg@!p640x", "image/jpeg", {640, 640}, nullptr},
        {"user7.jpg@!p160x", "image/jpeg", {160, 160}, nullptr},
        {"user7.jpg@!p8080", "image/jpeg", {80, 80}, nullptr},
        {"user7.jpg", "image/jpeg", {0, 0}, &original},
        {"user7.jpg@!unknown", "image/jpeg", {0, 0}, &original},
        {"class1.png@!p640x", "image/png", {0, 0}, &classIcon},
        // The share logo's address carries a query; the form then ends the query.
        {"icon_logo.jpg?t1.4.1@!p8080", "image/jpeg", {80, 80}, nullptr},
        {"icon_logo.jpg?t1.4.1", "image/jpeg", {0, 0}, &logo},
    };
    httplib::Client client("127.0.0.1", service_->port());
    for (int round = 0; round < 2; ++round) {  // made, then kept
        for (const auto& c : cases) {
            SCOPED_TRACE(c.path + (round ? " again" : ""));
            const auto reply = client.Get(("/standin/photos/" + c.path).c_str());
            ASSERT_TRUE(reply);
            EXPECT_EQ(reply->status, 200);
            EXPECT_EQ(reply->get_header_value("Content-Type"), c.type);
            if (c.sameAs) {
                EXPECT_EQ(reply->body, *c.sameAs);
            } else {
                EXPECT_EQ(jpegSize(reply->body), c.size);
                EXPECT_LT(reply->body.size(), original.size());
            }
        }
    }
    const auto missing = client.Get("/standin/photos/user99.jpg@!p640x");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
}

// A connection that asks for `path` and never reads the answer (its receive room kept small, so
// the stand-in's sending stops soon); closed when it goes.
class NeverReader {
public:
    NeverReader(int port, const std::string& path) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        const int room = 4096;
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &room, sizeof room);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        asked_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                 ::send(fd_, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size());
    }
    ~NeverReader() { ::close(fd_); }
    NeverReader(const NeverReader&) = delete;
    NeverReader& operator=(const NeverReader&) = delete;
    bool asked() const { return asked_; }
    // Whether the answer has begun to arrive within `wait`.
    bool answering(std::chrono::milliseconds wait) const {
        pollfd entry{.fd = fd_, .events = POLLIN, .revents = 0};
        return ::poll(&entry, 1, static_cast<int>(wait.count())) > 0;
    }

private:
    int fd_;
    bool asked_ = false;
};

// A person's upload is sent from its file as the client takes it: byte-exact whole, by range and
// to HEAD; and clients that ask for a large one and never read it hold none of the stand-in's
// threads (twice as many of them as it has).
TEST_F(StandinPhotosTest, anUploadIsSentFromItsFileAndItsNeverReadersHoldNoThread) {
    StandinOptions options;
    options.maxConnections = 4;
    StandinService service(options);
    const int port = service.start();
    const std::string name = "offer-1-" + std::string(32, 'a') + ".jpg";
    std::string bytes(7 * 1024 * 1024, '\0');  // under an upload's limit, past what a socket holds
    std::mt19937 random(62);
    for (auto& c : bytes) c = static_cast<char>(random());
    const auto file = service.stateFile().parent_path() / "uploads" / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    const auto path = "/standin/photos/" + name;

    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(30, 0);
    const auto whole = client.Get(path.c_str());
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->status, 200);
    EXPECT_EQ(whole->get_header_value("Content-Type"), "image/jpeg");
    EXPECT_TRUE(whole->body == bytes);
    const auto range = client.Get(path.c_str(), {{"Range", "bytes=4000000-4000099"}});
    ASSERT_TRUE(range);
    EXPECT_EQ(range->status, 206);
    EXPECT_EQ(range->body, bytes.substr(4'000'000, 100));
    const auto head = client.Head(path.c_str());
    ASSERT_TRUE(head);
    EXPECT_EQ(head->get_header_value("Content-Length"), std::to_string(bytes.size()));
    EXPECT_TRUE(head->body.empty());

    std::vector<std::unique_ptr<NeverReader>> readers;
    for (int i = 0; i < 8; ++i) {
        readers.push_back(std::make_unique<NeverReader>(port, path));
        EXPECT_TRUE(readers.back()->asked());
    }
    // The stand-in is sending to as many of them as it has threads, at least.
    int answering = 0;
    for (const auto& reader : readers) answering += reader->answering(std::chrono::milliseconds(answering < 4 ? 10'000 : 0));
    EXPECT_GE(answering, 4);
    httplib::Client other("127.0.0.1", port);
    other.set_read_timeout(30, 0);
    const auto started = std::chrono::steady_clock::now();
    const auto seed = other.Get("/standin/photos/user7.jpg");
    const auto took = std::chrono::steady_clock::now() - started;
    ASSERT_TRUE(seed);
    EXPECT_EQ(seed->status, 200);
    EXPECT_LT(took, std::chrono::seconds(3)) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
}

}  // namespace
}  // namespace muyou::standin
