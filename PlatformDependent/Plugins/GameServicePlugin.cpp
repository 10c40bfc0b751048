#include "PlatformDependent/Plugins/GameServicePlugin.h"
#include "PlatformDependent/Plugins/GameServiceRegistration.h"
#include "PlatformDependent/Plugins/GameServiceStore.h"
#include "PlatformDependent/Plugins/NativePluginFunctions.h"
#include "PlatformDependent/Plugins/PluginSupport.h"
#include "PlatformDependent/Linux/Prefs/UserDefaults.h"
#include "PlatformDependent/iPhonePlayer/DeviceInfo.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/StoredFiles.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <pwd.h>
#include <sstream>
#include <unistd.h>

using nlohmann::json;

namespace
{
    const char* const kManager = "GameServiceManager";
    const char* const kUnavailable = "The game service is not available";
    const char* const kNotSignedIn = "The local player is not signed in";
    const char* const kByTest = "Failed by the test controls";

    double SystemNow()
    {
        using namespace std::chrono;
        return duration<double>(system_clock::now().time_since_epoch()).count();
    }

    struct ServiceState
    {
        Mutex mutex;
        std::string path;
        std::shared_ptr<GameServiceStore> store;
        // The store as its file holds it, as far as its saves have said: as
        // read, then as each save in place left it (`storedSerial`: the
        // change that save held). A change whose save found another
        // program's file in its place goes back to it, and every change
        // made since with it: none of them is stored in this run.
        GameServiceStore stored{""};
        uint64_t storedSerial = 0;
        uint64_t changes = 0;
        std::string registrationPath;
        std::unique_ptr<GameServiceRegistration> registration;
        bool signedIn = false;
        double (*now)() = SystemNow;
    };

    ServiceState& State()
    {
        static ServiceState* state = new ServiceState();
        return *state;
    }

    // Main thread, under the state's lock.
    GameServiceStore& Store(ServiceState& s)
    {
        if (!s.store)
        {
            s.store = std::make_shared<GameServiceStore>(s.path.empty() ? GetDocumentsPath() + "/game-service.json" : s.path);
            s.store->Load();
            s.stored = *s.store;
            s.storedSerial = s.changes;
        }
        return *s.store;
    }

    // Main thread, under the state's lock.
    const GameServiceRegistration& Registration(ServiceState& s)
    {
        if (!s.registration)
        {
            s.registration = std::make_unique<GameServiceRegistration>();
            s.registration->Load(s.registrationPath.empty() ? AppendPathName(GetDataFolder(), kGameServiceRegistrationFile)
                                                            : s.registrationPath);
        }
        return *s.registration;
    }

    // The title a player sees: the registered one, else the store's (which
    // is the identifier for a category the game did not register).
    std::string CategoryTitle(ServiceState& s, const std::string& category)
    {
        if (const std::string* title = Registration(s).FindLeaderboardTitle(category))
            return *title;
        for (const auto& t : Store(s).GetCategoryTitles())
            if (t.second == category)
                return t.first;
        return category;
    }

    // The leaderboard shown without a category: the store's first, else the
    // first the game registered.
    std::string DefaultCategory(ServiceState& s)
    {
        const std::string& stored = Store(s).GetDefaultCategory();
        if (stored.empty() && !Registration(s).GetLeaderboards().empty())
            return Registration(s).GetLeaderboards().front().category;
        return stored;
    }

    // What a change is answered: DONE with its text when it is stored,
    // FAILED with its text when it is not.
    struct ChangeAnswers
    {
        const char* done;
        std::string doneText;
        const char* failed;
        std::string failedText;
    };

