#include "PlatformDependent/Plugins/GameServiceStore.h"
#include "Runtime/Utilities/StoredFiles.h"
#include "Runtime/Utilities/LogAssert.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;
using nlohmann::json;

namespace
{
    const int kStoreVersion = 1;

    bool IsText(const json& object, const char* key)
    {
        return object.contains(key) && object[key].is_string();
    }

    // Finite only: an infinite number would be written back as null, and
    // the store would no longer read.
    bool IsNumber(const json& object, const char* key)
    {
        return object.contains(key) && object[key].is_number() && std::isfinite(object[key].get<double>());
    }

    // A whole number that fits the 64-bit score: the parser keeps numbers
    // above the signed range as unsigned, which would wrap to negative.
    bool IsScoreValue(const json& object, const char* key)
    {
        if (!object.contains(key))
            return false;
        const json& v = object[key];
        if (v.is_number_unsigned())
            return v.get<uint64_t>() <= uint64_t(INT64_MAX);
        return v.is_number_integer();
    }

    // What a read found wrong, one line per entry left out.
    struct ReadReport
    {
        const std::string& path;
        int skipped = 0;
        bool quiet = false;

        void Skip(const std::string& entry, const std::string& field, const char* why)
        {
            ++skipped;
            if (quiet)
                return;
            ErrorString("game service: " + path + ": " + entry + (field.empty() ? "" : " \"" + field + "\"") + " " + why +
                        "; the entry is skipped");
        }
    };

    // The first field of a score that is missing or of the wrong kind, or "".
    const char* BadScoreField(const json& s)
    {
        if (!IsText(s, "category"))
            return "category";
        if (!IsText(s, "playerId"))
            return "playerId";
        if (!IsText(s, "alias"))
            return "alias";
        if (!IsScoreValue(s, "value"))
            return "value";
        if (!IsNumber(s, "date"))
            return "date";
        return "";
    }

    const char* BadAchievementField(const json& a)
    {
        if (!IsText(a, "identifier"))
            return "identifier";
        if (!IsNumber(a, "percentComplete"))
            return "percentComplete";
        if (!IsNumber(a, "lastReportedDate"))
            return "lastReportedDate";
        return "";
    }

    // Reads every valid entry of a parsed store; each invalid one is left
    // out and reported, so that one bad entry costs only itself.
    void ReadStore(const json& root, ReadReport& report, std::vector<GameServiceScoreEntry>& scores,
                   std::map<std::string, std::string>& titles, std::string& defaultCategory,
                   std::vector<GameServiceAchievementEntry>& achievements)
    {
        if (root.contains("scores"))
        {
            const json& list = root["scores"];
            if (!list.is_array())
                report.Skip("scores", "", "is not a list");
            else
                for (size_t i = 0; i < list.size(); ++i)
                {
                    const json& s = list[i];
                    const std::string entry = "scores[" + std::to_string(i) + "]";
                    if (!s.is_object())
                    {
                        report.Skip(entry, "", "is not an object");
                        continue;
                    }
                    if (const char* bad = BadScoreField(s); *bad)
                    {
                        report.Skip(entry, bad, std::strcmp(bad, "value") == 0 ? "is not a whole number in the 64-bit range"
                                                                                 : "is missing or of the wrong type");
                        continue;
                    }
                    GameServiceScoreEntry e;
                    e.category = s["category"].get<std::string>();
                    e.playerId = s["playerId"].get<std::string>();
                    e.alias = s["alias"].get<std::string>();
                    e.value = s["value"].get<int64_t>();
                    e.date = s["date"].get<double>();
                    scores.push_back(e);
                }
        }
        if (root.contains("categories"))
        {
            const json& map = root["categories"];
            if (!map.is_object())
                report.Skip("categories", "", "is not an object");
            else
                for (auto it = map.begin(); it != map.end(); ++it)
                {
                    if (!it.value().is_string())
                        report.Skip("categories", it.key(), "is not a text");
                    else
                        titles[it.key()] = it.value().get<std::string>();
                }
        }
        if (root.contains("defaultCategory"))
        {
            if (!root["defaultCategory"].is_string())
                report.Skip("defaultCategory", "", "is not a text");
            else
                defaultCategory = root["defaultCategory"].get<std::string>();
        }
        if (root.contains("achievements"))
        {
            const json& list = root["achievements"];
            if (!list.is_array())
                report.Skip("achievements", "", "is not a list");
            else
                for (size_t i = 0; i < list.size(); ++i)
                {
                    const json& a = list[i];
                    const std::string entry = "achievements[" + std::to_string(i) + "]";
                    if (!a.is_object())
                    {
                        report.Skip(entry, "", "is not an object");
                        continue;
                    }
                    if (const char* bad = BadAchievementField(a); *bad)
                    {
                        report.Skip(entry, bad, "is missing or of the wrong type");
                        continue;
                    }
                    GameServiceAchievementEntry e;
                    e.identifier = a["identifier"].get<std::string>();
                    e.percentComplete = a["percentComplete"].get<double>();
                    e.lastReportedDate = a["lastReportedDate"].get<double>();
                    achievements.push_back(e);
                }
        }
    }

