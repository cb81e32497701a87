/*
 * Turns the text of a script into commands and works the running app with them. Parsing checks
 * every line against a table of verbs and gives up at the first faulty one, so a script with a
 * syntax error yields no commands to run. The runner then takes the commands in order, finds views
 * and touches them through a test Driver, and stops at the first command that fails. Waiting goes
 * through the main run loop, which is advanced when its clock is manual and simply run when it is
 * real. Failure messages gather in one list per command and are printed with the script's name and
 * line.
 */
#include "desktop/ScriptRunner.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <map>
#include <ostream>
#include <system_error>

#include <fmt/format.h>

#include "platform/core/RunLoop.h"
#include "platform/testing/driver/Driver.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/ScrollView.h"
#include "platform/views/lists/CollectionView.h"
#include "platform/views/lists/TableViewCell.h"
#include "platform/views/screens/NavigationBar.h"
#include "platform/views/screens/TabBar.h"
#include "platform/views/web/ImageDownloader.h"
#include "platform/views/web/WebImage.h"
#include "platform/views/core/Application.h"
#include "platform/views/overlays/ProgressHUD.h"
#include "platform/views/overlays/StatusHUD.h"

namespace platform::desktop {

using test::Driver;

namespace {

// The arguments each verb takes.
enum class Shape {
    None,          // back, settle, quit
    Text,          // tap, tapTab, tapAlert, type, swipe, swipeRow, pull, scrollTo, snapshot: one
                   // text (the rest of the line)
    OptionalText,  // dump [FILE]
    TwoTexts,      // typeInto FIELD TEXT, replace FIELD TEXT
    Seconds,       // wait SECONDS
    TextSeconds,   // waitFor TEXT [SECONDS], waitGone TEXT [SECONDS], hold TEXT [SECONDS]
    TwoTextsSeconds,  // waitForIn PLACE TEXT [SECONDS], waitForPicture PLACE NAME [SECONDS]
    WordOptionalText,  // open SCREEN [ARGUMENT]
};

// The table that parsing goes by. A new verb needs an entry here and a branch in runCommand, which
// reads the arguments by position and relies on the shape given here to have put them there.
const std::map<std::string, Shape, std::less<>>& verbs() {
    static const std::map<std::string, Shape, std::less<>> table{
        {"tap", Shape::Text},         {"tapTab", Shape::Text},     {"back", Shape::None},
        {"type", Shape::Text},        {"typeInto", Shape::TwoTexts}, {"wait", Shape::Seconds},
        {"waitFor", Shape::TextSeconds}, {"settle", Shape::None},  {"swipe", Shape::Text},  {"scrollTo", Shape::Text},
        {"snapshot", Shape::Text},    {"dump", Shape::OptionalText}, {"quit", Shape::None},
        {"hold", Shape::TextSeconds}, {"replace", Shape::TwoTexts}, {"tapAlert", Shape::Text},
        {"pull", Shape::Text},        {"swipeRow", Shape::Text},   {"waitGone", Shape::TextSeconds},
        {"waitForIn", Shape::TwoTextsSeconds}, {"waitForPicture", Shape::TwoTextsSeconds},
        {"tapBar", Shape::Text},
        {"tapImage", Shape::Text},
        {"open", Shape::WordOptionalText},
    };
    return table;
}

// A carriage return counts as space, so lines ending in "\r\n" lose it when trimmed. A newline is
// not in the set because parseScript has already split the text there.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The result points into the characters of `s` and lives no longer than they do.
std::string_view trim(std::string_view s) {
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

// One argument taken from the front of `rest`: a quoted one, a word, or (`toEnd`) the rest of
// the line. None with `error` set for an unfinished quote.
std::optional<std::string> takeArgument(std::string_view& rest, bool toEnd, std::string& error) {
    rest = trim(rest);
    if (rest.empty()) return std::nullopt;
    if (rest.front() != '"') {
        // With `toEnd` the end is already the end of the line and the loop below does not run.
        // Otherwise it stops at the first space: from `Name Ada L` it takes "Name" and leaves "
        // Ada L". A quote counts only as the first character, so `say "hi"` taken to the end keeps
        // its quotes.
        std::size_t end = toEnd ? rest.size() : 0;
        while (end < rest.size() && !isSpace(rest[end])) ++end;
        std::string word(trim(rest.substr(0, end)));
        rest.remove_prefix(end);
        return word;
    }
    std::string text;
    for (std::size_t i = 1; i < rest.size(); ++i) {
        const char c = rest[i];
        if (c == '"') {
            // The closing quote goes too: `"a b" 5` gives "a b" and leaves " 5".
            rest.remove_prefix(i + 1);
            return text;
        }
        if (c == '\\' && i + 1 < rest.size()) {
            const char next = rest[++i];
            text += next == 'n' ? '\n' : next;
            continue;
        }
        text += c;
    }
    // `rest` keeps the unfinished argument, so a caller that does not look at `error` still finds
    // text left over.
    error = "a quote is not closed";
    return std::nullopt;
}

std::optional<double> parseSeconds(std::string_view text) {
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole word has to be the number, so "5s" is refused. from_chars also reads "inf" and
    // "nan", which the finite check turns away; a negative time is refused as well.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value) || value < 0) return std::nullopt;
    return value;
}

// The arguments of a command of `shape` from the text after its verb; an error message when
// they do not fit.
std::string parseArguments(Shape shape, std::string_view rest, ScriptCommand& command) {
    std::string error;
    // Each call eats its argument from `rest`, so the calls must follow the order of the arguments
    // in the script. What is left after the last one is judged at the end of the function.
    auto next = [&](bool toEnd) { return takeArgument(rest, toEnd, error); };
    const std::string& verb = command.verb;
    switch (shape) {
        case Shape::None:
            break;
        case Shape::Text:
        case Shape::OptionalText: {
            auto text = next(true);
            if (!error.empty()) return error;
            // An empty quoted text counts as none: `tap ""` is an error, and `dump ""` is the same
            // as `dump`, with `args` left empty.
            if (!text || text->empty()) {
                if (shape == Shape::OptionalText) break;
                return verb + " needs a text";
            }
            command.args.push_back(std::move(*text));
            break;
        }
        case Shape::TwoTexts: {
            auto field = next(false);
            if (!error.empty()) return error;
            auto text = next(true);
            if (!error.empty()) return error;
            // Only a missing argument is an error here. `replace Name ""` passes with an empty
            // text. The second argument runs to the end of the line, so `typeInto Name Ada L`
            // types "Ada L" without quotes.
            if (!field || !text) return verb + " needs a field and a text";
            command.args = {std::move(*field), std::move(*text)};
            break;
        }
        case Shape::WordOptionalText: {
            auto word = next(false);
            if (!error.empty()) return error;
            if (!word || word->empty()) return verb + " needs a name";
            command.args.push_back(std::move(*word));
            auto text = next(true);
            if (!error.empty()) return error;
            // `args` always gets two entries for this shape, the second one empty when it was not
            // given, so that runCommand can read args[1] without a check.
            command.args.push_back(text.value_or(""));
            break;
        }
        case Shape::TwoTextsSeconds: {
            auto place = next(false);
            if (!error.empty()) return error;
            auto text = next(false);
            if (!error.empty()) return error;
            if (!place || !text) return verb + " needs a place and a text";
            command.args = {std::move(*place), std::move(*text)};
            // Both texts before this are single words unless quoted, which leaves the third for
            // the limit. An unclosed quote here gives no word but stays in `rest`, and the check
            // at the end of the function refuses it.
            if (auto word = next(false)) {
                command.seconds = parseSeconds(*word);
                if (!command.seconds) return verb + ": \"" + *word + "\" is not a number of seconds";
            }
            break;
        }
        case Shape::Seconds: {
            auto word = next(false);
            if (!error.empty()) return error;
            // A missing word and a word that is no number end in the same error, so runCommand may
            // read the seconds of a `wait` without a check.
            command.seconds = word ? parseSeconds(*word) : std::nullopt;
            if (!command.seconds) return verb + " needs a number of seconds";
            break;
        }
        case Shape::TextSeconds: {
            // Quotes settle where the text ends, so a number inside them stays text: `waitFor
            // "Room 5"` waits for "Room 5" with the default limit. As the front is a quote, next()
            // gives either a text or an error, and the dereference below has a value.
            const bool quoted = !trim(rest).empty() && trim(rest).front() == '"';
            if (quoted) {
                auto text = next(false);
                if (!error.empty()) return error;
                command.args.push_back(std::move(*text));
                if (auto word = next(false)) {
                    command.seconds = parseSeconds(*word);
                    if (!command.seconds) return verb + ": \"" + *word + "\" is not a number of seconds";
                }
                break;
            }
            // Unquoted: a last word that is a number is the limit, unless it is the only word.
            std::string_view text = trim(rest);
            if (text.empty()) return verb + " needs a text";
            // `waitFor Room 5` waits up to 5 seconds for "Room", while `waitFor 5` has no space
            // and waits for the text "5". When the last word is no number the whole line is the
            // text.
            if (const auto space = text.find_last_of(" \t"); space != std::string_view::npos) {
                if (auto seconds = parseSeconds(text.substr(space + 1))) {
                    command.seconds = seconds;
                    text = trim(text.substr(0, space));
                }
            }
            command.args.emplace_back(text);
            // Returns at once because `rest` was read but not eaten; the check for leftovers below
            // would refuse the text itself.
            return {};
        }
    }
    // Catches what the shape has no place for, such as the "x" in `wait 5 x` or a word after
    // `back`.
    if (!trim(rest).empty()) return verb + ": unexpected \"" + std::string(trim(rest)) + "\" at the end";
    return {};
}

}  // namespace

ParsedScript parseScript(std::string_view text) {
    std::vector<ScriptCommand> commands;
    int lineNumber = 0;
    while (!text.empty()) {
        // The last line may lack its newline. Then `end` is npos, substr takes all that is left,
        // and the whole text is removed; npos + 1 would wrap to 0, remove nothing and loop
        // forever.
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Counted before blank lines and comments are skipped, so that messages give the line as
        // an editor shows it.
        ++lineNumber;
        line = trim(line);
        // A '#' starts a comment only at the front of a line. Further on it belongs to the
        // argument, as in `tap #1`.
        if (line.empty() || line.front() == '#') continue;

        std::size_t verbEnd = 0;
        while (verbEnd < line.size() && !isSpace(line[verbEnd])) ++verbEnd;
        ScriptCommand command;
        command.line = lineNumber;
        command.verb = std::string(line.substr(0, verbEnd));
        const auto verb = verbs().find(command.verb);
        // The commands read so far are dropped: the result is either the whole script or one
        // error.
        if (verb == verbs().end()) return ScriptSyntaxError{lineNumber, "unknown command \"" + command.verb + "\""};
        if (std::string error = parseArguments(verb->second, line.substr(verbEnd), command); !error.empty()) {
            return ScriptSyntaxError{lineNumber, error};
        }
        commands.push_back(std::move(command));
    }
    return commands;
}

// The names come out in alphabetical order, as the map keeps its keys sorted.
std::vector<std::string> scriptVerbs() {
    std::vector<std::string> names;
    for (const auto& [verb, shape] : verbs()) names.push_back(verb);
    return names;
}

// The two streams are kept by reference and must outlive the runner.
ScriptRunner::ScriptRunner(std::string name, std::ostream& out, std::ostream& err, Hooks hooks)
    : name_(std::move(name)), out_(out), err_(err), hooks_(std::move(hooks)) {}

ScriptOutcome ScriptRunner::run(const std::vector<ScriptCommand>& commands) {
    for (const ScriptCommand& command : commands) {
        // Handled before any work on the command: what follows in the script does not run, and the
        // outcome is told apart from reaching the end.
        if (command.verb == "quit") return ScriptOutcome::Quit;
        std::vector<std::string> failures;
        bool done = false;
        {
            // The driver's failures become this command's; the reporter in force before comes back.
            const Driver::FailureReporter before = Driver::failureReporter();
            // The reporter writes into this command's own list, which goes away at the end of the
            // turn, so the earlier reporter is put back before that.
            Driver::setFailureReporter([&](const char*, int, const std::string& message) { failures.push_back(message); });
            try {
                done = runCommand(command, failures);
            } catch (const test::DriverFailure&) {
                // The exception ends the command, not the program; the lines below then report it
                // like a command that returned false.
                done = false;
            }
            Driver::setFailureReporter(before);
        }
        // Both conditions matter: a command that returned true still fails when the driver
        // reported a message on the way.
        if (done && failures.empty()) continue;
        err_ << name_ << ":" << command.line << ": " << command.verb << " failed";
        if (failures.empty()) failures.push_back("(no message)");
        for (const std::string& failure : failures) err_ << "\n" << failure;
        err_ << std::endl;
        return ScriptOutcome::Failed;
    }
    return ScriptOutcome::Finished;
}

bool ScriptRunner::runCommand(const ScriptCommand& command, std::vector<std::string>& failures) {
    Driver ui;
    const std::string& verb = command.verb;
    if (interrupted()) {
        failures.push_back("the app was told to end");
        return false;
    }
    // A person waits for a wait to go away before touching the screen: it covers the window.
    if (verb == "tap" || verb == "tapTab" || verb == "back" || verb == "typeInto" || verb == "swipe" ||
        verb == "scrollTo" || verb == "hold" || verb == "replace" || verb == "tapAlert" || verb == "pull" ||
        verb == "swipeRow" || verb == "tapBar" || verb == "tapImage" || verb == "open") {
        // `type`, the waits, `settle`, `snapshot` and `dump` are not in the list and go ahead
        // while an indicator shows, so a script can take a picture of the indicator itself.
        if (!waitWhileBusy(failures)) return false;
    }
    // Indexing `args` without a check rests on parseScript having fitted them to the verb's shape.
    // Commands put together in another way must carry the same arguments.
    if (verb == "tap") return tapText(ui, command.args[0]);
    if (verb == "tapImage") return tapImage(ui, command.args[0], failures);
    if (verb == "tapBar") return tapBar(command.args[0], failures);
    if (verb == "hold") return ui.longPress(ui.find(command.args[0]), command.seconds.value_or(defaultHoldSeconds));
    if (verb == "swipe") return swipe(command.args[0], failures);
    if (verb == "scrollTo") return ui.scrollToText(command.args[0]) != nullptr;
    if (verb == "tapTab") return ui.tapTab(command.args[0]);
    if (verb == "back") return ui.tapBack();
    if (verb == "type") return ui.typeText(command.args[0]);
    if (verb == "typeInto") return ui.typeInto(ui.find(command.args[0]), command.args[1]);
    if (verb == "replace") return ui.replaceText(ui.find(command.args[0]), command.args[1]);
    if (verb == "tapAlert") return ui.tapAlertButton(command.args[0]);
    if (verb == "pull") return pull(command.args[0], failures);
    if (verb == "swipeRow") return swipeRow(command.args[0], failures);
    // The same wait as `waitFor`, with the last argument asking for the text to be absent.
    if (verb == "waitGone") {
        return waitFor(command.args[0], command.seconds.value_or(defaultWaitForSeconds), failures, false);
    }
    if (verb == "waitForIn") {
        return waitForIn(command.args[0], command.args[1], command.seconds.value_or(defaultWaitForSeconds), failures);
    }
    if (verb == "waitForPicture") {
        return waitForPicture(command.args[0], command.args[1], command.seconds.value_or(defaultWaitForSeconds), failures);
    }
    if (verb == "open") {
        if (!hooks_.open) {
            failures.push_back("this program opens no screen by name");
            return false;
        }
        // The hook answers with an empty string when it opened the screen and with the reason when
        // it did not. After that the command still depends on settle().
        if (std::string failure = hooks_.open(command.args[0], command.args[1]); !failure.empty()) {
            failures.push_back(std::move(failure));
            return false;
        }
        return ui.settle();
    }
    if (verb == "settle") return ui.settle();
    if (verb == "wait") {
        RunLoop& loop = RunLoop::main();
        if (loop.clock().isManual()) {
            // As long as the app would run: replies under way arrive within the wait.
            loop.advanceUntil([] { return false; }, Duration(*command.seconds));
            return true;
        }
        // On a real clock the wait breaks off as soon as the app is told to end, and then counts
        // as failed.
        loop.runUntil([&] { return interrupted(); }, Duration(*command.seconds));
        if (interrupted()) failures.push_back("the app was told to end");
        return !interrupted();
    }
    if (verb == "waitFor") {
        return waitFor(command.args[0], command.seconds.value_or(defaultWaitForSeconds), failures);
    }
    if (verb == "snapshot") {
        const std::filesystem::path file = command.args[0];
        std::error_code ec;
        // The error code is not looked at; the command is judged by whether the picture was
        // written.
        if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
        // The hook, when there is one, takes the picture in the driver's place. The comma calls
        // ui.window() first and drops its result, so the value is that of ui.snapshot(file).
        const bool written = hooks_.snapshot ? hooks_.snapshot(file) : (ui.window(), ui.snapshot(file));
        if (!written) failures.push_back("could not write the snapshot " + file.string());
        return written;
    }
    if (verb == "dump") {
        const std::string tree = ui.dumpTree();
        if (command.args.empty()) {
            out_ << tree << std::flush;
            return true;
        }
        std::ofstream file(command.args[0], std::ios::binary | std::ios::trunc);
        file << tree;
        // Closed before the stream is tested, because buffered text may reach the disk only now
        // and a failed write would otherwise go unseen.
        file.close();
        if (!file) failures.push_back("could not write the tree to " + command.args[0]);
        return static_cast<bool>(file);
    }
    failures.push_back("the command is not known");  // parseScript lets no other verb through
    return false;
}

bool ScriptRunner::tapText(Driver& ui, const std::string& text) {
    // The tab bar's titles are tapTab's: a screen's button titled like a tab is the one meant.
    std::vector<View*> shown = ui.findByText(text);
    auto inTabBar = [](const View* view) {
        for (; view; view = view->superview()) {
            if (view->className() == "TabBar") return true;
        }
        return false;
    };
    // Tab titles are dropped only if the text also shows elsewhere. With "Messages" on a tab and
    // on a button, the button remains; with the tab alone, the tab is still tapped.
    if (std::any_of(shown.begin(), shown.end(), [&](View* v) { return !inTabBar(v); })) std::erase_if(shown, inTabBar);
    View* labelled = ui.findByAccessibilityLabel(text);
    if (shown.empty() && labelled) return ui.tap(*labelled);
    // A row's title under a whole-row button labelled the same: the finger lands on the button.
    if (shown.size() == 1 && labelled && labelled != shown.front()) {
        // Both rectangles are converted with the same null target so that they can be compared. A
        // title spanning x 16 to 116 and y 10 to 30 has its centre at (66, 20); a labelled view
        // covering 320 by 44 from the origin contains it and gets the tap.
        const Rect area = labelled->convertRectTo(labelled->bounds(), nullptr);
        const Rect textArea = shown.front()->convertRectTo(shown.front()->bounds(), nullptr);
        if (area.contains(Point{textArea.midX(), textArea.midY()})) return ui.tap(*labelled);
    }
    if (shown.size() == 1) return ui.tap(*shown.front());
    return ui.tap(text);  // says what shows the text: nothing, or several views
}

bool ScriptRunner::tapImage(Driver& ui, const std::string& name, std::vector<std::string>& failures) {
    auto named = [&](const ImageRef& image) { return image && image->name() == name; };
    // Buttons by the image or background they show now; other image views by their image.
    const std::vector<View*> found = ui.findAll([&](const View& v) {
        // Buttons are tested first and return here, whether or not the name fits, so the image
        // view test below sees other views only.
        if (const auto* button = dynamic_cast<const Button*>(&v)) {
            return named(button->currentImage()) || named(button->currentBackgroundImage());
        }
        const auto* image = dynamic_cast<const ImageView*>(&v);
        // An image view directly inside a button is left out, since the button already stands for
        // it. Otherwise one picture would be found twice, and the tap could go to the inner view.
        return image && named(image->image()) && !dynamic_cast<const Button*>(v.superview());
    });
    if (found.empty()) {
        failures.push_back(fmt::format("no view on screen shows the image \"{}\"\nThe view tree:\n{}", name, ui.dumpTree()));
        return false;
    }
    // Of several (a list's rows), the one highest on screen.
    auto top = [](const View* v) { return v->convertRectTo(v->bounds(), nullptr).minY(); };
    // `found` is not empty here, so min_element points at a view. With tops at 120, 64 and 176 the
    // second is tapped; of equal tops the first found wins.
    return ui.tap(**std::min_element(found.begin(), found.end(), [&](View* a, View* b) { return top(a) < top(b); }));
}

bool ScriptRunner::waitWhileBusy(std::vector<std::string>& failures) {
    RunLoop& loop = RunLoop::main();
    // A waiting status, or a spinning progress HUD over a screen (a list's first load).
    auto busy = [] {
        const StatusHUD* hud = StatusHUD::visible();
        // A status of another kind does not hold the script up, nor does a progress HUD whose mode
        // is not indeterminate.
        if (hud != nullptr && hud->kind() == StatusHUD::Kind::Wait) return true;
        const auto spinners = Driver().findAll<ProgressHUD>();
        return std::any_of(spinners.begin(), spinners.end(), [](const ProgressHUD* progress) {
            return progress->isShowing() && progress->mode() == ProgressHUDMode::Indeterminate;
        });
    };
    const Duration limit(defaultWaitForSeconds);
    // One deadline covers the whole wait, so indicators that follow one another share the limit
    // and do not each get a new one.
    const MonoTime deadline = loop.clock().monotonic() + std::chrono::duration_cast<MonoTime::duration>(limit);
    // Work already waiting on the loop gets its turn before the first look, as it may put an
    // indicator up or take it down.
    loop.runUntilIdle();
    // The state is looked at again after each stretch of the loop, which may have ended by the
    // condition, by an interruption or by running out of time. The deadline is judged only while
    // the screen is still busy.
    while (busy() && !interrupted()) {
        const MonoTime now = loop.clock().monotonic();
        if (now >= deadline) {
            failures.push_back(fmt::format("the screen was still busy after {:g} s", defaultWaitForSeconds));
            return false;
        }
        const auto left = std::chrono::duration_cast<Duration>(deadline - now);
        if (loop.clock().isManual()) {
            // Frame by frame, the clock standing still while a reply is on its way.
            loop.advanceUntil([&] { return !busy() || interrupted(); }, left);
        } else {
            loop.runUntil([&] { return !busy() || interrupted(); }, left);
        }
    }
    // An interruption makes the command fail even if the indicator went away at the same moment.
    if (interrupted()) failures.emplace_back("the app was told to end");
    return !interrupted();
}

bool ScriptRunner::swipe(const std::string& direction, std::vector<std::string>& failures) {
    const bool vertical = direction == "up" || direction == "down";
    if (!vertical && direction != "left" && direction != "right") {
        failures.push_back("swipe takes \"up\", \"down\", \"left\" or \"right\", not \"" + direction + "\"");
        return false;
    }
    Driver ui;
    if (vertical) {
        // The finger moves that way: up shows what lies below.
        ScrollView* list = ui.mainVerticalScrollView();
        if (!list) {
            failures.push_back("no view on screen scrolls up or down");
            return false;
        }
        // The finger covers 60 percent of the part of the list that can be seen: with 500 points
        // visible it moves 300, as -300 for "up" because y grows downwards.
        const double distance = 0.6 * ui.visibleRect(*list).height();
        return ui.swipe(*list, 0, direction == "up" ? -distance : distance);
    }
    // The last scroll view found is the front-most one: the tree is walked back to front.
    const auto scrollViews = ui.findAll<ScrollView>();
    // Only a view whose content is wider than itself counts, which passes over a plain vertical
    // list lying in front.
    const auto wide = std::find_if(scrollViews.rbegin(), scrollViews.rend(), [](const ScrollView* view) {
        return view->contentSize().width > view->bounds().size.width;
    });
    if (wide == scrollViews.rend()) {
        failures.push_back("no view on screen scrolls sideways");
        return false;
    }
    // Here the view's full width is the measure: at 320 points the finger moves 192, as -192 for
    // "left".
    const double distance = 0.6 * (*wide)->bounds().size.width;
    return ui.swipe(**wide, direction == "left" ? -distance : distance, 0);
}

bool ScriptRunner::pull(const std::string& direction, std::vector<std::string>& failures) {
    if (direction != "down" && direction != "up") {
        failures.push_back("pull takes \"down\" (refresh) or \"up\" (the next page), not \"" + direction + "\"");
        return false;
    }
    Driver ui;
    ScrollView* list = ui.mainVerticalScrollView();
    if (!list) {
        failures.push_back("no view on screen scrolls up or down");
        return false;
    }
    // The direction is the finger's, as in swipe(): pulling down asks for a refresh, pulling up
    // for the next page.
    return direction == "down" ? ui.pullToRefresh(*list) : ui.pullToLoadMore(*list);
}

bool ScriptRunner::tapBar(const std::string& text, std::vector<std::string>& failures) {
    Driver ui;
    // Front-most first: the bar of the screen in front.
    for (NavigationBar* bar : ui.findAll<NavigationBar>()) {
        // The search and the tap both stay within this one bar, so the same text elsewhere on the
        // screen does not get in the way. Bars that are off screen or lack the text are passed
        // over.
        if (ui.isOnScreen(*bar) && ui.within(*bar).shows(text)) return ui.within(*bar).tap(text);
    }
    failures.push_back("no navigation bar on screen shows \"" + text + "\"");
    return false;
}

bool ScriptRunner::swipeRow(const std::string& text, std::vector<std::string>& failures) {
    Driver ui;
    View* row = &ui.find(text);
    while (row && !dynamic_cast<TableViewCell*>(row)) row = row->superview();
    // The climb ended above the topmost view without meeting a table cell. A collection view's
    // cell does not count as a row here, though placeAround accepts it.
    if (!row) {
        failures.push_back("\"" + text + "\" is not in a row of a list");
        return false;
    }
    // Leftwards across most of the row: the row shows its actions.
    return ui.swipe(*row, -0.6 * row->bounds().size.width, 0);
}

namespace {
// The list row or tab around `view`, where a badge or a second text of the same thing shows.
const View* placeAround(const View& view) {
    // The climb starts with the view itself and stops at the nearest match, so for a cell nested
    // in another the inner one is the place.
    for (const View* v = &view; v; v = v->superview()) {
        if (dynamic_cast<const TableViewCell*>(v) || dynamic_cast<const CollectionViewCell*>(v) ||
            dynamic_cast<const TabBarButton*>(v)) {
            return v;
        }
    }
    return nullptr;
}

// Whether a row or tab around a view showing or labelled `place` has a view that `matches`.
bool placeHas(const Driver& ui, const std::string& place, const std::function<bool(const Driver&)>& matches) {
    // With no key window there is nothing to search, and answering false lets the caller's wait go
    // on until a window appears.
    if (!Application::shared().keyWindow()) return false;
    std::vector<View*> anchors = ui.findByText(place);
    if (View* labelled = ui.findByAccessibilityLabel(place)) anchors.push_back(labelled);
    // One fitting anchor is enough. If "Inbox" is both a screen's title and a tab, the title has
    // no row or tab around it and is passed over, while the tab is searched.
    return std::any_of(anchors.begin(), anchors.end(), [&](const View* anchor) {
        const View* around = placeAround(*anchor);
        return around && matches(ui.within(*around));
    });
}

// A bundled image's name without the ".png" or ".jpg" ending it may have been asked for with.
std::string_view bareName(std::string_view name) {
    // At most one ending is removed and case matters: "star.png" becomes "star", "star.PNG" stays.
    // The result points into the caller's string.
    for (std::string_view ending : {".png", ".jpg"}) {
        if (name.ends_with(ending)) return name.substr(0, name.size() - ending.size());
    }
    return name;
}

// Whether `image`, shown in `view`, is the picture NAME: a bundled one of that name, or the one
// downloaded from that address (decoded whole, or at the size the view shows it).
bool isPicture(const ImageRef& image, const std::string& name, const View& view) {
    if (!image) return false;
    // Both names lose their ending, so "star" and "star.png" match in either direction. An image
    // without a name can only match by the address it was downloaded from.
    if (!image->name().empty() && bareName(image->name()) == bareName(name)) return true;
    const ImageDownloader& downloader = ImageDownloader::shared();
    return image == downloader.memoryImage(name) || image == downloader.memoryImage(name, shownPixels(view));
}
}  // namespace

bool ScriptRunner::waitForIn(const std::string& place, const std::string& text, double seconds,
                             std::vector<std::string>& failures) {
    Driver ui;
    // Run anew at each check, with the place looked up again, so a row that was replaced during
    // the wait is found in its new form.
    auto shown = [&] {
        return placeHas(ui, place, [&](const Driver& inside) {
            return inside.shows(text) || inside.findByAccessibilityLabel(text) != nullptr;
        });
    };
    return waitUntil(shown, seconds, text, failures,
                     fmt::format("no row or tab showing \"{}\" showed \"{}\" within {:g} s", place, text, seconds));
}

bool ScriptRunner::waitForPicture(const std::string& place, const std::string& name, double seconds,
                                  std::vector<std::string>& failures) {
    Driver ui;
    auto shown = [&] {
        return placeHas(ui, place, [&](const Driver& inside) {
            return !inside.findAll([&](const View& view) {
                // An image view is judged by its one image; a button by either its image or its
                // background, as in tapImage.
                if (const auto* image = dynamic_cast<const ImageView*>(&view)) return isPicture(image->image(), name, view);
                if (const auto* button = dynamic_cast<const Button*>(&view)) {
                    return isPicture(button->currentImage(), name, view) ||
                           isPicture(button->currentBackgroundImage(), name, view);
                }
                return false;
            }).empty();
        });
    };
    return waitUntil(shown, seconds, name, failures,
                     fmt::format("no row or tab showing \"{}\" showed the picture {} within {:g} s", place, name, seconds));
}

bool ScriptRunner::waitFor(const std::string& text, double seconds, std::vector<std::string>& failures, bool toShow) {
    Driver ui;
    auto shown = [&] {
        // Without a key window nothing shows: a wait for a text goes on, while a wait for it to go
        // away is met at once.
        const bool showing = Application::shared().keyWindow() && (ui.shows(text) || ui.findByAccessibilityLabel(text));
        return showing == toShow;
    };
    return waitUntil(shown, seconds, text, failures,
                     toShow ? fmt::format("no view showed \"{}\" within {:g} s", text, seconds)
                            : fmt::format("\"{}\" still showed after {:g} s", text, seconds));
}

bool ScriptRunner::waitUntil(const std::function<bool()>& done, double seconds, const std::string& text,
                             std::vector<std::string>& failures, std::string message) {
    Driver ui;
    RunLoop& loop = RunLoop::main();
    const MonoTime deadline = loop.clock().monotonic() + std::chrono::duration_cast<MonoTime::duration>(Duration(seconds));
    // The order in the loop is a rule: the condition is tested before the interruption and the
    // deadline. A condition met just as time runs out still counts, and a limit of 0 seconds gets
    // one check.
    for (;;) {
        loop.runUntilIdle();
        if (done()) return true;
        if (interrupted()) {
            failures.push_back("the app was told to end while waiting for \"" + text + "\"");
            return false;
        }
        const MonoTime now = loop.clock().monotonic();
        if (now >= deadline) break;
        // What is left shrinks with each round: with a limit of 5 s begun at clock time 100 the
        // deadline is 105, and a round starting at 103 may take 2 s.
        const auto left = std::chrono::duration_cast<Duration>(deadline - now);
        if (loop.clock().isManual()) {
            // Frame by frame, the clock standing still while a reply is on its way.
            loop.advanceUntil([&] { return done() || interrupted(); }, left);
        } else {
            loop.runUntil([&] { return done() || interrupted(); }, left);
        }
    }
    // The tree shows what was on screen when the time ran out. `message` is the wait's own copy,
    // so it can be extended here.
    if (Application::shared().keyWindow()) message += "\nThe view tree:\n" + ui.dumpTree();
    failures.push_back(message);
    return false;
}

}  // namespace platform::desktop
