#pragma once
// The 130-point block at the top of a page that shows one person: the head image, nickname, a
// sex pill with the age, the public number, the friend count, the verification state and the
// city at the right. A tap on the head image calls touchBlock with the record's head-image URL
// (none before any record); the host opens the full-screen viewer from it.
//
// Measures (points): W the screen width; L and S the height and width of "身份未认证" on one line
// in the 14-point system font; F the width of "啊啊啊啊啊" there.
//
// setInfoModel() fills every text anew. A record that is not verified removes the verification
// icon and text and moves the friend count to the left edge; they stay removed for the view's
// life. The city's name comes from "city.plist" (read anew each time, never fetched here); the
// name ends 10 points before the right edge with the pin 3 points in front.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "home/HomeUserInfoModel.h"
#include "platform/views/core/View.h"

namespace platform {
class ImageView;
class Label;
}  // namespace platform

namespace muyou {

class HomeUserHeadView : public platform::View {
public:
    static std::shared_ptr<HomeUserHeadView> create(const platform::Rect& frame);
    explicit HomeUserHeadView(const platform::Rect& frame);
    std::string className() const override { return "HomeUserHeadView"; }

    void setInfoModel(std::shared_ptr<HomeUserInfoModel> model);
    const std::shared_ptr<HomeUserInfoModel>& infoModel() const { return infoModel_; }

    using TouchBlock = std::function<void(const std::optional<std::string>& url)>;
    void setTouchBlock(TouchBlock block) { touchBlock_ = std::move(block); }
    // The head image's tap.
    void touchImageViewAction();

    // The width of `text` on one line in the 14-point system font.
    static double widthForString(const std::string& text);

    std::shared_ptr<platform::ImageView> imageView, sexImg, addressImg, statusImg, friendImg;
    std::shared_ptr<platform::Label> nameLable, ageLable, numberLable, addressLable, statusLabel, friendLabel;
    platform::ViewRef bottomLine, line;

private:
    void build();

    std::shared_ptr<HomeUserInfoModel> infoModel_;
    TouchBlock touchBlock_;
};

}  // namespace muyou
