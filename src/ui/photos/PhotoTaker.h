#pragma once
// The entry point of the photo takers (class operations only). An action type picks the taker:
// 0 NormalPhotoTaker (crop editor forbidden), 1 ClipPhotoTaker with the crop editor, 2
// ClipPhotoTaker without it. The taker made last is the current one, held here until the next
// call replaces it: that is what keeps a taker alive while its pickers are on screen.

#include <cstdint>
#include <functional>
#include <memory>

#include "ui/photos/BasePhotoTaker.h"

namespace muyou {

class PhotoTaker {
public:
    static void showWithActionType(int actionType, int filterType, int takeWay, std::int64_t maxCount, bool shouldAdjust,
                                   double adjustPhotoSize, double adjustPhotoQuality, PhotoTakerBlock block,
                                   std::function<void()> beforeTakePhotoBlock, std::function<void()> cancelBlock);
    // Filter 0, take way 0, at most 1, no scaling (320.0, 0.6), no before-take or cancel block.
    static void showWithActionType(int actionType, PhotoTakerBlock block);
    // No scaling (320.0, 0.6), no before-take or cancel block.
    static void showWithActionType(int actionType, int filterType, int takeWay, std::int64_t maxCount,
                                   PhotoTakerBlock block);

    // The current taker (none before the first call).
    static std::shared_ptr<BasePhotoTaker> currentTaker();
    // Lets the current taker go.
    static void reset();
};

}  // namespace muyou
