/*
 * Reads a JSON registration file into a list of leaderboards and a list of achievements, and
 * answers lookups from them. Load empties both lists, checks the file as a whole, then passes each
 * JSON list through ReadList, which hands its objects one by one to a lambda that checks and
 * stores them. A fault in the whole file leaves both lists empty, while a fault in one entry costs
 * just that entry. The lookups return pointers into the lists, so a pointer kept across another
 * Load dangles.
 */
#include "PlatformDependent/Plugins/GameServiceRegistration.h"
#include "Runtime/Utilities/LogAssert.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

namespace fs = std::filesystem;
using nlohmann::json;

namespace
{
    // Far above any game's registration; a larger file is refused rather
    // than read whole into memory.
    const std::uintmax_t kLargestFile = 1 << 20;

    // Titles and descriptions stand on one line of the service's screens.
    bool IsOneLine(const std::string& text)
    {
        // The bytes are taken as unsigned because UTF-8 letters use values from 0x80 up, which a
        // signed char would make negative and so less than 0x20. Tabs are refused along with line
        // breaks; an empty text passes.
        for (unsigned char c : text)
            if (c < 0x20 || c == 0x7f)
                return false;
        return true;
    }

    bool IsNonEmptyLine(const json& object, const char* key)
    {
        // The order of the tests matters: operator[] on a const object needs the key to be there,
        // and get<std::string>() throws on a value that is not a string.
        return object.contains(key) && object[key].is_string() && !object[key].get<std::string>().empty() &&
               IsOneLine(object[key].get<std::string>());
    }

    // An optional one-line text: absent reads as "".
    bool IsOptionalLine(const json& object, const char* key)
    {
        // A key that is present with null is not absent, so it fails here; an empty string passes.
        return !object.contains(key) || (object[key].is_string() && IsOneLine(object[key].get<std::string>()));
    }

    struct Reader
    {
        // A reference, not a copy: the path must outlive the Reader.
        const std::string& path;

        void Skip(const std::string& entry, const char* field, const std::string& why) const
        {
            // An empty field drops the quoted part, so the text runs like: leaderboards[2] "title"
            // is missing or not a one-line text.
            ErrorString("game service: " + path + ": " + entry + (*field ? std::string(" \"") + field + "\"" : "") + " " +
                        why + "; the entry is left out");
        }
    };

    // Each object of the list under the key, with its place ("key[i]");
    // what is not a list or not an object is reported and left out.
    template <typename Read>
    void ReadList(const json& root, const char* key, const Reader& reader, Read read)
    {
        // A missing list is allowed and goes unreported.
        if (!root.contains(key))
            return;
        const json& list = root[key];
        if (!list.is_array())
        {
            reader.Skip(key, "", "is not a list");
            return;
        }
        // The index counts from 0 and includes entries that are left out, so a reported place
        // matches the position in the file.
        for (size_t i = 0; i < list.size(); ++i)
        {
            const std::string entry = std::string(key) + "[" + std::to_string(i) + "]";
            if (list[i].is_object())
                read(list[i], entry);
            else
                reader.Skip(entry, "", "is not an object");
        }
    }

    std::string Optional(const json& object, const char* key)
    {
        // Call this after IsOptionalLine has accepted the key, since get throws on a value that is
        // not a string.
        return object.contains(key) ? object[key].get<std::string>() : std::string();
    }
}

