#pragma once
// The local game service's lasting state: every player's best score per
// leaderboard category, the category titles, and the local player's
// achievements, kept in one JSON file. The file is replaced whole on every
// change, by the background saves' writer (StoredFiles.h), so it is always
// either the old or the new store and the caller never waits for the disk;
// a file that cannot be read as a store is set aside.
#include "Runtime/Utilities/StoredFiles.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct GameServiceScoreEntry
{
    std::string category;
    std::string playerId;
    std::string alias;
    int64_t value = 0;
    // Seconds since 1970-01-01 00:00:00 UTC.
    double date = 0.0;
};

struct GameServiceAchievementEntry
{
    std::string identifier;
    double percentComplete = 0.0;
    double lastReportedDate = 0.0;
};

class GameServiceStore
{
public:
    explicit GameServiceStore(std::string path);
    const std::string& GetPath() const { return m_Path; }

    // Reads the file. A missing file is an empty store; one that is there
    // but cannot be read (no permission, a folder in its place) is kept as it
    // is, logged, told to the player as a save that failed, and the store is
    // read only for this run. A file that is not a
    // store at all (bad JSON, not an object) is renamed to "<path>.damaged"
    // (or "<path>.damaged-2", ...), logged as an error, and the store starts
    // empty; one that cannot be renamed is kept as an unreadable one is.
    // Only a regular file is read (a pipe or a device is one that cannot
    // be read), and a file another program puts in its place while the
    // game runs is never saved over (WatchStoredFile). Otherwise every valid entry is read and each invalid one (a
    // wrong type, a score outside the 64-bit range) is skipped and logged
    // with its entry and field; when any was skipped the original is copied
    // to such a name and the file is written again with the valid entries.
    // A store of a newer version, or of a version that cannot be read as a
    // whole number, is read as far as it is understood and
    // becomes read only, with one warning.
    void Load();
    // Hands the whole store to the background saves: a write that fails is
    // reported by them, leaves the old file as it was and is made again at
    // the next save of any file and at the quit. False, without a log, when
    // read only or when the saves found another program's file in its
    // place (IsReplacedStoredFile; they said so): nothing is stored then.
    // ANSWER is told what the save comes to (SaveFileInBackground).
    bool Save(StoredFileAnswer answer = nullptr);
    // A newer version's store, one whose skipped entries could not be copied
    // aside, or one that could not be read: it is never written over.
    bool IsReadOnly() const { return m_ReadOnly; }

    // Keeps the better of the player's score in that category and this one;
    // a category seen for the first time gets itself as its title.
    void ReportScore(const GameServiceScoreEntry& score);
    // The category's scores, best first (ties: the earlier first).
    std::vector<GameServiceScoreEntry> GetScores(const std::string& category) const;
    // Every score of one player, in category order.
    std::vector<GameServiceScoreEntry> GetScoresOfPlayer(const std::string& playerId) const;
    // Title -> category identifier.
    const std::map<std::string, std::string>& GetCategoryTitles() const { return m_Titles; }
    // The first category a score was reported in; empty before any.
    const std::string& GetDefaultCategory() const { return m_DefaultCategory; }
    // Alias of a player with a stored score; false when none is known.
    bool FindPlayer(const std::string& playerId, std::string& alias) const;

    // Keeps the higher percentage; the date is the report's.
    void ReportAchievement(const std::string& identifier, double percentComplete, double date);
    const std::vector<GameServiceAchievementEntry>& GetAchievements() const { return m_Achievements; }
    void ResetAchievements() { m_Achievements.clear(); }
    // Forgets every score of the player; the categories and their titles stay.
    void RemoveScoresOfPlayer(const std::string& playerId);

private:
    std::string m_Path;
    std::vector<GameServiceScoreEntry> m_Scores;
    std::map<std::string, std::string> m_Titles;
    std::string m_DefaultCategory;
    std::vector<GameServiceAchievementEntry> m_Achievements;
    bool m_ReadOnly = false;
};