    // A change is answered once, as its save comes out, told by the writer:
    // "done" once it is in place (made, or in place with its folder not
    // synced); "fail" when another program's file is found under the
    // store's name (the change is not stored in this run). A try that only
    // failed (a full disk) is not answered: the change stays in memory, is
    // made again at the next save and at the quit, and answered when one
    // goes through, however late; a game's note of what the store is still
    // to get stays until then. A change the store does not make (a
    // read-only store, another program's file, found now or when its save
    // comes out) is undone in memory, so that it never shows in a later
    // listing.
    template <typename Change>
    void ChangeAndSave(ServiceState& s, Change change, const ChangeAnswers& answers)
    {
        GameServiceStore& store = Store(s);
        GameServiceStore before = store;
        change(store);
        const uint64_t serial = ++s.changes;
        auto said = std::make_shared<bool>(false);
        auto saved = std::make_shared<const GameServiceStore>(store);
        std::weak_ptr<GameServiceStore> owner = s.store;
        const bool handed = store.Save([said, answers, saved, owner, serial](StoredFileOutcome outcome, int) {
            const bool inPlace = IsStoredOutcome(outcome);
            if (!inPlace && outcome != kStoredFileKept)
                return;
            {
                // On the writer's thread: the store is the main thread's,
                // under the state's lock.
                ServiceState& state = State();
                MutexAutoLock lock(state.mutex);
                const std::shared_ptr<GameServiceStore> live = owner.lock();
                if (live && live == state.store)
                {
                    if (inPlace && serial > state.storedSerial)
                    {
                        state.stored = *saved;
                        state.storedSerial = serial;
                    }
                    else if (outcome == kStoredFileKept)
                        *live = state.stored;
                }
            }
            if (*said)
                return;
            *said = true;
            if (inPlace)
                PluginAnswer(kManager, answers.done, answers.doneText);
            else
                PluginAnswer(kManager, answers.failed, answers.failedText);
        });
        if (!handed)
        {
            store = std::move(before);
            PluginAnswer(kManager, answers.failed, answers.failedText);
        }
    }

    std::string Text(const std::string& s)
    {
        return json(s).dump(-1, ' ', false, json::error_handler_t::replace);
    }

    std::string LocalPlayerId()
    {
        return "local:" + GetLocalPlayerAlias();
    }

    // The score object in the service's wire form; the player's alias and
    // friendship only when the player lookup found them.
    std::string ScoreObject(const GameServiceScoreEntry& e, int rank, bool withPlayer)
    {
        char date[64];
        snprintf(date, sizeof date, "%.6f", e.date);
        std::string o = "{\"category\":" + Text(e.category) + ",\"date\":" + date +
                        ",\"formattedValue\":" + Text(std::to_string(e.value)) + ",\"playerId\":" + Text(e.playerId) +
                        ",\"rank\":" + std::to_string(rank) + ",\"value\":" + std::to_string(e.value);
        if (withPlayer)
            o += ",\"alias\":" + Text(e.alias) + ",\"isFriend\":false";
        return o + "}";
    }

    std::string AchievementsArray(const GameServiceStore& store, const GameServiceRegistration& registration)
    {
        std::string a = "[";
        for (const GameServiceAchievementEntry& e : store.GetAchievements())
        {
            char numbers[128];
            snprintf(numbers, sizeof numbers, ",\"percentComplete\":%.6f,\"lastReportedDate\":%.6f", e.percentComplete,
                     e.lastReportedDate);
            if (a.size() > 1)
                a += ",";
            const GameServiceAchievementInfo* info = registration.FindAchievement(e.identifier);
            a += "{\"identifier\":" + Text(e.identifier) + ",\"hidden\":" + (info && info->hidden ? "true" : "false") +
                 ",\"completed\":" +
                 (e.percentComplete >= 100.0 ? "true" : "false") + numbers + "}";
        }
        return a + "]";
    }

    // The common gate of requests: the failure text, or "" to go on.
    std::string RequestFailure(ServiceState& s, const char* answer)
    {
        if (PluginTestFails("service"))
            return kUnavailable;
        if (!s.signedIn)
            return kNotSignedIn;
        if (answer && PluginTestFails(answer))
            return kByTest;
        return std::string();
    }

