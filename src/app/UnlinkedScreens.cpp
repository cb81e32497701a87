/*
 * Opens a screen from its name and a line of text. The name picks a function out of a fixed table,
 * the text is split into words, and the function checks the words, makes the screen and pushes it
 * on the navigation stack in front. That stack is looked up afresh for each request, so only the
 * table lasts between calls. Errors travel back as text through the same return value, where an
 * empty text means success. A new screen needs one entry in the table, and the list of names
 * follows from it.
 */
#include "app/UnlinkedScreens.h"

#include <functional>
#include <map>
#include <memory>
#include <sstream>

#include "account/LoginViewController.h"
#include "chat/friendListViewController.h"
#include "diary/ChatFriendActionController.h"
#include "diary/MoodDiaryViewController.h"
#include "diary/PretendFriendsDynamicController.h"
#include "platform/views/core/Application.h"
#include "platform/views/core/Window.h"
#include "platform/views/screens/NavigationController.h"
#include "platform/views/screens/TabBarController.h"
#include "profile/FollowListViewController.h"
#include "profile/MyInfoViewController1.h"
#include "posts/RequirementMapViewController.h"
#include "posts/RequirementSkillPublishController.h"
#include "posts/SkillsDetailsViewController.h"
#include "wallet/WalletScreens.h"
#include "wallet/rechargeViewController.h"
#include "wallet/withdrawViewController.h"

