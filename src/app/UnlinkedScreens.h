#pragma once
// The screens that no control of the app opens yet, and the login screen's sign-ins that no
// control starts, by name, for a script's `open` (the desktop program's scripts): each screen is
// made and pushed on the navigation stack in front as its presenter would make and push it.
//
//   myAttentionViewController, myFansViewController
//                           the followed and followers lists; from the friend list in front, its
//                           own operations hand over its friends
//   LoginViewController qq|weixin|weibo
//                           the login screen's QQ, WeChat or Weibo sign-in, started on the login
//                           screen in front, else on one pushed as the tab bar's gate pushes it
//   MyInfoViewController1   the older "我的信息" editor
//   MoodDiaryViewController [USER]
//                           the diary as a collection; the own one, or USER's
//   ChatFriendActionController, PretendFriendsDynamicController
//                           the moments feed as a collection, and the empty moments list
//   RequirementSkillPublishController skill|demand
//                           the post form of that kind, with its back item
//   RequirementMapViewController
//                           the place picker
//   myWalletViewController  the wallet "账号金额", from which recharging, withdrawing and the
//                           pay-password menu are reached by their buttons
//   rechargeViewController, withdrawViewController, settingPwdViewController,
//   setPwdViewController, changePayPassWordViewController
//                           the wallet's screens on their own
//   SkillsDetailsViewController POST skill|demand [OWNER]
//                           a post's detail; OWNER, the owner's user id, when the post is someone
//                           else's

#include <string>
#include <vector>

namespace muyou {

// Pushes the screen `name` with `argument` (the rest of the script's line); what went wrong, or
// the empty text when it is open.
std::string openUnlinkedScreen(const std::string& name, const std::string& argument);

// The names openUnlinkedScreen knows.
std::vector<std::string> unlinkedScreenNames();

}  // namespace muyou
