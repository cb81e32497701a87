#pragma once
// The reference lists: cities, industries, horoscopes and skill tags, kept as XML property lists
// in Documents, and the one place that knows their files. The launch calls
// creatPistAndLoadData(), which fetches each list whose file is missing and writes it atomically
// in the form its readers take; every screen that reads a list finds its file here.
//
//   "city.plist"          city id (decimal text) -> city name       ("city/findcitylist", level 2)
//   "vocation.plist"      industry id -> industry name              ("cacheData/getIndustryList")
//   "vocationWhole.plist" group name -> the group's industry records (same reply)
//   "horoscope.plist"     the horoscopes' record, as it came        ("cacheData/getHoroscopeList")
//   "rentalrange.plist"   skill-tag id -> tag name                  ("cacheData/getSkillTagList")
//
// A list whose request fails, or whose data has another shape than its readers take, writes no
// file, so that the next launch fetches it again. Nulls in the data are left out of the files (a
// property list holds none). A list whose files cannot all be written leaves none of them, so the
// next need of it (the launch, or a screen looking a name up) fetches it again. Main thread only.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/core/Json.h"

namespace muyou {

class ReferenceLists {
public:
    static constexpr const char* kCityFile = "city.plist";
    static constexpr const char* kVocationFile = "vocation.plist";
    static constexpr const char* kVocationWholeFile = "vocationWhole.plist";
    static constexpr const char* kHoroscopeFile = "horoscope.plist";
    static constexpr const char* kRentalrangeFile = "rentalrange.plist";

    // The full path of one of the files above in Documents.
    static std::filesystem::path path(const char* file);

    // Starts, in this order, the city, industry, horoscope and skill-tag loads whose files are
    // missing; returns at once.
    static void creatPistAndLoadData();
    // The full paths of the five files, each written to the log as it is asked for.
    static std::filesystem::path cityFilePath();
    static std::filesystem::path vocationFilePath();
    static std::filesystem::path vocationWholeFilePath();
    static std::filesystem::path horoscopeFilePath();
    static std::filesystem::path rentalrangeFilePath();
    static void loadCityDataOrNot();
    static void loadVocationDataOrNot();  // when either industry file is missing
    static void loadHoroscopeDataOrNot();
    static void loadrentalrangeDataOrNot();
    static void loadCityData();
    static void loadVocationData();
    // The same loads for a screen that waits on them: once the files are written (or could not
    // be), `loaded` gets the reply's data (the list of city records, or the industry groups).
    // Nothing is called when the load fails or the data has another shape.
    static void loadCityData(std::function<void(const platform::Json& cities)> loaded);
    static void loadVocationData(std::function<void(const platform::Json& groups)> loaded);
    static void loadHoroscopeData();
    static void loadRentalrangeData();

    // The one writer of "city.plist": id -> "areaName" of each record of a "city/findcitylist"
    // reply's data, by the rules above (nulls left out, data of another shape writes nothing, a
    // file that cannot be written is removed and logged). Whether the file was written; when it
    // was, kCityListWritten is posted on the default notification centre, so that a screen
    // showing a city id it could not name yet names it.
    static bool writeCityList(const platform::Json& cities);
    static constexpr const char* kCityListWritten = "ReferenceListsCityListWritten";

    // The name a list file of id -> name ("city.plist", "vocation.plist") gives an id: none when
    // the file is missing, the empty text when it lacks the id. A file is read and decoded once
    // and kept until it is rewritten (its inode, time or size changes), so a list of rows can
    // look a name up for every row.
    static std::optional<std::string> listedName(const char* file, double id);
    // How many times listedName() has read a file from disk, for checks of the cache.
    static std::size_t listFileReads();
    // The name loaded records give an id: a city's "areaName" among the cities, an industry's
    // "industrylist" among the groups; none when no record has the id.
    static std::optional<std::string> cityNameIn(const platform::Json& cities, double id);
    static std::optional<std::string> industryNameIn(const platform::Json& groups, double id);
};

}  // namespace muyou