    void Answer(const char* method, const std::string& text)
    {
        PluginAnswer(kManager, method, text);
    }

    // Scores ranked 1.. from the best; ranks start..end (inclusive) are kept.
    void AnswerScores(ServiceState& s, const std::vector<GameServiceScoreEntry>& scores, int start, int end,
                      const char* loaded, const char* failed, bool ranked)
    {
        const std::string failure = RequestFailure(s, loaded);
        if (!failure.empty())
        {
            Answer(failed, failure);
            return;
        }
        // The second step of a score query looks the players up; when that
        // fails only the failure is sent (a load answer without the players
        // would fail in the scripts anyway).
        if (PluginTestFails("lookup"))
        {
            Answer(failed, "The players of the scores could not be loaded");
            return;
        }
        std::string array = "[";
        int rank = 0;
        for (const GameServiceScoreEntry& e : scores)
        {
            ++rank;
            if (ranked && (rank < start || rank > end))
                continue;
            if (array.size() > 1)
                array += ",";
            array += ScoreObject(e, rank, true);
        }
        Answer(loaded, array + "]");
    }

    std::vector<GameServiceScoreEntry> WithinScope(const std::vector<GameServiceScoreEntry>& scores, int timeScope,
                                                   double now, bool friendsOnly)
    {
        const double day = 86400.0;
        const double since = timeScope == 0 ? now - day : timeScope == 1 ? now - 7 * day : -INFINITY;
        const std::string self = LocalPlayerId();
        std::vector<GameServiceScoreEntry> kept;
        for (const GameServiceScoreEntry& e : scores)
            if (e.date >= since && (!friendsOnly || e.playerId == self))
                kept.push_back(e);
        return kept;
    }

    void ShowScreen(const std::string& title, const std::string& text)
    {
        PluginShowBox("game service", title, text, {"Done"}, 0);
    }

    std::string LeaderboardText(ServiceState& s, const std::string& category, int timeScope)
    {
        const char* scopes[] = {"today", "this week", "all time"};
        std::string text = std::string(timeScope >= 0 && timeScope <= 2 ? scopes[timeScope] : "all time") + ":";
        int rank = 0;
        for (const GameServiceScoreEntry& e : WithinScope(Store(s).GetScores(category), timeScope, s.now(), false))
            text += "\n" + std::to_string(++rank) + ". " + e.alias + " " + std::to_string(e.value);
        if (rank == 0)
            text += "\nno scores yet";
        return text;
    }
}

void SetGameServiceStorePath(const std::string& path)
{
    // The next store reads what every save before it wrote.
    WaitForBackgroundSaves();
    ServiceState& s = State();
    MutexAutoLock lock(s.mutex);
    s.path = path;
    s.store.reset();
    s.signedIn = false;
}

std::string GetGameServiceStorePath()
{
    ServiceState& s = State();
    MutexAutoLock lock(s.mutex);
    return Store(s).GetPath();
}

const char* const kGameServiceRegistrationFile = "game-service-registration.json";

void SetGameServiceRegistrationPath(const std::string& path)
{
    ServiceState& s = State();
    MutexAutoLock lock(s.mutex);
    s.registrationPath = path;
    s.registration.reset();
}

void SetGameServiceClock(double (*now)())
{
    ServiceState& s = State();
    MutexAutoLock lock(s.mutex);
    s.now = now ? now : SystemNow;
}

void ResetGameService()
{
    WaitForBackgroundSaves();
    ServiceState& s = State();
    MutexAutoLock lock(s.mutex);
    s.store.reset();
    s.registration.reset();
    s.signedIn = false;
}

