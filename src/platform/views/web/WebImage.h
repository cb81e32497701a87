#pragma once
// Remote images in views: an image view's image, or a button's image or background image for a
// state, loaded by URL through the shared image downloader. The placeholder shows at once (none
// clears the image), the loaded image replaces it when it arrives; a load that fails leaves the
// placeholder. A new load into the same place cancels the one before, so a reused cell never
// shows the image of its previous row. A view that goes away cancels nothing: its load simply
// finds it gone.
//
// The views must be owned by std::shared_ptr. Main thread only.

#include <string>

#include "platform/media/Image.h"
#include "platform/views/web/ImageDownloader.h"

namespace platform {

class Button;
class ImageView;
class View;

void setImageWithURL(ImageView& view, const std::string& url, ImageRef placeholder = nullptr,
                     ImageDownloader::Completion completion = {});
void setImageWithURL(Button& button, const std::string& url, unsigned state, ImageRef placeholder = nullptr,
                     ImageDownloader::Completion completion = {});
void setBackgroundImageWithURL(Button& button, const std::string& url, unsigned state,
                               ImageRef placeholder = nullptr, ImageDownloader::Completion completion = {});

// Cancels the loads under way into `view` (every place of a button).
void cancelImageLoads(View& view);
// Whether a load into `view` is under way.
bool isLoadingImage(const View& view);

}  // namespace platform