namespace muyou {

namespace {

using platform::NavigationController;
using platform::ViewController;

// The navigation stack the person looks at: what the root presents, and so on, and of a tab bar
// the selected tab's.
NavigationController* frontNavigation() {
    platform::Window* window = platform::Application::shared().keyWindow();
    if (!window || !window->rootViewController()) return nullptr;
    ViewController* front = window->rootViewController().get();
    // Goes one level deeper per turn. A presented controller is taken before a selected tab
    // because it covers the tabs: a tab bar whose selected stack presents another stack is walked
    // as tab bar, selected stack, presented stack. A tab bar without a selected tab ends the walk
    // on itself.
    while (front) {
        if (auto* presented = front->presentedViewController()) {
            front = presented;
        } else if (auto* tabs = dynamic_cast<platform::TabBarController*>(front); tabs && tabs->selectedViewController()) {
            front = tabs->selectedViewController();
        } else {
            break;
        }
    }
    // Null when the walk ends on anything but a navigation stack, for example on a plain
    // controller presented over one; the stack underneath is not used instead.
    return dynamic_cast<NavigationController*>(front);
}

// Splits at white space, a run of it counting as one gap, so "  42  skill " gives "42" and "skill"
// and a blank text gives an empty list. There is no quoting: an argument cannot contain a space.
std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> list;
    for (std::string word; in >> word;) list.push_back(word);
    return list;
}

using Opener = std::function<std::string(NavigationController&, const std::vector<std::string>&)>;

std::string push(NavigationController& navigation, const std::shared_ptr<ViewController>& screen) {
    screen->setHidesBottomBarWhenPushed(true);
    navigation.pushViewController(screen, true);
    // The empty text is the success answer, which lets an opener return the result of the push as
    // its own.
    return "";
}

// A screen made with its default values and pushed.
template <typename Screen>
Opener plain() {
    // The words are ignored, so extra ones after such a name raise no error.
    return [](NavigationController& navigation, const std::vector<std::string>&) {
        return push(navigation, std::make_shared<Screen>());
    };
}

// A follow list: through the friend list's own operation when the friend list is in front (it
// hands over its friends), else on its own with no friends.
template <typename List>
Opener followList(void (friendListViewController::*operation)()) {
    return [operation](NavigationController& navigation, const std::vector<std::string>&) {
        // With an empty stack the cast of a null pointer gives null, and the list is opened on its
        // own. The friend list's operation returns nothing, so success is reported once it has
        // run.
        if (auto* friends = dynamic_cast<friendListViewController*>(navigation.topViewController())) {
            (friends->*operation)();
            return std::string();
        }
        return push(navigation, std::make_shared<List>());
    };
}

// A social sign-in of the login screen, which no control of the screen starts: on the login
// screen in front, else on one pushed as the tab bar's gate pushes it (back to the first tab).
Opener socialSignIn() {
    // Static, so the opener below can use the map without capturing it and it is still there after
    // this function has returned.
    static const std::map<std::string, void (LoginViewController::*)()> entries{
        {"qq", &LoginViewController::button},
        {"weixin", &LoginViewController::weixinLogin},
        {"weibo", &LoginViewController::weiboLogin},
    };
    return [](NavigationController& navigation, const std::vector<std::string>& args) {
        // The end iterator stands both for an unknown word and for a wrong number of words, so one
        // test covers both.
        const auto entry = args.size() == 1 ? entries.find(args[0]) : entries.end();
        if (entry == entries.end()) return std::string("LoginViewController takes \"qq\", \"weixin\" or \"weibo\"");
        ViewController* top = navigation.topViewController();
        // Takes a shared pointer to the screen in front, so that both ways of getting a login
        // screen end in the same owned variable; a screen of another type gives null.
        auto login = top ? std::dynamic_pointer_cast<LoginViewController>(top->sharedFromThis()) : nullptr;
        if (!login) {
            login = std::make_shared<LoginViewController>();
            push(navigation, login);
        }
        login->view();  // its answers are observed from view load on
        ((*login).*(entry->second))();
        return std::string();
    };
}

// The table is built on the first call and then shared. As a map it is ordered by name, not by the
// order written here.
const std::map<std::string, Opener>& openers() {
    static const std::map<std::string, Opener> table{
        {"myWalletViewController", plain<myWalletViewController>()},
        {"rechargeViewController", plain<rechargeViewController>()},
        {"withdrawViewController", plain<withdrawViewController>()},
        {"settingPwdViewController", plain<settingPwdViewController>()},
        {"setPwdViewController", plain<setPwdViewController>()},
        {"changePayPassWordViewController", plain<changePayPassWordViewController>()},
        {"myAttentionViewController", followList<myAttentionViewController>(&friendListViewController::attention)},
        {"myFansViewController", followList<myFansViewController>(&friendListViewController::fansList)},
        {"LoginViewController", socialSignIn()},
        {"MyInfoViewController1",
         [](NavigationController& navigation, const std::vector<std::string>&) {
             return push(navigation, std::make_shared<MyInfoViewController1>());
         }},
        {"MoodDiaryViewController",
         [](NavigationController& navigation, const std::vector<std::string>& args) {
             auto diary = std::make_shared<MoodDiaryViewController>();
             // Without a word the diary keeps its default user; words after the first are ignored.
             if (!args.empty()) diary->setUserID(args[0]);
             return push(navigation, diary);
         }},
        {"ChatFriendActionController",
         [](NavigationController& navigation, const std::vector<std::string>&) {
             return push(navigation, std::make_shared<ChatFriendActionController>());
         }},
        {"PretendFriendsDynamicController",
         [](NavigationController& navigation, const std::vector<std::string>&) {
             return push(navigation, std::make_shared<PretendFriendsDynamicController>());
         }},
        {"RequirementSkillPublishController",
         [](NavigationController& navigation, const std::vector<std::string>& args) {
             // Checked strictly because the flag below only compares with "skill": without this
             // test a misspelt word would quietly open the demand form.
             if (args.size() != 1 || (args[0] != "skill" && args[0] != "demand")) {
                 return std::string("RequirementSkillPublishController takes \"skill\" or \"demand\"");
             }
             auto form = std::make_shared<RequirementSkillPublishController>();
             form->isPublish = args[0] == "skill";
             form->isShowBack = true;
             return push(navigation, form);
         }},
        {"RequirementMapViewController",
         [](NavigationController& navigation, const std::vector<std::string>&) {
             return push(navigation, std::make_shared<RequirementMapViewController>());
         }},
        {"SkillsDetailsViewController",
         [](NavigationController& navigation, const std::vector<std::string>& args) {
             // The count is tested first, so args[1] is read only when it exists. For example "77
             // demand 12" passes and gives post "77", a demand and owner "12", while "77" alone
             // gets the message.
             if (args.size() < 2 || args.size() > 3 || (args[1] != "skill" && args[1] != "demand")) {
                 return std::string("SkillsDetailsViewController takes a post id, \"skill\" or \"demand\", and the "
                                    "owner's id when the post is someone else's");
             }
             auto detail = std::make_shared<SkillsDetailsViewController>();
             detail->_id = args[0];
             detail->isSkillDetail = args[1] == "skill";
             // With two words userId keeps its default, which is how the caller says that the post
             // is not someone else's.
             if (args.size() == 3) detail->userId = args[2];
             return push(navigation, detail);
         }},
    };
    return table;
}

}  // namespace

// The name is looked up before the stack, so an unknown name is reported as such even when no
// window is up. The opener takes the stack by reference and relies on the null test made here.
std::string openUnlinkedScreen(const std::string& name, const std::string& argument) {
    const auto opener = openers().find(name);
    if (opener == openers().end()) return "no screen is named \"" + name + "\"";
    NavigationController* navigation = frontNavigation();
    if (!navigation) return "no navigation stack is in front to push \"" + name + "\" on";
    return opener->second(*navigation, words(argument));
}

std::vector<std::string> unlinkedScreenNames() {
    std::vector<std::string> names;
    // Names come in the map's byte order, capitals before small letters:
    // "SkillsDetailsViewController" stands before "changePayPassWordViewController".
    for (const auto& [name, opener] : openers()) names.push_back(name);
    return names;
}

}  // namespace muyou