std::string StoredFileAnswerText(const std::string& file)
{
    StoredFileState state;
    if (file == "prefs")
        state = GetStandardUserDefaults().GetSaveState();
    else if (file == "store")
        state = GetStoredFileState(GetGameServiceStorePath());
    else
        return "unknown file";
    const std::string word = StoredFileOutcomeWord(state.outcome);
    const std::string last = state.outcome == kStoredFileSaved ? word : word + ": " + StoredFileError(state.error);
    return state.waiting ? "waiting; " + last : last;
}

extern "C" char* _storedFileAnswer(const char* file)
{
    return PluginResultString(StoredFileAnswerText(PluginArgument(file)));
}

std::string GetLocalPlayerAlias()
{
    struct passwd entry;
    struct passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_name && *found->pw_name)
        return found->pw_name;
    const char* user = getenv("USER");
    return user && *user ? user : "player";
}

extern "C" {

bool _gameServiceIsGameServiceAvailable()
{
    PluginCall("_gameServiceIsGameServiceAvailable");
    return !PluginTestFails("service");
}

void _gameServiceAuthenticateLocalPlayer()
{
    PluginCall("_gameServiceAuthenticateLocalPlayer");
    ServiceState& s = State();
    MutexAutoLock lock(s.mutex);
    if (PluginTestFails("service"))
    {
        Answer("playerAuthenticationFailed", kUnavailable);
        return;
    }
    if (PluginTestFails("signin") || PluginTestFails("playerDidAuthenticate"))
    {
        s.signedIn = false;
        Answer("playerAuthenticationFailed", "The local player could not be signed in");
        return;
    }
    s.signedIn = true;
    Answer("playerDidAuthenticate", GetLocalPlayerAlias());
    // Signing in loads the player's achievements, as the service does.
    if (PluginTestFails("achievementsDidLoad"))
        Answer("loadAchievementsDidFail", kByTest);
    else
        Answer("achievementsDidLoad", AchievementsArray(Store(s), Registration(s)));
}

bool _gameServiceIsPlayerAuthenticated()
{
    PluginCall("_gameServiceIsPlayerAuthenticated");
    ServiceState& s = State();
    MutexAutoLock lock(s.mutex);
    return s.signedIn && !PluginTestFails("service");
}

char* _gameServicePlayerAlias()
{
    PluginCall("_gameServicePlayerAlias");
    ServiceState& s = State();
    MutexAutoLock lock(s.mutex);
    return s.signedIn ? PluginResultString(GetLocalPlayerAlias()) : nullptr;
}

char* _gameServicePlayerIdentifier()
{
    PluginCall("_gameServicePlayerIdentifier");
    ServiceState& s = State();
    MutexAutoLock lock(s.mutex);
    return s.signedIn ? PluginResultString(LocalPlayerId()) : nullptr;
}

bool _gameServiceIsUnderage()
{
    PluginCall("_gameServiceIsUnderage");
    return false;
}

void _gameServiceRetrieveFriends()
{
    PluginCall("_gameServiceRetrieveFriends");
    ServiceState& s = State();
    MutexAutoLock lock(s.mutex);
    const std::string failure = RequestFailure(s, "loadPlayerDataDidLoad");
    // A local player has no friends.
    if (failure.empty())
        Answer("loadPlayerDataDidLoad", "[]");
    else
        Answer("loadPlayerDataDidFail", failure);
}

void _gameServiceLoadPlayerData(const char* playerIds)
{
    PluginCall("_gameServiceLoadPlayerData").Arg(playerIds);
    ServiceState& s = State();
    MutexAutoLock lock(s.mutex);
    const std::string failure = RequestFailure(s, "loadPlayerDataDidLoad");
    if (!failure.empty())
    {
        Answer("loadPlayerDataDidFail", failure);
        return;
    }
    std::string array = "[";
    std::stringstream ids(PluginArgument(playerIds));
    std::string id;
    while (std::getline(ids, id, ','))
    {
        std::string alias;
        if (id == LocalPlayerId())
            alias = GetLocalPlayerAlias();
        else if (!Store(s).FindPlayer(id, alias))
            continue;
        if (array.size() > 1)
            array += ",";
        array += "{\"alias\":" + Text(alias) + ",\"isFriend\":false,\"playerId\":" + Text(id) + "}";
    }
    Answer("loadPlayerDataDidLoad", array + "]");
}

void _gameServiceLoadLeaderboardCategoryTitles()
{
    PluginCall("_gameServiceLoadLeaderboardCategoryTitles");
    ServiceState& s = State();
    MutexAutoLock lock(s.mutex);
    const std::string failure = RequestFailure(s, "categoriesDidLoad");
    if (!failure.empty())
    {
        Answer("loadCategoryTitlesDidFail", failure);
        return;
    }
    // Every registered leaderboard under its registered title, and those
    // only the store knows under the store's.
    json titles = json::object();
    const GameServiceRegistration& registration = Registration(s);
    for (const auto& t : Store(s).GetCategoryTitles())
        if (!registration.FindLeaderboardTitle(t.second))
            titles[t.first] = t.second;
    for (const GameServiceLeaderboardInfo& b : registration.GetLeaderboards())
        titles[b.title] = b.category;
    Answer("categoriesDidLoad", titles.dump(-1, ' ', false, json::error_handler_t::replace));
}

void _gameServiceReportScore(int64_t score, const char* category)
{
    PluginCall("_gameServiceReportScore").Arg(score).Arg(category);
    ServiceState& s = State();
    MutexAutoLock lock(s.mutex);
    const std::string name = PluginArgument(category);
    if (!RequestFailure(s, "reportScoreDidFinish").empty())
    {
        Answer("reportScoreDidFail", name);
        return;
    }
    GameServiceScoreEntry entry;
    entry.category = name;
    entry.playerId = LocalPlayerId();
    entry.alias = GetLocalPlayerAlias();
    entry.value = score;
    entry.date = s.now();
    ChangeAndSave(s, [&](GameServiceStore& store) { store.ReportScore(entry); },
                  {"reportScoreDidFinish", name, "reportScoreDidFail", name});
}

void _gameServiceShowLeaderboardWithTimeScope(int timeScope)
{
    PluginCall("_gameServiceShowLeaderboardWithTimeScope").Arg(timeScope);
    std::string title, text;
    {
        ServiceState& s = State();
        MutexAutoLock lock(s.mutex);
        const std::string category = DefaultCategory(s);
        title = category.empty() ? "Leaderboard" : CategoryTitle(s, category);
        text = LeaderboardText(s, category, timeScope);
    }
    ShowScreen(title, text);
}

void _gameServiceShowLeaderboardWithTimeScopeAndCategoryId(int timeScope, const char* category)
{
    PluginCall("_gameServiceShowLeaderboardWithTimeScopeAndCategoryId").Arg(timeScope).Arg(category);
    std::string title, text;
    {
        ServiceState& s = State();
        MutexAutoLock lock(s.mutex);
        title = CategoryTitle(s, PluginArgument(category));
        text = LeaderboardText(s, PluginArgument(category), timeScope);
    }
    ShowScreen(title, text);
}

void _gameServiceRetrieveScores(bool friendsOnly, int timeScope, int start, int end)
{
    PluginCall("_gameServiceRetrieveScores").Arg(friendsOnly).Arg(timeScope).Arg(start).Arg(end);
    ServiceState& s = State();
    MutexAutoLock lock(s.mutex);
    const std::string category = DefaultCategory(s);
    AnswerScores(s, WithinScope(Store(s).GetScores(category), timeScope, s.now(), friendsOnly), start, end,
                 "retrieveScoresDidLoad", "retrieveScoresDidFail", true);
}

void _gameServiceRetrieveScoresForCategory(bool friendsOnly, int timeScope, int start, int end, const char* category)
{
    PluginCall("_gameServiceRetrieveScoresForCategory").Arg(friendsOnly).Arg(timeScope).Arg(start).Arg(end).Arg(category);
    ServiceState& s = State();
    MutexAutoLock lock(s.mutex);
    AnswerScores(s, WithinScope(Store(s).GetScores(PluginArgument(category)), timeScope, s.now(), friendsOnly), start,
                 end, "retrieveScoresDidLoad", "retrieveScoresDidFail", true);
}

void _gameServiceRetrieveScoresForPlayerId(const char* playerId)
{
    PluginCall("_gameServiceRetrieveScoresForPlayerId").Arg(playerId);
    ServiceState& s = State();
    MutexAutoLock lock(s.mutex);
    // The player's score in the default category, ranked among all.
    const std::string category = DefaultCategory(s);
    std::vector<GameServiceScoreEntry> all = Store(s).GetScores(category);
    const std::string failure = RequestFailure(s, "retrieveScoresForPlayerIdDidLoad");
    if (!failure.empty() || PluginTestFails("lookup"))
    {
        Answer("retrieveScoresForPlayerIdDidFail", failure.empty() ? "The players of the scores could not be loaded" : failure);
        return;
    }
    std::string array = "[";
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].playerId == PluginArgument(playerId))
            array += (array.size() > 1 ? "," : "") + ScoreObject(all[i], int(i) + 1, true);
    Answer("retrieveScoresForPlayerIdDidLoad", array + "]");
}

