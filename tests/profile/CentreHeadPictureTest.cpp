// The head picture of "我的" after a picture is picked, whichever road set it: the personal image
// of "我的信息" (where the sign-up leads) or a tap on the disc. The service keeps the upload it
// receives and serves it back; "我的" then shows the whole picture scaled into its disc, not a
// piece of it at the picture's own size.

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>

#include <gtest/gtest.h>

#include "PersonalCenterFixture.h"
#include "platform/core/Color.h"
#include "platform/media/Image.h"
#include "platform/media/MediaScript.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/render/Render.h"
#include "profile/PersonalInfoViewController.h"

namespace muyou::test {
namespace {

using platform::Color;
using platform::Point;
using platform::Size;
using platform::test::Reply;

const Color kRim = Color::rgb(30, 60, 200), kRing = Color::rgb(250, 210, 40), kEye = Color::rgb(220, 30, 40);

// A 1600 x 1200 photo of a target centred in it: a red eye, a yellow ring, a blue rim out to the
// edges. Its middle square shows the three at radii of a sixth, a third and beyond of its side.
platform::ImageRef targetPhoto() {
    platform::ImageContext context({1600, 1200}, true, 1);
    auto* cr = context.context();
    const auto fill = [cr](const Color& c, double radius) {
        cairo_set_source_rgb(cr, c.r, c.g, c.b);
        if (radius <= 0) {
            cairo_paint(cr);
            return;
        }
        cairo_arc(cr, 800, 600, radius, 0, 2 * M_PI);
        cairo_fill(cr);
    };
    fill(kRim, 0);
    fill(kRing, 400);
    fill(kEye, 200);
    return context.image();
}

bool looksLike(const Color& a, const Color& b) {
    return std::abs(a.r - b.r) < 0.12 && std::abs(a.g - b.g) < 0.12 && std::abs(a.b - b.b) < 0.12;
}

class CentreHeadPicture : public PersonalCenterFixture {
protected:
    void SetUp() override {
        PersonalCenterFixture::SetUp();
        const auto jpeg = targetPhoto()->jpegData(0.9);
        const auto file = platform::photoLibraryFolder() / "相机胶卷/IMG_0001.JPG";
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
        // The service keeps what it receives and serves it (and its 160-pixel thumbnail) back.
        for (const char* path : {"user/updatePersonalimage", "user/updatePersonHeardPhoto"}) {
            api.routeHandler(path, [this](const platform::test::RecordedRequest& request) {
                if (request.files.empty()) return Reply::json(R"({"errorCode":1,"errormsg":"没有图片"})");
                const std::string& bytes = request.files.front().content;
                const auto kept = platform::Image::decode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
                api.route("pics/me.jpg", Reply::text(bytes, "image/jpeg"));
                if (kept) {
                    platform::ImageContext thumb({160, 160}, true, 1);
                    kept->draw(thumb.context(), platform::Rect(0, 0, 160, 160));
                    const auto png = thumb.image()->pngData();
                    api.route("pics/me.jpg@!p160x", Reply::text(std::string(png.begin(), png.end()), "image/png"));
                }
                return Reply::json(R"({"errorCode":0,"errormsg":"上传成功","data":")" + api.baseUrl() + R"(pics/me.jpg"})");
            });
        }
    }

    // The colour the window shows at `fraction` of the disc's side from its top left, across its
    // middle row.
    Color discAt(double fraction) {
        auto& head = *header().headerBtn;
        const auto drawn = platform::renderToImage(ui.window());
        if (!drawn) throw platform::test::DriverFailure("the window draws nothing");
        const Point point = head.convertPointTo(Point{head.bounds().width() * fraction, head.bounds().height() / 2}, nullptr);
        return platform::pixelAt(*drawn, point);
    }

