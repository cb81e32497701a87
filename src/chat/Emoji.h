#pragma once
// The emoji of the chat's emoji panel. `Emoji` turns code points into texts; `EmojiEmoticons`
// holds the panel's 35 keys in key order (five rows of eight, the last row holding three keys
// before the send button and the delete key) and one function per character of the Unicode
// Emoticons block (U+1F600 to U+1F64F, without U+1F641 to U+1F644), named by the character's
// Unicode name in lower camel case.

#include <cstdint>
#include <string>
#include <vector>

namespace muyou {

class Emoji {
public:
    // The one-character UTF-8 text of `code`: F0, then 80 plus bits 12 to 17, 80 plus bits 6 to
    // 11 and 80 plus bits 0 to 5. Exact for U+10000 to U+3FFFF, where every key lies.
    static std::string emojiWithCode(std::uint32_t code);
    // The panel's keys (allEmoticons).
    static std::vector<std::string> allEmoji();
};

// The characters of the Emoticons block, as (name, code point).
#define MUYOU_EMOTICONS(X) \
    X(grinningFace, 0x1F600) \
    X(grinningFaceWithSmilingEyes, 0x1F601) \
    X(faceWithTearsOfJoy, 0x1F602) \
    X(smilingFaceWithOpenMouth, 0x1F603) \
    X(smilingFaceWithOpenMouthAndSmilingEyes, 0x1F604) \
    X(smilingFaceWithOpenMouthAndColdSweat, 0x1F605) \
    X(smilingFaceWithOpenMouthAndTightlyClosedEyes, 0x1F606) \
    X(smilingFaceWithHalo, 0x1F607) \
    X(smilingFaceWithHorns, 0x1F608) \
    X(winkingFace, 0x1F609) \
    X(smilingFaceWithSmilingEyes, 0x1F60A) \
    X(faceSavouringDeliciousFood, 0x1F60B) \
    X(relievedFace, 0x1F60C) \
    X(smilingFaceWithHeartShapedEyes, 0x1F60D) \
    X(smilingFaceWithSunglasses, 0x1F60E) \
    X(smirkingFace, 0x1F60F) \
    X(neutralFace, 0x1F610) \
    X(expressionlessFace, 0x1F611) \
    X(unamusedFace, 0x1F612) \
    X(faceWithColdSweat, 0x1F613) \
    X(pensiveFace, 0x1F614) \
    X(confusedFace, 0x1F615) \
    X(confoundedFace, 0x1F616) \
    X(kissingFace, 0x1F617) \
    X(faceThrowingAKiss, 0x1F618) \
    X(kissingFaceWithSmilingEyes, 0x1F619) \
    X(kissingFaceWithClosedEyes, 0x1F61A) \
    X(faceWithStuckOutTongue, 0x1F61B) \
    X(faceWithStuckOutTongueAndWinkingEye, 0x1F61C) \
    X(faceWithStuckOutTongueAndTightlyClosedEyes, 0x1F61D) \
    X(disappointedFace, 0x1F61E) \
    X(worriedFace, 0x1F61F) \
    X(angryFace, 0x1F620) \
    X(poutingFace, 0x1F621) \
    X(cryingFace, 0x1F622) \
    X(perseveringFace, 0x1F623) \
    X(faceWithLookOfTriumph, 0x1F624) \
    X(disappointedButRelievedFace, 0x1F625) \
    X(frowningFaceWithOpenMouth, 0x1F626) \
    X(anguishedFace, 0x1F627) \
    X(fearfulFace, 0x1F628) \
    X(wearyFace, 0x1F629) \
    X(sleepyFace, 0x1F62A) \
    X(tiredFace, 0x1F62B) \
    X(grimacingFace, 0x1F62C) \
    X(loudlyCryingFace, 0x1F62D) \
    X(faceWithOpenMouth, 0x1F62E) \
    X(hushedFace, 0x1F62F) \
    X(faceWithOpenMouthAndColdSweat, 0x1F630) \
    X(faceScreamingInFear, 0x1F631) \
    X(astonishedFace, 0x1F632) \
    X(flushedFace, 0x1F633) \
    X(sleepingFace, 0x1F634) \
    X(dizzyFace, 0x1F635) \
    X(faceWithoutMouth, 0x1F636) \
    X(faceWithMedicalMask, 0x1F637) \
    X(grinningCatFaceWithSmilingEyes, 0x1F638) \
    X(catFaceWithTearsOfJoy, 0x1F639) \
    X(smilingCatFaceWithOpenMouth, 0x1F63A) \
    X(smilingCatFaceWithHeartShapedEyes, 0x1F63B) \
    X(catFaceWithWrySmile, 0x1F63C) \
    X(kissingCatFaceWithClosedEyes, 0x1F63D) \
    X(poutingCatFace, 0x1F63E) \
    X(cryingCatFace, 0x1F63F) \
    X(wearyCatFace, 0x1F640) \
    X(faceWithNoGoodGesture, 0x1F645) \
    X(faceWithOkGesture, 0x1F646) \
    X(personBowingDeeply, 0x1F647) \
    X(seeNoEvilMonkey, 0x1F648) \
    X(hearNoEvilMonkey, 0x1F649) \
    X(speakNoEvilMonkey, 0x1F64A) \
    X(happyPersonRaisingOneHand, 0x1F64B) \
    X(personRaisingBothHandsInCelebration, 0x1F64C) \
    X(personFrowning, 0x1F64D) \
    X(personWithPoutingFace, 0x1F64E) \
    X(personWithFoldedHands, 0x1F64F) \

class EmojiEmoticons {
public:
    // The 35 keys of the panel, in key order.
    static std::vector<std::string> allEmoticons();
    // The key characters' code points, in key order.
    static const std::vector<std::uint32_t>& keyCodes();

#define MUYOU_EMOTICON_DECLARE(name, code) \
    static std::string name() { return Emoji::emojiWithCode(code); }
    MUYOU_EMOTICONS(MUYOU_EMOTICON_DECLARE)
#undef MUYOU_EMOTICON_DECLARE
};

}  // namespace muyou