void _gameServiceRetrieveScoresForPlayerIdAndCategory(const char* playerId, const char* category)
{
    PluginCall("_gameServiceRetrieveScoresForPlayerIdAndCategory").Arg(playerId).Arg(category);
    ServiceState& s = State();
    MutexAutoLock lock(s.mutex);
    std::vector<GameServiceScoreEntry> all = Store(s).GetScores(PluginArgument(category));
    const std::string failure = RequestFailure(s, "retrieveScoresForPlayerIdDidLoad");
    if (!failure.empty() || PluginTestFails("lookup"))
    {
        Answer("retrieveScoresForPlayerIdDidFail", failure.empty() ? "The players of the scores could not be loaded" : failure);
        return;
    }
    std::string array = "[";
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].playerId == PluginArgument(playerId))
            array += (array.size() > 1 ? "," : "") + ScoreObject(all[i], int(i) + 1, true);
    Answer("retrieveScoresForPlayerIdDidLoad", array + "]");
}

void _gameServiceReportAchievement(const char* identifier, float percentComplete)
{
    PluginCall("_gameServiceReportAchievement").Arg(identifier).Arg(percentComplete);
    ServiceState& s = State();
    MutexAutoLock lock(s.mutex);
    const std::string failure = RequestFailure(s, "reportAchievementDidFinish");
    if (!failure.empty())
    {
        Answer("reportAchievementDidFail", failure);
        return;
    }
    // JSON has no NaN or infinity: such a report counts as no progress.
    const double percent = std::isfinite(percentComplete) ? double(percentComplete) : 0.0;
    const double date = s.now();
    ChangeAndSave(s, [&](GameServiceStore& store) { store.ReportAchievement(PluginArgument(identifier), percent, date); },
                  {"reportAchievementDidFinish", PluginArgument(identifier), "reportAchievementDidFail",
                   "The achievement could not be stored"});
}