    // A name beside the store not taken yet: "<path>.damaged", then
    // "<path>.damaged-2", ...
    std::string AsideName(const std::string& path)
    {
        std::error_code error;
        std::string aside = path + ".damaged";
        for (int n = 2; fs::exists(aside, error); ++n)
            aside = path + ".damaged-" + std::to_string(n);
        return aside;
    }

}

GameServiceStore::GameServiceStore(std::string path)
    : m_Path(std::move(path))
{
}

void GameServiceStore::Load()
{
    m_Scores.clear();
    m_Titles.clear();
    m_DefaultCategory.clear();
    m_Achievements.clear();
    m_ReadOnly = false;
    std::string bytes;
    if (const int error = ReadStoredFile(m_Path, bytes))
    {
        if (error == ENOENT)
        {
            WatchStoredFile(m_Path, nullptr);
            return;
        }
        // Only a store that is not there is a new one: a store that is there
        // but cannot be read still holds the player's scores, so it is kept
        // as it is and nothing of this run is saved over it.
        m_ReadOnly = true;
        ErrorString("game service: " + m_Path + " could not be read (" + StoredFileError(error) +
                    "); it is kept as it is and nothing reported is stored in this run");
        ReportUnreadableStoredFile(m_Path, error);
        return;
    }
    const json root = json::parse(bytes, nullptr, false);
    if (root.is_discarded() || !root.is_object())
    {
        const std::string aside = AsideName(m_Path);
        if (rename(m_Path.c_str(), aside.c_str()) == 0)
        {
            ErrorString("game service: " + m_Path + " is not a readable store; it was set aside as " + aside +
                        " and the service starts empty");
            WatchStoredFile(m_Path, nullptr);
            return;
        }
        // Not set aside, the damaged file is the only copy of what it holds:
        // nothing of this run is saved over it.
        const int error = errno;
        m_ReadOnly = true;
        ErrorString("game service: " + m_Path + " is not a readable store and could not be set aside (" + strerror(error) +
                    "); it is kept as it is and nothing reported is stored in this run");
        ReportUnreadableStoredFile(m_Path, error);
        return;
    }

    ReadReport report{m_Path};
    // A later version may have changed what an entry holds: its store is
    // read as far as this version understands it and never written over.
    if (root.contains("version"))
    {
        // A version written as 1.0 is the number 1; one that cannot be read
        // as a whole number ("2", 1.5, a list) may come from a later store
        // that writes it differently, so it is taken as newer: rewriting it
        // as this version would drop what that store keeps.
        const json& v = root["version"];
        if (v.is_number_unsigned())
            m_ReadOnly = v.get<uint64_t>() > uint64_t(kStoreVersion);
        else if (v.is_number_integer())
            m_ReadOnly = v.get<int64_t>() > kStoreVersion;
        else if (v.is_number_float() && std::isfinite(v.get<double>()) && std::floor(v.get<double>()) == v.get<double>())
            m_ReadOnly = v.get<double>() > double(kStoreVersion);
        else
            m_ReadOnly = true;
    }
    if (m_ReadOnly)
    {
        report.quiet = true;
        ReadStore(root, report, m_Scores, m_Titles, m_DefaultCategory, m_Achievements);
        WarningString("game service: " + m_Path + " was written by a newer version (" + root["version"].dump() +
                      ") of the store; it is read only" +
                      (report.skipped ? " (" + std::to_string(report.skipped) + " entries not understood)" : "") +
                      " and nothing reported is stored");
        return;
    }
    ReadStore(root, report, m_Scores, m_Titles, m_DefaultCategory, m_Achievements);
    if (report.skipped == 0)
    {
        WatchStoredFile(m_Path, &bytes);
        return;
    }

    // The live file is written again without the skipped entries, so the
    // original goes beside it first; without that copy it stays as it is.
    // A second name for the original is enough, as the rewrite replaces the
    // live name with a new file: no bytes are written and nothing waits for
    // the disk here, on the frame that first asked for the store (the end of
    // a race). Only where links cannot be made are the bytes copied.
    const std::string aside = AsideName(m_Path);
    DurableFileOptions copy;
    copy.replace = false;
    const int error = link(m_Path.c_str(), aside.c_str()) == 0 ? 0 : WriteDurableFile(aside, bytes.data(), bytes.size(), copy);
    if (error != 0)
    {
        ErrorString("game service: " + m_Path + ": " + std::to_string(report.skipped) +
                    " entries were skipped and the original could not be copied aside (" + strerror(error) +
                    "); the store is read only");
        m_ReadOnly = true;
        return;
    }
    ErrorString("game service: " + m_Path + ": " + std::to_string(report.skipped) +
                " entries were skipped; the original was set aside as " + aside);
    WatchStoredFile(m_Path, &bytes);
    Save();
}

