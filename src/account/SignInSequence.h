#pragma once
// What every phone sign-in does with the reply to "user/login": the session filled from the
// user record, the push alias (the user id in decimal) with the caller's tags, the phone number
// and password stored (account/StoredCredentials.h), the IM login started when the record holds
// both IM values (its outcome only turns the IM kit's automatic login on), then the caller's
// navigation and signals. Callers differ only in their row of signInRow(): the steps read top to
// bottom in runSignInSequence().
//
// An accepted reply whose "data" is not a record (a text, a list) fills nothing and ends the
// sequence after the log line as a failed sign-in: the screens show their failure with the text
// "登录失败"; the automatic sign-in stays silent. So does one without "data" for the automatic
// sign-in, which then neither registers an alias nor signals a signed-in tab bar without a
// session.
//
// The reply's user record goes to the log without "token" and "chatpwd". Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "net/CommonRequestService.h"

namespace muyou {

class BaseViewController;

// Who signs in.
enum class SignInCaller { Login, SignUp, ForgottenPassword, ChangePassword, Automatic };

struct SignInRow {
    // The first push call's tags: {"xiaoxi"}; {"标签"} through the push kit's tag filter; or
    // absent (the tags stay as they are).
    enum class Tags { Xiaoxi, FilteredLabel, Absent };
    // What a refused sign-in shows: the login screen's rewriting, or a toast of the status text
    // (0.5 seconds, centre of the screen's view).
    enum class Failure { LoginRewriting, Toast };
    // Step 11: the login screen's own (dismiss, pop, or a new tab bar on tab selectItem); a new
    // tab bar on the screen's selectItem cut to 1 then "registerSuccessPushMyInfo"; a new tab bar
    // on the first tab; or none (the signal went out before the IM login).
    enum class Navigation { LoginScreen, NewTabBarAfterSignUp, NewTabBarFirstTab, None };

    Tags tags;
    bool logsUserRecord;       // the record goes to the log (all but the login screen)
    bool aliasOnlySecondPush;  // after storing: the alias again, tags absent (login screen)
    bool signalsBeforeIMLogin; // "changeTabBarLastItemColor" before the IM login (automatic)
    bool needsUserRecord;      // an accepted reply without "data" ends the sequence (automatic);
                               // the other callers take it as an empty record
    bool quietWithoutRecord;   // a reply without a user record ends the sequence unseen (automatic)
    Failure failure;
    Navigation navigation;
};

const SignInRow& signInRow(SignInCaller caller);

// What a screen shows for an accepted sign-in reply that carries no user record.
inline constexpr const char* kNoUserRecordText = "登录失败";

// Where the sequence runs and what the caller's navigation needs.
struct SignInContext {
    SignInCaller caller = SignInCaller::Login;
    std::shared_ptr<BaseViewController> screen;  // waiting icon, toasts, navigation; kept
                                               // until the reply, as the request keeps it
    std::string phone;                         // the texts that were sent, to be stored
    std::string password;
    int selectItem = 0;                        // login screen and sign-up
    bool isHome = false;                       // login screen
    bool isPresent = false;
    std::function<void()> mySuccessBlock = {};
};

// Runs the sequence on the reply of a sign-in request.
void runSignInSequence(const SignInContext& context, const std::optional<Json>& data,
                       const StatusManager& status);

// Sends "user/login" with the context's phone and password and runs the sequence on the reply.
// Shows the screen's waiting indicator first unless the caller is the automatic sign-in. `done`
// runs after the sequence, whatever the outcome.
void signIn(SignInContext context, std::function<void()> done = {});

// The automatic sign-in: with a stored phone number and password, signs in again with them on
// the screen, without navigating. False, and nothing sent or shown, when either is missing or
// the automatic sign-in is held.
bool autoLogin(const std::shared_ptr<BaseViewController>& screen);

// Holds the automatic sign-in for the rest of the run (the forced sign-out): the phone number
// and password stay stored for the next launch, but the next home screen to load in this run
// would sign this device straight back in with them and take the account from the device that
// replaced it. A phone sign-in by hand frees it again.
void holdAutomaticSignIn();
// Frees it, as a new run starts (tests).
void resetAutomaticSignInHold();

// The user record as it goes to the log: without "token" and "chatpwd".
std::string userRecordForLog(const Json& record);

}  // namespace muyou
