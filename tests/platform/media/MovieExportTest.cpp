// The movie export the chat uses before sending a video: MPEG-4 in, the same movie out as
// ".mp4"; anything else is offered no preset and exports nothing.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/media/MovieExport.h"
#include "platform/testing/Fixture.h"

namespace {

using platform::MovieExportSession;

class MovieExport : public platform::test::Fixture {
protected:
    // `brand` must be four characters, hence the padded "qt  ": the leading size field says 0x18 =
    // 24 bytes, which is 8 for size and type, 4 of brand, 4 zeros and 8 of compatible brands. The
    // 64 bytes after it are filler, not a playable movie.
    std::filesystem::path movie(const std::string& name, const std::string& brand) {
        const auto path = home() / name;
        // The explicit length keeps the leading zero bytes, and the split literal stops the "f" of
        // "ftyp" from being read as a third hex digit of \x18.
        std::string bytes("\0\0\0\x18" "ftyp", 8);
        bytes += brand;
        bytes.append(4, '\0').append("isommp42").append(64, '\x42');
        // The temporary stream closes at the end of this statement, so the file is complete before
        // its path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    static std::string contents(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

TEST_F(MovieExport, onlyAnMpeg4MovieIsOfferedThePreset) {
    struct Case {
        const char* what;
        std::filesystem::path file;
        bool offered;
    };
    // Each file that exists lists the same compatible brands, mp42 among them, so the QuickTime
    // case shows that the major brand decides.
    const Case cases[] = {
        {"MPEG-4", movie("a.mp4", "mp42"), true},
        {"ISO base media", movie("b.m4v", "isom"), true},
        {"QuickTime", movie("c.mov", "qt  "), false},
        {"missing", home() / "none.mov", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto presets = MovieExportSession::exportPresetsCompatibleWithAsset(c.file);
        EXPECT_EQ(!presets.empty(), c.offered);
        if (c.offered) {
            EXPECT_EQ(presets, std::vector<std::string>{platform::kMovieExportPresetHighestQuality});
        }
    }
}

TEST_F(MovieExport, anMpeg4MovieIsWrittenToTheOutputOnTheExportsThread) {
    const auto input = movie("capture.mov", "mp42");
    MovieExportSession session(input, platform::kMovieExportPresetHighestQuality);
    session.setOutputURL(home() / "capture.mp4");
    // Starts as the id of no thread, which tells a completion that never ran from one that did. It
    // is written on another thread, so read it only after waitUntilDone().
    std::thread::id doneOn;
    session.exportAsynchronously([&] { doneOn = std::this_thread::get_id(); });
    session.waitUntilDone();
    EXPECT_EQ(session.status(), MovieExportSession::Status::Completed);
    // An unreadable file gives an empty string, but the input has 88 bytes, so equality also
    // proves that the output exists.
    EXPECT_EQ(contents(home() / "capture.mp4"), contents(input));
    // The completion ran (on the export's thread) before the session reported its end.
    EXPECT_NE(doneOn, std::thread::id{});
    EXPECT_NE(doneOn, std::this_thread::get_id());
}

TEST_F(MovieExport, aMovieWithoutAPresetFailsAndWritesNothing) {
    const auto input = movie("capture.mov", "qt  ");
    MovieExportSession session(input, platform::kMovieExportPresetHighestQuality);
    session.setOutputURL(home() / "capture.mp4");
    // The session takes a null completion; the outcome is then read from status() and error()
    // after the wait.
    session.exportAsynchronously(nullptr);
    session.waitUntilDone();
    EXPECT_EQ(session.status(), MovieExportSession::Status::Failed);
    EXPECT_FALSE(session.error().empty());
    EXPECT_FALSE(std::filesystem::exists(home() / "capture.mp4"));
}

TEST_F(MovieExport, aMovieIsNeverExportedOverItself) {
    const auto input = movie("capture.mp4", "mp42");
    const auto before = contents(input);
    // The second path names the same file but compares unequal to `input` as a path, so comparing
    // the two paths as written would not catch it.
    for (const auto& output : {input, home() / "." / "capture.mp4"}) {
        SCOPED_TRACE(output.string());
        MovieExportSession session(input, platform::kMovieExportPresetHighestQuality);
        session.setOutputURL(output);
        session.exportAsynchronously(nullptr);
        session.waitUntilDone();
        EXPECT_EQ(session.status(), MovieExportSession::Status::Failed);
        EXPECT_EQ(contents(input), before);
    }
}

}  // namespace