bool GameServiceStore::Save(StoredFileAnswer answer)
{
    // Kept as it is (read only, or another program's bytes found under its
    // name): nothing handed to the store now is stored in this run, and its
    // caller is told so rather than a success.
    if (m_ReadOnly || IsReplacedStoredFile(m_Path))
        return false;
    json root = json::object();
    root["version"] = kStoreVersion;
    json scores = json::array();
    for (const GameServiceScoreEntry& e : m_Scores)
        scores.push_back({{"category", e.category}, {"playerId", e.playerId}, {"alias", e.alias}, {"value", e.value},
                          {"date", e.date}});
    root["scores"] = scores;
    root["categories"] = m_Titles;
    root["defaultCategory"] = m_DefaultCategory;
    json achievements = json::array();
    for (const GameServiceAchievementEntry& e : m_Achievements)
        achievements.push_back({{"identifier", e.identifier}, {"percentComplete", e.percentComplete},
                                {"lastReportedDate", e.lastReportedDate}});
    root["achievements"] = achievements;
    // Written by the background saves' writer (made again by the next save
    // when it fails): the frame that reports a score never waits for the
    // disk.
    DurableFileOptions options;
    options.makeFolders = 0777;
    SaveFileInBackground(m_Path, root.dump(1, ' ', false, json::error_handler_t::replace) + "\n", options, std::move(answer));
    return true;
}

void GameServiceStore::ReportScore(const GameServiceScoreEntry& score)
{
    if (m_DefaultCategory.empty())
        m_DefaultCategory = score.category;
    bool titled = false;
    for (const auto& t : m_Titles)
        titled = titled || t.second == score.category;
    if (!titled)
        m_Titles[score.category] = score.category;
    for (GameServiceScoreEntry& e : m_Scores)
    {
        if (e.category == score.category && e.playerId == score.playerId)
        {
            e.alias = score.alias;
            if (score.value > e.value)
            {
                e.value = score.value;
                e.date = score.date;
            }
            return;
        }
    }
    m_Scores.push_back(score);
}

std::vector<GameServiceScoreEntry> GameServiceStore::GetScores(const std::string& category) const
{
    std::vector<GameServiceScoreEntry> result;
    for (const GameServiceScoreEntry& e : m_Scores)
        if (e.category == category)
            result.push_back(e);
    std::stable_sort(result.begin(), result.end(), [](const GameServiceScoreEntry& a, const GameServiceScoreEntry& b) {
        return a.value != b.value ? a.value > b.value : a.date < b.date;
    });
    return result;
}

std::vector<GameServiceScoreEntry> GameServiceStore::GetScoresOfPlayer(const std::string& playerId) const
{
    std::vector<GameServiceScoreEntry> result;
    for (const GameServiceScoreEntry& e : m_Scores)
        if (e.playerId == playerId)
            result.push_back(e);
    std::stable_sort(result.begin(), result.end(),
                     [](const GameServiceScoreEntry& a, const GameServiceScoreEntry& b) { return a.category < b.category; });
    return result;
}

void GameServiceStore::RemoveScoresOfPlayer(const std::string& playerId)
{
    m_Scores.erase(std::remove_if(m_Scores.begin(), m_Scores.end(),
                                  [&](const GameServiceScoreEntry& e) { return e.playerId == playerId; }),
                   m_Scores.end());
}

bool GameServiceStore::FindPlayer(const std::string& playerId, std::string& alias) const
{
    for (const GameServiceScoreEntry& e : m_Scores)
    {
        if (e.playerId == playerId)
        {
            alias = e.alias;
            return true;
        }
    }
    return false;
}

void GameServiceStore::ReportAchievement(const std::string& identifier, double percentComplete, double date)
{
    for (GameServiceAchievementEntry& e : m_Achievements)
    {
        if (e.identifier == identifier)
        {
            e.percentComplete = std::max(e.percentComplete, percentComplete);
            e.lastReportedDate = date;
            return;
        }
    }
    m_Achievements.push_back({identifier, percentComplete, date});
}
