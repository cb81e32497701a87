/*
 * Carries a sign-in from the request to the navigation after it, with the differences between
 * callers kept mostly in constant rows. signIn() sends the request and hands the reply to
 * runSignInSequence(), which deals with refusals and unusable replies first and then fills the
 * session, because the push alias and the IM login are read from it. autoLogin() takes the same
 * path with the stored phone number and password, unless automaticSignInHeld stops it. That flag
 * is the file's only mutable state.
 */
#include "account/SignInSequence.h"

#include <set>

#include "account/LoginViewController.h"
#include "account/AccountForms.h"
#include "account/AccountNavigation.h"
#include "account/RegisterViewController.h"
#include "account/StoredCredentials.h"
#include "net/NamedRequests.h"
#include "net/UserPersonalInfo.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/kits/IMKit.h"
#include "platform/kits/PushKit.h"
#include "ui/base/BaseViewController.h"
#include "ui/overlays/JRToast.h"

namespace muyou {

namespace {

using Row = SignInRow;

// The callers' rows.
const Row kLoginRow{.tags = Row::Tags::Xiaoxi,
                    .logsUserRecord = false,
                    .aliasOnlySecondPush = true,
                    .signalsBeforeIMLogin = false,
                    .needsUserRecord = false,
                    .quietWithoutRecord = false,
                    .failure = Row::Failure::LoginRewriting,
                    .navigation = Row::Navigation::LoginScreen};
const Row kSignUpRow{.tags = Row::Tags::FilteredLabel,
                     .logsUserRecord = true,
                     .aliasOnlySecondPush = false,
                     .signalsBeforeIMLogin = false,
                     .needsUserRecord = false,
                     .quietWithoutRecord = false,
                     .failure = Row::Failure::Toast,
                     .navigation = Row::Navigation::NewTabBarAfterSignUp};
const Row kForgottenPasswordRow{.tags = Row::Tags::FilteredLabel,
                                .logsUserRecord = true,
                                .aliasOnlySecondPush = false,
                                .signalsBeforeIMLogin = false,
                                .needsUserRecord = false,
                                .quietWithoutRecord = false,
                                .failure = Row::Failure::Toast,
                                .navigation = Row::Navigation::NewTabBarFirstTab};
// A copy of the row above, which must stay defined first because objects in one file are
// initialised in order. A change to that row also changes this one.
const Row kChangePasswordRow = kForgottenPasswordRow;
// navigate() posts nothing for Navigation::None, so this row needs signalsBeforeIMLogin to have
// the signal sent at all. quietWithoutRecord covers accepted replies only: a refused request still
// shows its toast when there is a screen.
const Row kAutomaticRow{.tags = Row::Tags::Absent,
                        .logsUserRecord = true,
                        .aliasOnlySecondPush = false,
                        .signalsBeforeIMLogin = true,
                        .needsUserRecord = true,
                        .quietWithoutRecord = true,
                        .failure = Row::Failure::Toast,
                        .navigation = Row::Navigation::None};

// The forced sign-out holds the automatic sign-in until the next launch or a sign-in by hand.
bool automaticSignInHeld = false;

constexpr double kToastSeconds = 0.5;
constexpr double kRewrittenToastSeconds = 1.0;
constexpr const char* kSignedInSignal = "changeTabBarLastItemColor";
constexpr const char* kAccountCreatedSignal = "registerSuccessPushMyInfo";

void post(const char* name) { platform::NotificationCenter::defaultCenter().post(name); }

void showFailure(const SignInContext& context, const Row& row, const StatusManager& status) {
    const std::string text = status.errDesc.value_or("");
    if (row.failure == Row::Failure::Toast) {
        // This toast is drawn on the screen's view, so without a screen the failure passes unseen.
        // The rewritten message below needs no screen, except to open the sign-up form.
        if (context.screen) account_forms::toast(*context.screen, text, kToastSeconds);
        return;
    }
    const LoginFailureMessage message = loginFailureMessage(text);
    JRToast::showWithText(message.text, kRewrittenToastSeconds);
    if (message.opensSignUp && context.screen) context.screen->pushViewControllerOfClass<RegisterViewController>();
}

// An absent value and an empty set are different answers: absent leaves the tags as they are,
// while a set is handed to the push kit as the tags to use.
std::optional<std::set<std::string>> firstPushTags(Row::Tags tags) {
    switch (tags) {
        case Row::Tags::Xiaoxi: return std::set<std::string>{"xiaoxi"};
        case Row::Tags::FilteredLabel: return platform::kits::PushKit::shared().filterValidTags({"标签"});
        case Row::Tags::Absent: return std::nullopt;
    }
    return std::nullopt;
}

// The IM login runs by itself; only its success changes anything (the automatic login).
void startIMLogin() {
    // Both values come from the session, so this must run after the record has been filled in. If
    // either is missing, no IM login starts and the phone sign-in carries on.
    const auto session = UserPersonalInfo::instance();
    if (!session->personChatId || !session->chatpwd) return;
    platform::kits::IMClient::shared().asyncLogin(
        *session->personChatId, *session->chatpwd,
        [](const platform::kits::IMLoginInfo&, const std::optional<platform::kits::IMError>& error) {
            if (!error) platform::kits::IMClient::shared().setIsAutoLoginEnabled(true);
        });
}

void navigate(const SignInContext& context, const Row& row) {
    switch (row.navigation) {
        case Row::Navigation::LoginScreen:
            // isPresent is tested first and wins when isHome is set too. The order of the callback
            // differs: a presented screen runs mySuccessBlock before it is dismissed, while a home
            // screen is popped first.
            if (context.isPresent) {
                if (context.mySuccessBlock) context.mySuccessBlock();
                if (context.screen) context.screen->dismissViewController(true);
            } else if (context.isHome) {
                if (context.screen) {
                    if (auto* navigation = context.screen->navigationController()) navigation->popViewController(true);
                }
                if (context.mySuccessBlock) context.mySuccessBlock();
            } else {
                installNewTabBar(context.selectItem);
                post(kSignedInSignal);
            }
            return;
        case Row::Navigation::NewTabBarAfterSignUp:
            // The tab is cut to 1 from above only: 0 stays 0, and 4 becomes 1.
            installNewTabBar(context.selectItem >= 1 ? 1 : context.selectItem);
            // A posted notification reaches only those already observing, so the new tab bar is
            // installed before either signal goes out.
            post(kSignedInSignal);
            post(kAccountCreatedSignal);
            return;
        case Row::Navigation::NewTabBarFirstTab:
            installNewTabBar(std::nullopt);
            post(kSignedInSignal);
            return;
        case Row::Navigation::None:
            return;
    }
}

}  // namespace

const SignInRow& signInRow(SignInCaller caller) {
    switch (caller) {
        case SignInCaller::Login: return kLoginRow;
        case SignInCaller::SignUp: return kSignUpRow;
        case SignInCaller::ForgottenPassword: return kForgottenPasswordRow;
        case SignInCaller::ChangePassword: return kChangePasswordRow;
        case SignInCaller::Automatic: return kAutomaticRow;
    }
    // Reached only with a value outside the enum; the function returns a reference and needs some
    // row to refer to.
    return kLoginRow;
}

std::string userRecordForLog(const Json& record) {
    if (!record.is_object()) return record.dump();
    // The two keys are erased from a copy, because runSignInSequence still needs chatpwd in the
    // record when it fills the session after logging.
    Json shown = record;
    shown.erase("token");
    shown.erase("chatpwd");
    return shown.dump();
}

void runSignInSequence(const SignInContext& context, const std::optional<Json>& data, const StatusManager& status) {
    const Row& row = signInRow(context.caller);
    // Dismissed ahead of every branch, so refused and unusable replies clear the waiting icon as
    // well.
    if (context.screen) context.screen->dismissWaitingIcon();
    if (status.networkStatus != 0) {
        showFailure(context, row, status);
        return;
    }
    // A missing "data" is turned into a value that the object check below can judge. For Automatic
    // it becomes a null Json, which fails the check and ends the sequence; for Login it becomes
    // {}, which passes, and the sequence goes on.
    const Json record = data ? *data : row.needsUserRecord ? Json() : Json::object();
    if (row.logsUserRecord) platform::logLine(userRecordForLog(record));
    // A user record that is no record fills nothing and ends the sign-in here, as a failure.
    if (!record.is_object()) {
        if (!row.quietWithoutRecord) showFailure(context, row, StatusManager::statusHead(kNoUserRecordText, 2));
        return;
    }
    const auto session = UserPersonalInfo::instance();
    session->setValuesForKeysWithDictionary(record);
    // Read after the session is filled, so that the alias belongs to the account just signed in:
    // an _id of 1024 gives "1024".
    const std::string alias = std::to_string(session->_id);

    auto& push = platform::kits::PushKit::shared();
    push.setTags(firstPushTags(row.tags), alias);
    // Storing waits until the reply has been accepted and holds a usable record, so a refused
    // attempt leaves the earlier stored pair in place.
    StoredCredentials::setPhone(context.phone);
    StoredCredentials::setPassword(context.password);
    // An automatic sign-in may already be under way when the hold is set; its late reply must not
    // lift the hold, hence the check on the caller.
    if (context.caller != SignInCaller::Automatic) automaticSignInHeld = false;
    if (row.aliasOnlySecondPush) push.setTags(std::nullopt, alias);
    if (row.signalsBeforeIMLogin) post(kSignedInSignal);
    // The IM login is asynchronous, so navigation follows at once without waiting for its result.
    startIMLogin();
    navigate(context, row);
}

void signIn(SignInContext context, std::function<void()> done) {
    if (context.caller != SignInCaller::Automatic && context.screen) context.screen->showWaitingIcon();
    // Copied out first because the context is moved into the callback within the same call.
    // Arguments have no fixed order of evaluation, so context.phone could already be empty when
    // read there.
    const std::string phone = context.phone;
    const std::string password = context.password;
    NamedRequests().login(phone, password,
                          [context = std::move(context), done = std::move(done)](const std::optional<Json>& data,
                                                                                 const StatusManager& status) {
                              runSignInSequence(context, data, status);
                              if (done) done();
                          });
}

bool autoLogin(const std::shared_ptr<BaseViewController>& screen) {
    // The hold is tested before the stored values are looked up. A true result at the end means
    // only that the request was sent, not that the sign-in succeeded.
    if (automaticSignInHeld) return false;
    auto stored = StoredCredentials::both();
    if (!stored) return false;
    signIn({.caller = SignInCaller::Automatic, .screen = screen, .phone = stored->phone, .password = stored->password});
    return true;
}

void holdAutomaticSignIn() { automaticSignInHeld = true; }

void resetAutomaticSignInHold() { automaticSignInHeld = false; }

}  // namespace muyou
