/*
 * Makes a row's photo buttons once, then detaches and refills them as the row is reused. Clearing
 * comes before showing, because showing only touches the buttons it needs and leaves the others
 * where they are.
 */
#include "diary/DiaryPhotoButtons.h"

#include "diary/MoodDiaryCellLayout.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/web/WebImage.h"

namespace muyou {

DiaryPhotoButtons makeDiaryPhotoButtons() {
    DiaryPhotoButtons buttons;
    for (int i = 0; i < kDiaryMostPhotos; ++i) {
        auto button = platform::View::make<platform::Button>(platform::Rect());
        button->setTag(i);
        // Fill on both axes stretches the photo over the whole button; the aspect fill then keeps
        // its proportions and the clipping cuts what sticks out.
        button->setContentHorizontalAlignment(platform::ContentHorizontalAlignment::Fill);
        button->setContentVerticalAlignment(platform::ContentVerticalAlignment::Fill);
        button->imageView().setContentMode(platform::ContentMode::ScaleAspectFill);
        button->setClipsToBounds(true);
        buttons.push_back(std::move(button));
    }
    return buttons;
}

void clearDiaryPhotoButtons(const DiaryPhotoButtons& buttons) {
    for (const auto& button : buttons) {
        platform::cancelImageLoads(*button);
        button->removeFromSuperview();
    }
}

void showDiaryPhotoButtons(const DiaryPhotoButtons& buttons, platform::View& content,
                           const std::vector<platform::Rect>& frames, const std::vector<std::string>& urls,
                           const platform::ImageRef& placeholder) {
    // The shortest list decides: 4 frames with 3 URLs show 3 buttons, and the fourth stays off the
    // row.
    for (std::size_t i = 0; i < frames.size() && i < buttons.size() && i < urls.size(); ++i) {
        buttons[i]->setFrame(frames[i]);
        platform::setImageWithURL(*buttons[i], urls[i], platform::ControlStateNormal, placeholder, {},
                                  platform::ImageDecoding::ShownSize);
        content.addSubview(buttons[i]);
    }
}

}  // namespace muyou
