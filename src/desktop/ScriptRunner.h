#pragma once
// Scripts that drive the running app through the UI driver, for people and machines without a
// screen (and, in the window, to take screenshots). A script is text, one command a line; blank
// lines and lines starting with `#` are skipped:
//
//   tap TEXT                 taps the view showing TEXT (or, when none does, the one view whose
//                            accessibility label is TEXT: buttons that show only a picture; or
//                            the whole-row button so labelled over the title showing TEXT); a tab's
//                            title counts only when nothing else on screen shows TEXT
//   tapImage NAME            taps the button or image view showing the image named NAME (the
//                            highest on screen of several: a list's first row)
//   tapTab TITLE             taps the tab titled TITLE
//   back                     taps the back button of the front-most navigation bar
//   tapBar TEXT              taps the button showing TEXT in the front-most navigation bar that
//                            shows it (where a tab shows the same title)
//   hold TEXT [SECONDS]      holds the finger on the view showing TEXT for SECONDS (1 s unless
//                            given), then lifts it, as on a talk button
//   type TEXT                types TEXT into the first responder through its keyboard
//   typeInto FIELD TEXT      taps the field showing FIELD (its placeholder while empty), types
//   replace FIELD TEXT       taps the field showing FIELD and puts TEXT in place of what it holds
//   tapAlert BUTTON          taps the button titled BUTTON of the alert or sheet on screen
//   wait SECONDS             lets the app run that long
//   swipe left|right         swipes the front-most horizontal scroll view by most of its width
//   swipe up|down            swipes the main list (the scroll view on screen that scrolls up and
//                            down and shows the most) by most of its height; up shows what lies
//                            below, and the content flies on as after a flick (settle waits)
//   swipeRow TEXT            swipes leftwards across the list row showing TEXT (its actions show)
//   pull down|up             pulls the main list down to refresh it, or up for its next page
//   scrollTo TEXT            drags the main list, a page at a time, down to its end and back up
//                            to its top, until a view showing TEXT is wholly in view
//   waitFor TEXT [SECONDS]   lets the app run until a view shows TEXT or is labelled TEXT (10 s at most)
//   waitGone TEXT [SECONDS]  lets the app run until no view shows TEXT (10 s at most)
//   waitForIn PLACE TEXT [SECONDS]
//                            as waitFor, but TEXT must show in the list row or the tab that shows
//                            PLACE (a row's badge or last line, a tab's badge)
//   waitForPicture PLACE NAME [SECONDS]
//                            as waitForIn, for a picture in that row or tab: the bundled image
//                            NAME, or the one downloaded from the address NAME
//   open SCREEN [ARGUMENT]   pushes a screen that no control of the app opens yet on the navigation
//                            stack in front, as the screen's presenter would (the program names
//                            them; ARGUMENT, the rest of the line, is the record it opens, an id),
//                            or starts what no control of a screen starts on it (a sign-in)
//   settle                   lets the app run until nothing moves
//   snapshot FILE.png        writes what the screen shows to a PNG file
//   dump [FILE]              writes the view tree, to the file or to the output
//   quit                     ends the script and the app
//
// An argument is the rest of the line, or a word; wrap it in double quotes to keep spaces in a
// word or to end the rest of the line early (`typeInto "手机 号码" 138`); inside quotes \" is a
// quote, \\ a backslash and \n the return key.
//
// The taps and drags (tap, tapImage, tapTab, tapAlert, back, hold, typeInto, replace, swipe,
// swipeRow, pull, scrollTo) first let the app run while a
// wait covers the window, as a person waits for it to go away. Only the screen in front counts:
// a view of a screen under a pushed or presented one, or of a tab not selected, is not found.
//
// The whole script is read before anything runs, so a mistyped command fails at once. The first
// command that fails stops the script: its line, what failed and the view tree go to the error
// stream. Time runs on the main loop's clock: real time for the program, the manual clock in
// tests (where waiting moves the clock instead, a frame at a time, and stands it still while a
// reply or other real-time work is under way, so a reply arrives within a wait however slow the
// machine).

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform::test {
class Driver;
}  // namespace platform::test

