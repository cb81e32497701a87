// A picked photo's road as a program of its own, so that image_bench can time it as a whole
// process beside its anchor's (vipsthumbnail, also a process): the picked file opened as the
// pickers open it, then prepared as the uploader prepares it (800 wide, JPEG quality 0.1, and,
// when a PNG file is given, the head image the uploader keeps beside it), the JPEG written out.
//
//   photo_road PHOTO OUT.jpg [HEAD.png]
//
// Both pickers open a picked photo the same way (AssetRepresentation::fullScreenImage: decoded
// once, at the size that holds the screen's side and the upload's width): the photo list picker
// (PeloImagePickerController) and the system picker (ImagePickerController::pickAsset; one that
// crops holds the upload's width on the photo's shorter side too, which makes a larger picture
// only of a photo wider than 5:3), so one road serves both.
// Linked as the app is (the same archives taken in), so its start costs what the app's code does.

#include <cstdio>
#include <string>

#include "platform/media/AssetLibrary.h"
#include "platform/media/ScaledImage.h"

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: photo_road PHOTO OUT.jpg [HEAD.png]\n");
        return 2;
    }
    const platform::AssetRepresentation picked{std::string(argv[1])};
    const platform::ImageRef image = picked.fullScreenImage();
    const auto scaled = platform::ScaledImage::make(image, 800);
    const auto encoded = scaled ? scaled->encode(0.1, argc == 4 ? argv[3] : "") : platform::ScaledImage::Encoded{};
    if (!encoded.jpeg || (argc == 4 && !encoded.pngWritten)) {
        std::fprintf(stderr, "photo_road: %s cannot be prepared\n", argv[1]);
        return 1;
    }
    std::FILE* out = std::fopen(argv[2], "wb");
    const bool written = out && std::fwrite(encoded.jpeg->data(), 1, encoded.jpeg->size(), out) == encoded.jpeg->size();
    if (out && std::fclose(out) != 0) return 1;
    return written ? 0 : 1;
}
