/*
 * Turns what the wizard's screens collect into checked or converted values, and at the end copies
 * the stored answers into the shared session. The ruler formulas are pure functions of a scroll
 * offset and a screen size, so the screens must lay out their rulers with the same constants.
 * ageOn parses a birthday strictly before any calendar work, and fillSessionFromStoredValues
 * builds on it and on genderOfSex to turn plain stored texts into typed session fields.
 */
#include "account/ProfileWizardRules.h"

#include <cmath>
#include <cstdio>

#include "account/AccountRules.h"
#include "net/UserPersonalInfo.h"
#include "platform/core/Calendar.h"
#include "platform/core/UserDefaults.h"
#include "ui/pickers/PickerRules.h"

namespace muyou::profile_wizard {

std::optional<std::string> nicknameProblem(const std::optional<std::string>& nickname) {
    if (!nickname || nickname->empty()) return "请填写昵称";
    const std::size_t length = textLength(*nickname);
    if (length < 2 || length > 12) return "请输入2-12位昵称";
    return std::nullopt;
}

int heightAtOffset(double offsetY, double screenHeight) {
    const double travel = heightRulerLength - figureHeightShare * screenHeight;
    // On a screen 667 high the travel is 1160 - 393.4 = 766.6, so offset 100 gives 21.5, cut to
    // 21, and the result is 204.
    return 225 - static_cast<int>(std::trunc(offsetY * 165 / travel));
}

double weightAtOffset(double offsetX, double screenWidth) {
    const double travel = weightRulerLength - (screenWidth - 40);
    // With a width of 375 the travel is 823 - 335 = 488, so the start offset 12.5 gives 27.5 +
    // 2.78, shown as "30.3".
    return 27.5 + offsetX * 108.5 / travel;
}

std::string weightText(double weight) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", weight);
    return text;
}

std::string figureImageName(const std::string& sex) { return sex == "男" ? "男1" : "女1"; }

int genderOfSex(const std::string& sex) { return sex == "女" ? 1 : 2; }

std::optional<long long> ageOn(const std::string& birthday, platform::WallTime now) {
    auto digits = [&](std::size_t from, std::size_t count) -> std::optional<int> {
        int value = 0;
        for (std::size_t i = from; i < from + count; ++i) {
            if (birthday[i] < '0' || birthday[i] > '9') return std::nullopt;
            value = value * 10 + (birthday[i] - '0');
        }
        return value;
    };
    // The length must be checked before digits runs, because digits indexes the text without a
    // bounds check.
    if (birthday.size() != 10 || birthday[4] != '-' || birthday[7] != '-') return std::nullopt;
    const auto year = digits(0, 4), month = digits(5, 2), day = digits(8, 2);
    if (!year || !month || !day || *month < 1 || *month > 12 || *day < 1) return std::nullopt;
    // The month is already known to be 1 to 12 when its length is asked for.
    if (*day > monthLength(birthday.substr(0, 4), birthday.substr(5, 2))) return std::nullopt;

    const auto& calendar = platform::Calendar::current();
    platform::DateComponents midnight;
    midnight.year = *year;
    midnight.month = *month;
    midnight.day = *day;
    return calendar.difference(calendar.date(midnight), now, false).year;
}

void fillSessionFromStoredValues(platform::WallTime now) {
    const auto& defaults = platform::UserDefaults::standard();
    const auto nickname = defaults.stringForKey(nameKey);
    const auto sex = defaults.stringForKey(sexKey).value_or("");
    const auto birthday = defaults.stringForKey(birthdayKey).value_or("");
    const auto height = defaults.stringForKey(heightKey).value_or("");

    auto session = UserPersonalInfo::instance();
    session->nickname = nickname;
    // A missing sex has become an empty text by now and so gets code 2.
    session->gender = genderOfSex(sex);
    session->height = static_cast<double>(leadingNumber(height));
    if (const auto age = ageOn(birthday, now)) session->age = *age;
}

}  // namespace muyou::profile_wizard