    // The whole target in the disc: the rim near its edge, the ring between, the eye in the middle.
    void expectWholeTargetInTheDisc() {
        EXPECT_TRUE(looksLike(discAt(0.5), kEye)) << "the eye in the middle";
        EXPECT_TRUE(looksLike(discAt(0.25), kRing)) << "the ring a quarter in";
        EXPECT_TRUE(looksLike(discAt(0.75), kRing)) << "the ring three quarters in";
        EXPECT_TRUE(looksLike(discAt(0.08), kRim)) << "the rim near the edge";
        EXPECT_TRUE(looksLike(discAt(0.92), kRim)) << "the rim near the other edge";
        const auto& view = header().headerBtn->imageView();
        EXPECT_LE(view.frame().width(), PersonalCenterHeaderView::kHeadSize) << ui.dumpTree(header().headerBtn.get());
        EXPECT_LE(view.frame().height(), PersonalCenterHeaderView::kHeadSize);
    }

    double shownWidth() const {
        auto image = header().headerBtn->currentImage();
        return image ? image->size().width : 0;
    }

    // In the source sheet on top: the album, the picture, and its upload to `path` answered.
    void pickFromTheAlbum(const char* path) {
        ASSERT_TRUE(ui.tapAlertButton("从手机相册选择"));
        ASSERT_TRUE(ui.settle());
        ASSERT_TRUE(ui.pickPhoto("相机胶卷/IMG_0001.JPG"));
        finishRequests(1.1);
        ASSERT_EQ(api.requestsTo(path).size(), 1u);
    }
    // 我的信息's personal image, picked from the album, then back to "我的".
    void pickPersonalImage() {
        ASSERT_TRUE(ui.tap(*header().personalBtn));
        ASSERT_TRUE(ui.settle());
        auto* editor = ui.top<PersonalInfoViewController>();
        ASSERT_TRUE(editor);
        ASSERT_TRUE(ui.tapRow(editor->mainTableView(), {1, 1}));
        ASSERT_TRUE(ui.settle());
        pickFromTheAlbum("user/updatePersonalimage");
        ASSERT_TRUE(ui.tapBack());
        ASSERT_TRUE(ui.settle());
    }
    // A tap on the disc, the same picture from the album.
    void pickOnTheDisc() {
        ASSERT_TRUE(ui.tap(*header().headerBtn));
        ASSERT_TRUE(ui.settle());
        pickFromTheAlbum("user/updatePersonHeardPhoto");
    }
    // "我的" leaves and comes back: it loads the picture again, in full, from the service.
    void comeBackToTheCentre() {
        ASSERT_TRUE(ui.tapRow(table(), {1, 0}));
        ASSERT_TRUE(ui.settle());
        ASSERT_TRUE(ui.tapBack());
        ASSERT_TRUE(ui.settle());
        ASSERT_TRUE(waitFor([&] { return shownWidth() == 800; })) << "the service's picture, loaded in full";
    }
};

// The road every new user takes: the personal image of 我的信息. The upload is the 800-pixel
// square of the picture, and "我的" shows all of it in its 100-point disc, as its reference
// picture has it.
TEST_F(CentreHeadPicture, aPersonalImagePickedIn我的信息ShowsWholeInTheDisc) {
    openCentre();
    pickPersonalImage();
    ASSERT_TRUE(waitFor([&] { return shownWidth() == 800; })) << "the service's picture, loaded in full";
    expectWholeTargetInTheDisc();
    EXPECT_TRUE(ui.matchesReference("personal-centre-personal-image"));

    // The next appearance loads it again from the service's address, and shows it the same way.
    comeBackToTheCentre();
    expectWholeTargetInTheDisc();
}

// The disc's own road shows the same: the picked square at once, the service's thumbnail when
// it answers, the picture in full on the next appearance.
TEST_F(CentreHeadPicture, aHeadPicturePickedOnTheDiscShowsWholeAtEveryStep) {
    openCentre();
    pickOnTheDisc();
    ASSERT_TRUE(waitFor([&] { return shownWidth() == 160; })) << "the thumbnail of the service's picture";
    expectWholeTargetInTheDisc();

    comeBackToTheCentre();
    expectWholeTargetInTheDisc();
}

}  // namespace
}  // namespace muyou::test