void _gameServiceGetAchievements()
{
    PluginCall("_gameServiceGetAchievements");
    ServiceState& s = State();
    MutexAutoLock lock(s.mutex);
    const std::string failure = RequestFailure(s, "achievementsDidLoad");
    if (failure.empty())
        Answer("achievementsDidLoad", AchievementsArray(Store(s), Registration(s)));
    else
        Answer("loadAchievementsDidFail", failure);
}

void _gameServiceResetAchievements()
{
    PluginCall("_gameServiceResetAchievements");
    ServiceState& s = State();
    MutexAutoLock lock(s.mutex);
    const std::string failure = RequestFailure(s, "resetAchievementsDidFinish");
    if (!failure.empty())
    {
        Answer("resetAchievementsDidFail", failure);
        return;
    }
    // The local service keeps one player's record on this computer: a game
    // resetting that player's progress asks it to forget the player's
    // scores as well, or the leaderboard would keep a best score the game
    // says it deleted. Other players' scores stay.
    const std::string self = LocalPlayerId();
    ChangeAndSave(
        s,
        [&](GameServiceStore& store) {
            store.ResetAchievements();
            store.RemoveScoresOfPlayer(self);
        },
        {"resetAchievementsDidFinish", "", "resetAchievementsDidFail", "The achievements could not be stored"});
}

