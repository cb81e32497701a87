// A picked photo's road as a program of its own, so that image_bench can time it as a whole
// process beside its anchor's (vipsthumbnail, also a process): the picked file opened as the
// picker opens it, then prepared as the uploader prepares it (800 wide, JPEG quality 0.1, and,
// when a PNG file is given, the head image the uploader keeps beside it), the JPEG written out.
//
//   photo_road list|system PHOTO OUT.jpg [HEAD.png]
//
// list:   the photo list picker's road (PeloImagePickerController: the photo's screen image,
//         AssetRepresentation::fullScreenImage);
// system: the system picker's (ImagePickerController::pickAsset), which opens a picked photo the
//         same way; kept apart so that each picker's road has its figure.
// Linked as the app is (the same archives taken in), so its start costs what the app's code does.

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/media/AssetLibrary.h"
#include "platform/media/ScaledImage.h"

int main(int argc, char** argv) {
    if (argc < 4 || argc > 5 || (std::strcmp(argv[1], "list") != 0 && std::strcmp(argv[1], "system") != 0)) {
        std::fprintf(stderr, "usage: photo_road list|system PHOTO OUT.jpg [HEAD.png]\n");
        return 2;
    }
    const platform::AssetRepresentation picked{std::string(argv[2])};
    const platform::ImageRef image = picked.fullScreenImage();
    const auto scaled = platform::ScaledImage::make(image, 800);
    const auto encoded = scaled ? scaled->encode(0.1, argc == 5 ? argv[4] : "") : platform::ScaledImage::Encoded{};
    if (!encoded.jpeg || (argc == 5 && !encoded.pngWritten)) {
        std::fprintf(stderr, "photo_road: %s cannot be prepared\n", argv[2]);
        return 1;
    }
    std::FILE* out = std::fopen(argv[3], "wb");
    const bool written = out && std::fwrite(encoded.jpeg->data(), 1, encoded.jpeg->size(), out) == encoded.jpeg->size();
    if (out && std::fclose(out) != 0) return 1;
    return written ? 0 : 1;
}
