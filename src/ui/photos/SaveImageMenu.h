#pragma once
// The save panel of the full-screen photo viewers: a white panel, the screen's width and 110
// high, that slides up from below the screen in 0.3 seconds over a clear catcher covering the
// key window. It holds "保存图片" (black 18-pt title, 50 high), a grey RGB (150, 150, 150) band 10
// high and "取消". A tap on the catcher, "取消" or "保存图片" slides the panel back down in 0.3
// seconds, then takes the panel and the catcher off the window. "保存图片" writes the image the
// opener hands over to the photo album; when the album answers, a toast shows for 1.0 second
// "成功保存到相册" or the album's error description.
//
// The views are made at first use and are on the key window only while the panel is open.

#include <functional>
#include <memory>
#include <optional>

#include "platform/media/Image.h"
#include "platform/media/MediaError.h"
#include "platform/views/core/View.h"

namespace muyou {

class SaveImageMenu : public std::enable_shared_from_this<SaveImageMenu> {
public:
    static constexpr double kAnimation = 0.3;
    static constexpr double kHeight = 110;

    static std::shared_ptr<SaveImageMenu> create() { return std::shared_ptr<SaveImageMenu>(new SaveImageMenu); }

    // Opens the panel on the key window; "保存图片" saves what `image` gives at the time of the tap.
    void show(std::function<platform::ImageRef()> image);
    // Slides the panel away (nothing when it is not open).
    void close();
    // "保存图片": saves the image and closes the panel.
    void save();
    bool isOpen() const { return menu_ && menu_->superview(); }

    // The album's answer to a save: the toast.
    static void imageSavedToPhotosAlbum(const std::optional<platform::MediaError>& error);

    // The panel and the catcher, made at their first use.
    platform::View& menu();
    platform::View& backMenu();

private:
    SaveImageMenu() = default;

    platform::ViewRef menu_, backMenu_;
    std::function<platform::ImageRef()> image_;
};

}  // namespace muyou
