#include "PlatformDependent/Plugins/GameServiceStore.h"
#include "Runtime/Utilities/LogAssert.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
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

    // False when the text is not a store of ours; the fields read so far are
    // then dropped by the caller.
    bool ReadStore(const std::string& text, std::vector<GameServiceScoreEntry>& scores,
                   std::map<std::string, std::string>& titles, std::string& defaultCategory,
                   std::vector<GameServiceAchievementEntry>& achievements)
    {
        const json root = json::parse(text, nullptr, false);
        if (root.is_discarded() || !root.is_object())
            return false;
        if (root.contains("scores"))
        {
            if (!root["scores"].is_array())
                return false;
            for (const json& s : root["scores"])
            {
                if (!s.is_object() || !IsText(s, "category") || !IsText(s, "playerId") || !IsText(s, "alias") ||
                    !s.contains("value") || !s["value"].is_number_integer() || !IsNumber(s, "date"))
                    return false;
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
            if (!root["categories"].is_object())
                return false;
            for (auto it = root["categories"].begin(); it != root["categories"].end(); ++it)
            {
                if (!it.value().is_string())
                    return false;
                titles[it.key()] = it.value().get<std::string>();
            }
        }
        if (root.contains("defaultCategory"))
        {
            if (!root["defaultCategory"].is_string())
                return false;
            defaultCategory = root["defaultCategory"].get<std::string>();
        }
        if (root.contains("achievements"))
        {
            if (!root["achievements"].is_array())
                return false;
            for (const json& a : root["achievements"])
            {
                if (!a.is_object() || !IsText(a, "identifier") || !IsNumber(a, "percentComplete") ||
                    !IsNumber(a, "lastReportedDate"))
                    return false;
                GameServiceAchievementEntry e;
                e.identifier = a["identifier"].get<std::string>();
                e.percentComplete = a["percentComplete"].get<double>();
                e.lastReportedDate = a["lastReportedDate"].get<double>();
                achievements.push_back(e);
            }
        }
        return true;
    }

    bool WriteAll(int fd, const std::string& bytes)
    {
        size_t done = 0;
        while (done < bytes.size())
        {
            const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += size_t(n);
        }
        return true;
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
    std::ifstream file(m_Path, std::ios::binary);
    if (!file)
        return;
    std::stringstream text;
    text << file.rdbuf();
    if (ReadStore(text.str(), m_Scores, m_Titles, m_DefaultCategory, m_Achievements))
        return;
    m_Scores.clear();
    m_Titles.clear();
    m_DefaultCategory.clear();
    m_Achievements.clear();
    std::error_code error;
    std::string aside = m_Path + ".damaged";
    for (int n = 2; fs::exists(aside, error); ++n)
        aside = m_Path + ".damaged-" + std::to_string(n);
    if (rename(m_Path.c_str(), aside.c_str()) == 0)
        ErrorString("game service: " + m_Path + " is not a readable store; it was set aside as " + aside +
                    " and the service starts empty");
    else
        ErrorString("game service: " + m_Path + " is not a readable store and could not be set aside (" +
                    strerror(errno) + "); the service starts empty");
}

bool GameServiceStore::Save()
{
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
    const std::string bytes = root.dump(1, ' ', false, json::error_handler_t::replace) + "\n";

    std::error_code error;
    const fs::path folder = fs::path(m_Path).parent_path();
    if (!folder.empty())
        fs::create_directories(folder, error);
    const std::string temp = m_Path + ".tmp";
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool ok = fd >= 0 && WriteAll(fd, bytes) && fsync(fd) == 0;
    if (fd >= 0 && close(fd) != 0)
        ok = false;
    if (ok && rename(temp.c_str(), m_Path.c_str()) != 0)
        ok = false;
    if (!ok)
    {
        ErrorString("game service: could not write " + m_Path + ": " + strerror(errno));
        unlink(temp.c_str());
    }
    return ok;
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
