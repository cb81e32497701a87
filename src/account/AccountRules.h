#pragma once
// The input checks of the sign-up, forgotten-password and change-password forms, apart from the
// screens: each returns the first problem in the form's order (the text to show, the field that
// takes the focus, how long the toast stays) or none when the form may be sent. Lengths count
// characters as the text fields do (UTF-16 units).

#include <optional>
#include <string>

namespace muyou {

enum class AccountField { None, Phone, Code, Password, Repeat, OldPassword };

struct AccountInputProblem {
    std::string text;
    AccountField focus = AccountField::None;
    double seconds = 0.5;  // how long the toast stays

    bool operator==(const AccountInputProblem&) const = default;
};

// An 11-digit mobile number beginning 13, 15 or 18.
bool isMobilePhoneNumber(const std::string& phone);
// The length of a text as a text field counts it.
std::size_t textLength(const std::string& text);

// Before asking for an SMS code: the phone number given and well formed. The sign-up screen and
// the forgotten-password screen word the malformed number differently.
enum class CodePurpose { SignUp, PasswordReset };
std::optional<AccountInputProblem> checkPhoneForCode(const std::string& phone, CodePurpose purpose);

// "确定" on the sign-up form: every field filled, the two passwords equal, the agreement
// accepted. No format or length check.
std::optional<AccountInputProblem> checkSignUp(const std::string& phone, const std::string& code,
                                               const std::string& password, const std::string& repeat,
                                               bool agreementAccepted);

// "确定" on the forgotten-password form: a phone of 11 characters, a code, two passwords of 6 to
// 12 characters that are equal.
std::optional<AccountInputProblem> checkPasswordReset(const std::string& phone, const std::string& code,
                                                      const std::string& password, const std::string& repeat);

// "保存" on the change-password form: the old password equal to the stored one (none stored
// refuses every attempt), the new one and its confirmation of 6 to 12 characters and equal. The
// focus does not move; toasts stay 0.8 seconds.
std::optional<AccountInputProblem> checkPasswordChange(const std::string& oldPassword,
                                                       const std::string& newPassword,
                                                       const std::string& confirmation,
                                                       const std::optional<std::string>& storedPassword);

// "保存" on the earlier change-password form: old, new and repeated password given, the two new
// ones equal, the focus on the faulty field. No length rule (the server has its own) and no
// comparison with a stored password.
std::optional<AccountInputProblem> checkEarlierPasswordChange(const std::string& oldPassword,
                                                              const std::string& newPassword,
                                                              const std::string& repeat);

}  // namespace muyou
