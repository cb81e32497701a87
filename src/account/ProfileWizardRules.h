#pragma once
// The rules of the profile-completion wizard, apart from its screens: the nickname check, the
// height and weight the rulers show for a scroll offset, the figure picture of a sex, and what
// the last step writes into the session from the values the steps stored in the user defaults.
//
// The steps hand their values on through the defaults keys below (plain texts, kept after the
// wizard). The session codes the sex as everyone else reads it: 2 male, 1 female.

#include <optional>
#include <string>

#include "platform/core/Clock.h"

namespace muyou::profile_wizard {

inline constexpr const char* nameKey = "RegisterNameStr";          // the nickname
inline constexpr const char* sexKey = "RegisterSexStr";            // "男" or "女"
inline constexpr const char* birthdayKey = "RegisterBirthdayStr";  // "yyyy-MM-dd"
inline constexpr const char* heightKey = "RegisterMyHeightStr";    // whole centimetres, as text

// Step 1's "下一步": none when the nickname (as it stood when editing ended) may pass, else the
// toast: "请填写昵称" without one, "请输入2-12位昵称" outside 2 to 12 UTF-16 units.
std::optional<std::string> nicknameProblem(const std::optional<std::string>& nickname);

// The vertical ruler: 1160 points of picture, shown 0.58979 of the screen's height high.
inline constexpr double heightRulerLength = 1160;
inline constexpr double heightRulerWidth = 53;
inline constexpr double figureHeightShare = 0.58979;
// The height for the ruler's offset: 225 at the top, 165 less over the whole travel, the step
// truncated toward zero (an offset above the top, while the ruler springs back, reads more).
int heightAtOffset(double offsetY, double screenHeight);

// The horizontal ruler: 823 points of picture in a strip 40 points narrower than the screen.
inline constexpr double weightRulerLength = 823;
inline constexpr double weightRulerHeight = 39;
inline constexpr double weightStartOffset = 12.5;
// The weight for the ruler's offset: 27.5 at the left end, 136.0 at the right end.
double weightAtOffset(double offsetX, double screenWidth);
// "%.1f" of the weight.
std::string weightText(double weight);

// The full figure shown from step 4 on: "男1" for "男", else "女1".
std::string figureImageName(const std::string& sex);
// The session's code of the sex text: 1 for "女", else 2.
int genderOfSex(const std::string& sex);
// Whole years lived from the birthday ("yyyy-MM-dd", taken at local midnight) to `now`: the
// full count on the anniversary, one less the day before. None for a text that is no date.
std::optional<long long> ageOn(const std::string& birthday, platform::WallTime now);

// Fills the shared session from the stored keys, as the wizard's last step does: the nickname,
// the gender (2 or 1), the height (the leading integer of its text) and the age on `now` (left
// as it was when the stored birthday is no date).
void fillSessionFromStoredValues(platform::WallTime now);

}  // namespace muyou::profile_wizard
