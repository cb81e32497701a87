// The profile editor's save: the fields it sends stored into the session's account record, so the
// next sign-in carries them.

#include <cmath>
#include <cstdlib>

#include "standin/StandinState.h"

namespace muyou::standin {

namespace {

// The whole number a form text starts with (after spaces and a sign), 0 without one.
long long profileInteger(const std::string& text) {
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    return end == text.c_str() ? 0 : value;
}

// A decimal number ("175", "175.5"); 0 for a text that is not one.
double profileNumber(const std::string& text) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || !std::isfinite(value)) return 0;
    return value;
}

}  // namespace

Outcome StandinState::updateProfile(const std::string& token, const std::multimap<std::string, std::string>& fields,
                                    platform::WallTime now) {
    return transaction([&] {
        auto account = findBySession(token, now);
        if (!account) return Outcome::BadToken;
        auto& record = account->record;
        for (const auto& [key, value] : fields) {
            if (key == "nickname" || key == "horoscope" || key == "introduction" || key == "wechartAccount") {
                record[key] = value;
            } else if (key == "age" || key == "gender" || key == "vocation" || key == "area") {
                record[key] = profileInteger(value);
            } else if (key == "height") {
                const double height = profileNumber(value);
                if (height == std::floor(height)) {
                    record[key] = static_cast<long long>(height);
                } else {
                    record[key] = height;
                }
            }
        }
        storeRecord(*account);
        return Outcome::Ok;
    });
}

}  // namespace muyou::standin
