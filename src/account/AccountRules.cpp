/*
 * Decides whether an account form may be sent, using only the texts passed in, with no state and
 * no access to the screens. Each check runs its tests in a fixed order and returns at the first
 * failure, so the order decides which message the user sees, and later tests may rely on earlier
 * ones having passed. Lengths go through textLength, so that a limit of 12 means characters and
 * not UTF-8 bytes.
 */
#include "account/AccountRules.h"

namespace muyou {

namespace {

// Both limits are included: for 6 and 12, lengths 6 and 12 pass while 5 and 13 fail.
bool lengthBetween(const std::string& text, std::size_t least, std::size_t most) {
    const std::size_t length = textLength(text);
    return length >= least && length <= most;
}

}  // namespace

// Counts UTF-16 units from the lead bytes of UTF-8 text. "a沐😀" is 1 + 3 + 4 = 8 bytes and gives 1
// + 1 + 2 = 4 units.
std::size_t textLength(const std::string& text) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte & 0xC0) == 0x80) continue;  // continuation byte
        units += byte >= 0xF0 ? 2 : 1;        // four-byte sequences are two UTF-16 units
    }
    return units;
}

bool isMobilePhoneNumber(const std::string& phone) {
    // The size test comes first, which makes reading the first two characters valid. Counting
    // bytes is enough, since the loop below admits only ASCII digits, one byte each.
    if (phone.size() != 11 || phone[0] != '1') return false;
    if (phone[1] != '3' && phone[1] != '5' && phone[1] != '8') return false;
    for (char c : phone) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

std::optional<AccountInputProblem> checkPhoneForCode(const std::string& phone, CodePurpose purpose) {
    if (phone.empty()) return AccountInputProblem{"请输入手机号", AccountField::Phone};
    if (!isMobilePhoneNumber(phone)) {
        return AccountInputProblem{purpose == CodePurpose::SignUp ? "请输入正确手机号码" : "手机号输入不正确",
                                   AccountField::Phone};
    }
    return std::nullopt;
}

// The tests for empty fields must precede the comparison: two empty passwords are equal and would
// otherwise pass. The agreement comes last, so its message appears only once the fields are in
// order; it names no field, and its toast stays twice the default time.
std::optional<AccountInputProblem> checkSignUp(const std::string& phone, const std::string& code,
                                               const std::string& password, const std::string& repeat,
                                               bool agreementAccepted) {
    if (phone.empty()) return AccountInputProblem{"请输入手机号", AccountField::Phone};
    if (code.empty()) return AccountInputProblem{"请输入手机验证码", AccountField::Code};
    if (password.empty()) return AccountInputProblem{"请输入密码", AccountField::Password};
    if (repeat.empty()) return AccountInputProblem{"请重复输入密码", AccountField::Repeat};
    if (password != repeat) return AccountInputProblem{"两次输入的密码不一致", AccountField::Repeat};
    if (!agreementAccepted) return AccountInputProblem{"请阅读并同意沐柚用户协议", AccountField::None, 1.0};
    return std::nullopt;
}

std::optional<AccountInputProblem> checkPasswordReset(const std::string& phone, const std::string& code,
                                                      const std::string& password, const std::string& repeat) {
    if (phone.empty()) return AccountInputProblem{"请输入手机号", AccountField::Phone};
    if (textLength(phone) != 11) return AccountInputProblem{"手机号位数不正确", AccountField::Phone};
    if (code.empty()) return AccountInputProblem{"请输入手机验证码", AccountField::Code};
    if (password.empty()) return AccountInputProblem{"请输入密码", AccountField::Password};
    // Tested before the repeat is looked at, so a password of 3 characters with an empty repeat
    // reports the length, not the missing repeat.
    if (!lengthBetween(password, 6, 12)) return AccountInputProblem{"密码位数不正确", AccountField::Password};
    if (repeat.empty()) return AccountInputProblem{"请重复输入密码", AccountField::Repeat};
    // A repeat of the wrong length sends the user back to the new password, not to the repeat.
    if (!lengthBetween(repeat, 6, 12)) return AccountInputProblem{"密码位数不正确", AccountField::Password};
    if (password != repeat) return AccountInputProblem{"两次输入的密码不一致", AccountField::Repeat};
    return std::nullopt;
}

std::optional<AccountInputProblem> checkPasswordChange(const std::string& oldPassword,
                                                       const std::string& newPassword,
                                                       const std::string& confirmation,
                                                       const std::optional<std::string>& storedPassword) {
    constexpr double seconds = 0.8;
    if (oldPassword.empty()) return AccountInputProblem{"请输入原密码", AccountField::None, seconds};
    // The missing value is tested before it is dereferenced. As the old password is not empty
    // here, a stored empty text can never match either.
    if (!storedPassword || oldPassword != *storedPassword) {
        return AccountInputProblem{"原密码输入不正确", AccountField::None, seconds};
    }
    // Empty entries have length 0 and end here too, so they need no test of their own. A new
    // password of 8 characters with a confirmation of 5 gets the length message, not the mismatch
    // one.
    if (!lengthBetween(newPassword, 6, 12) || !lengthBetween(confirmation, 6, 12)) {
        return AccountInputProblem{"密码长度不符合规范", AccountField::None, seconds};
    }
    if (newPassword != confirmation) return AccountInputProblem{"两次输入密码不一致", AccountField::None, seconds};
    return std::nullopt;
}

std::optional<AccountInputProblem> checkEarlierPasswordChange(const std::string& oldPassword,
                                                              const std::string& newPassword,
                                                              const std::string& repeat) {
    if (oldPassword.empty()) return AccountInputProblem{"请输入原密码", AccountField::OldPassword};
    if (newPassword.empty()) return AccountInputProblem{"请输入新密码", AccountField::Password};
    if (repeat.empty()) return AccountInputProblem{"请重复输入新密码", AccountField::Repeat};
    // Both texts are known to be filled here, so this reports a real difference and not a missing
    // entry.
    if (newPassword != repeat) return AccountInputProblem{"两次输入的新密码不一致", AccountField::Repeat};
    return std::nullopt;
}

}  // namespace muyou