void _gameServiceShowAchievements()
{
    PluginCall("_gameServiceShowAchievements");
    std::string text;
    {
        ServiceState& s = State();
        MutexAutoLock lock(s.mutex);
        const GameServiceRegistration& registration = Registration(s);
        const std::vector<GameServiceAchievementEntry>& reported = Store(s).GetAchievements();
        auto line = [&text](const std::string& name, double percentComplete, const std::string& description) {
            // Progress past the goal is still the whole achievement.
            char percent[32];
            snprintf(percent, sizeof percent, " %.0f%%", std::clamp(percentComplete, 0.0, 100.0));
            text += (text.empty() ? "" : "\n") + name + percent + (description.empty() ? "" : ": " + description);
        };
        // What the game registered, in its order, with the progress the
        // player made; a hidden one only once it is reached.
        for (const GameServiceAchievementInfo& a : registration.GetAchievements())
        {
            double percentComplete = 0.0;
            for (const GameServiceAchievementEntry& e : reported)
                if (e.identifier == a.identifier)
                    percentComplete = e.percentComplete;
            const bool completed = percentComplete >= 100.0;
            if (a.hidden && !completed)
                continue;
            line(a.title, percentComplete,
                 completed && !a.achievedDescription.empty() ? a.achievedDescription : a.unachievedDescription);
        }
        for (const GameServiceAchievementEntry& e : reported)
            if (!registration.FindAchievement(e.identifier))
                line(e.identifier, e.percentComplete, "");
    }
    ShowScreen("Achievements", text.empty() ? "no achievements yet" : text);
}

void _gameServiceRetrieveAchievementMetadata()
{
    PluginCall("_gameServiceRetrieveAchievementMetadata");
    ServiceState& s = State();
    MutexAutoLock lock(s.mutex);
    const std::string failure = RequestFailure(s, "achievementMetadataDidLoad");
    if (!failure.empty())
    {
        Answer("retrieveAchievementsMetaDataDidFail", failure);
        return;
    }
    // What the game registered, then the achievements reported to the
    // service that the game did not register, known by identifier only.
    const GameServiceRegistration& registration = Registration(s);
    std::string array = "[";
    auto add = [&array](const GameServiceAchievementInfo& a) {
        if (array.size() > 1)
            array += ",";
        array += "{\"identifier\":" + Text(a.identifier) + ",\"achievedDescription\":" + Text(a.achievedDescription) +
                 ",\"unachievedDescription\":" + Text(a.unachievedDescription) + ",\"hidden\":" +
                 (a.hidden ? "true" : "false") + ",\"maximumPoints\":" + std::to_string(a.maximumPoints) +
                 ",\"title\":" + Text(a.title) + "}";
    };
    for (const GameServiceAchievementInfo& a : registration.GetAchievements())
        add(a);
    for (const GameServiceAchievementEntry& e : Store(s).GetAchievements())
        if (!registration.FindAchievement(e.identifier))
        {
            GameServiceAchievementInfo unregistered;
            unregistered.identifier = e.identifier;
            unregistered.title = e.identifier;
            add(unregistered);
        }
    Answer("achievementMetadataDidLoad", array + "]");
}
}
