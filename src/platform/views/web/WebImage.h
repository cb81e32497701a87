#pragma once
// Remote images in views: an image view's image, or a button's image or background image for a
// state, loaded by URL through the shared image downloader. The placeholder shows at once (none
// clears the image), the loaded image replaces it when it arrives; a load that fails leaves the
// placeholder. A new load into the same place cancels the one before, so a reused cell never
// shows the image of its previous row. A view that goes away cancels nothing: its load simply
// finds it gone.
//
// A load may decode its picture at the size the view shows it (ImageDecoding::ShownSize, for a
// view that scales the picture into its box, as a grid's photo is aspect-filled): the picture is
// decoded to cover the view's bounds in the main screen's pixels (the image of a button: its
// bounds), so a photo of any size costs the memory and time of its shown size. The view's frame
// must be set first; a view without a size yet gets the whole picture.
//
// The views must be owned by std::shared_ptr. Main thread only.

#include <string>

#include "platform/media/Image.h"
#include "platform/views/web/ImageDownloader.h"

namespace platform {

class Button;
class ImageView;
class View;

enum class ImageDecoding { Whole, ShownSize };

void setImageWithURL(ImageView& view, const std::string& url, ImageRef placeholder = nullptr,
                     ImageDownloader::Completion completion = {}, ImageDecoding decoding = ImageDecoding::Whole);
void setImageWithURL(Button& button, const std::string& url, unsigned state, ImageRef placeholder = nullptr,
                     ImageDownloader::Completion completion = {}, ImageDecoding decoding = ImageDecoding::Whole);
void setBackgroundImageWithURL(Button& button, const std::string& url, unsigned state,
                               ImageRef placeholder = nullptr, ImageDownloader::Completion completion = {},
                               ImageDecoding decoding = ImageDecoding::Whole);

// The pixels `view` shows a picture in: its bounds at the main screen's scale, the size a
// ShownSize load decodes for.
Size shownPixels(const View& view);

// Cancels the loads under way into `view` (every place of a button).
void cancelImageLoads(View& view);
// Whether a load into `view` is under way.
bool isLoadingImage(const View& view);

}  // namespace platform
