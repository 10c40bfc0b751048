#pragma once
// What a game registers with its game service before it ships: the titles of
// its leaderboards and the titles and descriptions of its achievements. A
// platform's service keeps them on its servers; the local service reads them
// from a JSON file that ships in the game's data folder:
//   {"leaderboards": [{"category": "...", "title": "..."}, ...],
//    "achievements": [{"identifier": "...", "title": "...",
//                      "achievedDescription": "...", "unachievedDescription": "...",
//                      "hidden": false, "maximumPoints": 10}, ...]}
// The file is only read, never written. A game without one shows its
// identifiers where titles would be.
#include <string>
#include <vector>

struct GameServiceLeaderboardInfo
{
    std::string category;
    std::string title;
};

struct GameServiceAchievementInfo
{
    std::string identifier;
    std::string title;
    std::string achievedDescription;
    std::string unachievedDescription;
    bool hidden = false;
    int maximumPoints = 0;
};

class GameServiceRegistration
{
public:
    // Reads the file. A missing file is an empty registration, without a log.
    // A file that is not a registration at all is logged as an error naming
    // it and the registration is empty; otherwise each entry that is invalid
    // (a missing or wrong field, a title that is not one line, an identifier
    // or title registered twice) is logged with its place and left out.
    void Load(const std::string& path);

    const std::vector<GameServiceLeaderboardInfo>& GetLeaderboards() const { return m_Leaderboards; }
    const std::vector<GameServiceAchievementInfo>& GetAchievements() const { return m_Achievements; }
    // The registered title of a category, or null.
    const std::string* FindLeaderboardTitle(const std::string& category) const;
    const GameServiceAchievementInfo* FindAchievement(const std::string& identifier) const;

private:
    std::vector<GameServiceLeaderboardInfo> m_Leaderboards;
    std::vector<GameServiceAchievementInfo> m_Achievements;
};
