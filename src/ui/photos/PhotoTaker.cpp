/*
 * Builds a photo taker for an action type, copies the caller's options onto it and starts it. The
 * shorter overloads fill in defaults and end in the full one, so every taker is set up in one
 * place. A single static slot owns the current taker; a new call replaces it and reset() empties
 * it.
 */
#include "ui/photos/PhotoTaker.h"

#include "ui/photos/ClipPhotoTaker.h"
#include "ui/photos/NormalPhotoTaker.h"

namespace muyou {

namespace {
// Returns the slot by reference so that callers can assign to it or clear it; it is created empty
// at first use.
std::shared_ptr<BasePhotoTaker>& currentSlot() {
    static std::shared_ptr<BasePhotoTaker> slot;
    return slot;
}
}  // namespace

void PhotoTaker::showWithActionType(int actionType, int filterType, int takeWay, std::int64_t maxCount,
                                    bool shouldAdjust, double adjustPhotoSize, double adjustPhotoQuality,
                                    PhotoTakerBlock block, std::function<void()> beforeTakePhotoBlock,
                                    std::function<void()> cancelBlock) {
    std::shared_ptr<BasePhotoTaker> taker;
    if (actionType == 0) {
        taker = std::make_shared<NormalPhotoTaker>();
    } else {
        taker = std::make_shared<ClipPhotoTaker>();
    }
    // Stored before the taker starts, so currentTaker() already gives the new one to code run from
    // showWithBlock.
    currentSlot() = taker;
    // Only action type 1 allows editing; 0, 2 or any other value forbids it.
    taker->forbidEdited = actionType != 1;
    taker->nMaxPhotoCount = maxCount;
    taker->bShouldAdjustResult = shouldAdjust;
    taker->fAdjustPhotoQuality = adjustPhotoQuality;
    taker->fAdjustPhotoSize = adjustPhotoSize;
    taker->blockBeforeTakePhoto = std::move(beforeTakePhotoBlock);
    taker->blockCancel = std::move(cancelBlock);
    taker->filterType = filterType;
    taker->takeWayType = takeWay;
    // Must come last, since the options above have to be in place when the taker starts.
    taker->showWithBlock(std::move(block));
}

void PhotoTaker::showWithActionType(int actionType, PhotoTakerBlock block) {
    showWithActionType(actionType, 0, 0, 1, false, 320.0, 0.6, std::move(block), {}, {});
}

void PhotoTaker::showWithActionType(int actionType, int filterType, int takeWay, std::int64_t maxCount,
                                    PhotoTakerBlock block) {
    showWithActionType(actionType, filterType, takeWay, maxCount, false, 320.0, 0.6, std::move(block), {}, {});
}

std::shared_ptr<BasePhotoTaker> PhotoTaker::currentTaker() {
    return currentSlot();
}

void PhotoTaker::reset() {
    currentSlot().reset();
}

}  // namespace muyou
