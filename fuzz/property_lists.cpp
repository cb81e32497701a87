// Any bytes as a property-list file, binary or XML: decoded alone, read by each reader of the
// reference lists in Documents (the five list files are links to one file holding the input),
// and opened as the user defaults store. A decoded value is written back in both forms.

#include <cstdint>
#include <filesystem>
#include <span>

#include "FuzzSupport.h"
#include "home/CityList.h"
#include "home/UserPageRules.h"
#include "net/ReferenceLists.h"
#include "platform/core/Log.h"
#include "platform/core/PlistFile.h"
#include "platform/core/Sandbox.h"
#include "platform/core/UserDefaults.h"
#include "rentout/RentRecordTexts.h"

namespace {

namespace fs = std::filesystem;
using muyou::ReferenceLists;

const char* const kListFiles[] = {ReferenceLists::kCityFile, ReferenceLists::kVocationFile,
                                  ReferenceLists::kVocationWholeFile, ReferenceLists::kHoroscopeFile,
                                  ReferenceLists::kRentalrangeFile};

// The file every reader reads: the five list files link to it.
const fs::path& inputFile() {
    static const fs::path file = [] {
        fuzz::home();
        const fs::path input = platform::Sandbox::documents() / "input.plist";
        fuzz::writeFile(input, {});
        for (const char* name : kListFiles) fs::create_symlink(input, ReferenceLists::path(name));
        return input;
    }();
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::LogCapture quiet;
    const fs::path& input = inputFile();

    if (const auto value = platform::decodePlist(fuzz::text(data, size))) {
        (void)platform::jsonFromPlist(*value).dump();
        const auto xml = platform::encodePlist(*value, true);
        const auto binary = platform::encodePlist(*value, false);
        fuzz::require(platform::decodePlist(xml).has_value(), "a decoded value written as XML reads back");
        fuzz::require(platform::decodePlist(binary).has_value(), "a decoded value written in binary reads back");
    }

    fuzz::writeFile(input, {data, size});
    for (const char* name : kListFiles) (void)muyou::readReferenceList(name);
    (void)muyou::readRentTagNames();
    (void)muyou::cityNameForId(1);
    (void)muyou::cityIdForName("北京");

    platform::UserDefaults defaults(input);
    (void)defaults.stringForKey("kSavingKeyA");
    (void)defaults.integerForKey("a");
    (void)defaults.boolForKey("a");
    (void)defaults.dictionaryForKey("a");
    return 0;
}