namespace platform::desktop {

struct ScriptCommand {
    int line = 0;                      // 1-based, in the script's text
    std::string verb;                  // "tap", "waitFor", ...
    std::vector<std::string> args;     // as the verb takes them (see the list above)
    std::optional<double> seconds;     // wait, and waitFor's limit when given
};

struct ScriptSyntaxError {
    int line = 0;
    std::string message;
};

using ParsedScript = std::variant<std::vector<ScriptCommand>, ScriptSyntaxError>;

// Reads a script's text.
ParsedScript parseScript(std::string_view text);

// The verbs a script knows, in alphabetical order.
std::vector<std::string> scriptVerbs();

// How a script ended.
enum class ScriptOutcome {
    Finished,  // every command ran
    Quit,      // a `quit` command ended it
    Failed,    // a command failed; the error stream says which and why
};

class ScriptRunner {
public:
    // What the place the app runs in provides.
    struct Hooks {
        // Writes what the screen shows to a PNG; none: the key window drawn by the renderer at
        // the main screen's scale.
        std::function<bool(const std::filesystem::path&)> snapshot;
        // Whether the app was told to end (its window closed, a signal): the script stops.
        std::function<bool()> interrupted;
        // Pushes the screen named SCREEN with ARGUMENT (`open`); what went wrong, or the empty
        // text when it opened. None: the program opens no screen by name.
        std::function<std::string(const std::string& screen, const std::string& argument)> open;
    };

    // `name` names the script in messages (its file); `out` takes `dump` without a file,
    // `err` the failures.
    ScriptRunner(std::string name, std::ostream& out, std::ostream& err, Hooks hooks = {});

    // Runs the commands in order until one fails or quits.
    ScriptOutcome run(const std::vector<ScriptCommand>& commands);

    // The longest waitFor waits without a limit of its own.
    static constexpr double defaultWaitForSeconds = 10;
    // How long `hold` keeps the finger down unless told.
    static constexpr double defaultHoldSeconds = 1;

private:
    // Runs one command; the failure messages it reports go to `failures`.
    bool runCommand(const ScriptCommand& command, std::vector<std::string>& failures);
    // Until TEXT shows (`toShow`) or no longer shows.
    bool waitFor(const std::string& text, double seconds, std::vector<std::string>& failures, bool toShow = true);
    // Until TEXT shows in the list row or tab bar button that shows `place`.
    bool waitForIn(const std::string& place, const std::string& text, double seconds, std::vector<std::string>& failures);
    bool waitForPicture(const std::string& place, const std::string& name, double seconds,
                        std::vector<std::string>& failures);
    // Lets the app run until `done` holds while a window is up, `seconds` at most; else fails with
    // `message` and the view tree.
    bool waitUntil(const std::function<bool()>& done, double seconds, const std::string& text,
                   std::vector<std::string>& failures, std::string message);
    // The view showing TEXT, or the one labelled TEXT where none shows it or where it covers
    // the text (a whole-row button over the row's title).
    static bool tapText(test::Driver& ui, const std::string& text);
    // The button or image view on screen showing the image named NAME, the highest of several.
    static bool tapImage(test::Driver& ui, const std::string& name, std::vector<std::string>& failures);
    bool swipe(const std::string& direction, std::vector<std::string>& failures);
    bool pull(const std::string& direction, std::vector<std::string>& failures);
    bool swipeRow(const std::string& text, std::vector<std::string>& failures);
    bool tapBar(const std::string& text, std::vector<std::string>& failures);
    // Lets the app run while a wait covers the window (at most defaultWaitForSeconds).
    bool waitWhileBusy(std::vector<std::string>& failures);
    bool interrupted() const { return hooks_.interrupted && hooks_.interrupted(); }

    std::string name_;
    std::ostream& out_;
    std::ostream& err_;
    Hooks hooks_;
};

}  // namespace platform::desktop
