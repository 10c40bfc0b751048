#pragma once
// The local game service: one local player (alias = the login name), whose
// scores, categories and achievements live in the game-service store in the
// documents folder; answers go to "GameServiceManager" in the same forms a
// platform service's plug-in sends.
#include <string>

// The store's file: "game-service.json" in the documents folder unless a
// test set another (an empty path goes back to it). Setting it signs the
// player out and reads the store again at the next use.
void SetGameServiceStorePath(const std::string& path);
std::string GetGameServiceStorePath();
// The game's registration with the service (leaderboard titles, achievement
// titles and descriptions): this file in the data folder unless a test set
// another path (an empty path goes back to it). It is read again at the next
// use.
extern const char* const kGameServiceRegistrationFile;
void SetGameServiceRegistrationPath(const std::string& path);
// The clock for report dates (seconds since 1970); null restores the system's.
void SetGameServiceClock(double (*now)());
// Signs the player out and forgets the loaded store and registration.
void ResetGameService();

// The login name the local player goes by.
std::string GetLocalPlayerAlias();

// What the saves of the game's two stored files came to, as its scripts read
// it (the reset's box says it): FILE "prefs" (the player preferences) or
// "store" (the game service's store). The word of what the last save that
// ended did ("made", "in place", "failed", "unreadable", "kept"; "made"
// before any), followed by ": " and why for all but "made"; the whole led by
// "waiting; " while a save of it is still to be written. "unknown file" for
// another FILE.
std::string StoredFileAnswerText(const std::string& file);
extern "C" char* _storedFileAnswer(const char* file);