void GameServiceRegistration::Load(const std::string& path)
{
    // Clearing comes before the checks, so an early return can't leave entries of an earlier load
    // behind.
    m_Leaderboards.clear();
    m_Achievements.clear();
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    // A file that isn't there is no error: both lists stay empty and nothing is reported.
    if (!fs::exists(status))
        return;
    const std::string place = "game service: " + path;
    const char* const empty = "; leaderboards and achievements show their identifiers";
    if (!fs::is_regular_file(status))
    {
        ErrorString(place + " is not a file" + empty);
        return;
    }
    const std::uintmax_t size = fs::file_size(path, error);
    // A file of exactly 1048576 bytes still passes.
    if (!error && size > kLargestFile)
    {
        ErrorString(place + " is larger than " + std::to_string(kLargestFile) + " bytes: it is not a registration" + empty);
        return;
    }
    std::ifstream file(path, std::ios::binary);
    const std::string bytes = file ? std::string(std::istreambuf_iterator<char>(file), {}) : std::string();
    if (!file || file.bad())
    {
        ErrorString(place + " could not be read (" + strerror(errno) + ")" + empty);
        return;
    }
    // With false as the last argument a syntax error gives a discarded value instead of an
    // exception. An empty file ends up there too.
    const json root = json::parse(bytes, nullptr, false);
    if (root.is_discarded() || !root.is_object())
    {
        ErrorString(place + " is not a JSON object" + empty);
        return;
    }

    const Reader reader{path};
    // These hold names of accepted entries only, so one that was left out doesn't block a later
    // entry with the same name.
    std::set<std::string> categories, titles;
    ReadList(root, "leaderboards", reader, [&](const json& b, const std::string& entry) {
        if (!IsNonEmptyLine(b, "category"))
            reader.Skip(entry, "category", "is missing or not a one-line text");
        else if (!IsNonEmptyLine(b, "title"))
            reader.Skip(entry, "title", "is missing or not a one-line text");
        else if (categories.count(b["category"].get<std::string>()))
            reader.Skip(entry, "category", "\"" + b["category"].get<std::string>() + "\" is registered twice");
        // The service lists its leaderboards by title: two alike would be one.
        else if (titles.count(b["title"].get<std::string>()))
            reader.Skip(entry, "title", "\"" + b["title"].get<std::string>() + "\" is registered twice");
        else
        {
            // With category and title pairs A/Time, A/Score and B/Time, the first is kept, the
            // second fails on its category and the third on its title.
            categories.insert(b["category"].get<std::string>());
            titles.insert(b["title"].get<std::string>());
            m_Leaderboards.push_back({b["category"].get<std::string>(), b["title"].get<std::string>()});
        }
    });

    std::set<std::string> identifiers;
    ReadList(root, "achievements", reader, [&](const json& a, const std::string& entry) {
        // Each return leaves the lambda, not Load: the entry is dropped at its first fault and
        // ReadList goes on with the next.
        for (const char* key : {"identifier", "title"})
            if (!IsNonEmptyLine(a, key))
                return reader.Skip(entry, key, "is missing or not a one-line text");
        for (const char* key : {"achievedDescription", "unachievedDescription"})
            if (!IsOptionalLine(a, key))
                return reader.Skip(entry, key, "is not a one-line text");
        if (a.contains("hidden") && !a["hidden"].is_boolean())
            return reader.Skip(entry, "hidden", "is not true or false");
        // 100 passes, while -5, 2147483648 and 100.0 are refused, the last because it is stored as
        // a floating-point number.
        const bool points = !a.contains("maximumPoints") ||
                            (a["maximumPoints"].is_number_unsigned() && a["maximumPoints"].get<uint64_t>() <= uint64_t(INT_MAX)) ||
                            (a["maximumPoints"].is_number_integer() && a["maximumPoints"].get<int64_t>() >= 0 &&
                             a["maximumPoints"].get<int64_t>() <= INT_MAX);
        if (!points)
            return reader.Skip(entry, "maximumPoints", "is not a whole number from 0 to " + std::to_string(INT_MAX));
        const std::string identifier = a["identifier"].get<std::string>();
        // The insert tests and records in one step. It stands after the other checks so that a
        // faulty entry doesn't use up its identifier. Achievement titles, unlike leaderboard
        // titles, may repeat.
        if (!identifiers.insert(identifier).second)
            return reader.Skip(entry, "identifier", "\"" + identifier + "\" is registered twice");
        GameServiceAchievementInfo info;
        info.identifier = identifier;
        info.title = a["title"].get<std::string>();
        info.achievedDescription = Optional(a, "achievedDescription");
        info.unachievedDescription = Optional(a, "unachievedDescription");
        info.hidden = a.contains("hidden") && a["hidden"].get<bool>();
        // The range check above makes the narrowing to int lossless; an absent value counts as 0.
        info.maximumPoints = a.contains("maximumPoints") ? int(a["maximumPoints"].get<int64_t>()) : 0;
        m_Achievements.push_back(info);
    });
}

const std::string* GameServiceRegistration::FindLeaderboardTitle(const std::string& category) const
{
    // Load keeps categories unique, so the first match is the only one. An unknown category gives
    // null, which the caller must test for.
    for (const GameServiceLeaderboardInfo& b : m_Leaderboards)
        if (b.category == category)
            return &b.title;
    return nullptr;
}

const GameServiceAchievementInfo* GameServiceRegistration::FindAchievement(const std::string& identifier) const
{
    // The comparison is exact, including upper and lower case.
    for (const GameServiceAchievementInfo& a : m_Achievements)
        if (a.identifier == identifier)
            return &a;
    return nullptr;
}
