#include "Classes/NativePluginList.h"
#include "PlatformDependent/Plugins/GameServicePlugin.h"
#include "PlatformDependent/Plugins/GameServiceStore.h"
#include "Runtime/Utilities/StoredFiles.h"
#include "tests/Support/DurableFaults.h"
#include "PlatformDependent/Plugins/NativePluginFunctions.h"
#include "PlatformDependent/Plugins/PluginSupport.h"
#include "PlatformDependent/Plugins/SundryPlugin.h"
#include "tests/Support/LogCapture.h"
#include "PlatformDependent/Plugins/RawPeerMessages.h"
#include "Runtime/Threads/StartThread.h"
#include "Runtime/Threads/Thread.h"
#include "tests/Support/FreshProcess.h"
#include "tests/Support/UnderProcessLimit.h"

#include <gtest/gtest.h>
#include <minizip/zip.h>
#include <nlohmann/json.hpp>
#include <zlib.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

inline namespace native_plugins_tests
{
    namespace fs = std::filesystem;
    using nlohmann::json;

    struct Answer
    {
        std::string object, method, text;
    };
    std::vector<Answer> gAnswers;

    void Observe(const char* object, const char* method, const std::string& text)
    {
        gAnswers.push_back({object, method, text});
    }

    std::string MakeTempFolder()
    {
        char templ[] = "/tmp/vexel-plugins-XXXXXX";
        if (mkdtemp(templ) == nullptr)
            abort();
        return templ;
    }

    // What the file holds once every save made has reached it (the store
    // is written by the background saves' writer).
    std::string ReadFile(const fs::path& path)
    {
        WaitForBackgroundSaves();
        std::ifstream file(path, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    // What the file holds now, without waiting for the saves.
    std::string ReadFileNow(const fs::path& path)
    {
        std::ifstream file(path, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    // Takes a malloc'd result: its text, and frees it.
    std::string Take(char* result)
    {
        EXPECT_NE(nullptr, result);
        std::string text = result ? result : "";
        free(result);
        return text;
    }

    class NativePlugins : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            m_Folder = MakeTempFolder();
            RunPluginTestControl("reset");
            gAnswers.clear();
            SetPluginAnswerObserver(Observe);
            SetGameServiceStorePath(m_Folder + "/store/game-service.json");
            // None unless a test writes it: never the data folder's.
            SetGameServiceRegistrationPath(m_Folder + "/registration.json");
            SetGameServiceClock([] { return 1262304000.5; });
        }
        void TearDown() override
        {
            SetPluginAnswerObserver(nullptr);
            SetGameServiceStorePath("");
            SetGameServiceRegistrationPath("");
            SetGameServiceClock(nullptr);
            RunPluginTestControl("reset");
            WaitForBackgroundSaves();
            fs::remove_all(m_Folder);
        }
        // The store's saves are written behind the game: a folder taken
        // away under the writer was not empty when removed.
        void RemoveStore()
        {
            WaitForBackgroundSaves();
            fs::remove_all(m_Folder + "/store");
        }
        // The answers since the last call, as "method(text)", once the
        // writer has come to every save made before (the store answers a
        // change as its save comes out).
        std::vector<std::string> Answers()
        {
            WaitForBackgroundSaves();
            std::vector<std::string> texts;
            for (const Answer& a : gAnswers)
                texts.push_back(a.method + "(" + a.text + ")");
            gAnswers.clear();
            return texts;
        }
        std::string m_Folder;
    };

    void WriteZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries)
    {
        zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
        ASSERT_NE(nullptr, zip);
        for (const auto& e : entries)
        {
            ASSERT_EQ(ZIP_OK, zipOpenNewFileInZip64(zip, e.first.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                                    Z_DEFAULT_COMPRESSION, 0));
            ASSERT_EQ(ZIP_OK, zipWriteInFileInZip(zip, e.second.data(), unsigned(e.second.size())));
            ASSERT_EQ(ZIP_OK, zipCloseFileInZip(zip));
        }
        ASSERT_EQ(ZIP_OK, zipClose(zip, nullptr));
    }
}

// The plug-ins' own threads, refused for the limit on processes and
// threads: a std::thread's start threw, and uncaught that aborted the
// player with a crash report (and a peer message's deliverer, once marked
// started, would have left every later wait for the queue hanging). Each
// is the run's: noted for the player's one line, which names the limit.
// In a fresh copy of the program: its deliverer must not be started yet.
TEST(PluginThreads, ARefusedStartIsNotedForTheRunsEndAndWaitsNothing)
{
    EXPECT_IN_FRESH_PROCESS(EXPECT_EQ(0, CheckUnderAProcessLimitOfOne([] {
        QueueRawPeerMessage("Peer", "Heard", {1, 2, 3});
        WaitForRawPeerMessages();
        const std::string noted = RefusalTheRunNeeded().Text();
        if (noted.find("cannot start the thread that delivers peer messages: the limit on a user's processes and threads (RLIMIT_NPROC, ulimit -u) is 1,") != 0)
            return 1;
        if (RunPluginTestControl("post Object Method text").find("cannot start the thread that posts the message: the limit") != 0)
            return 2;
        return 0;
    })) << "1: the deliverer's refusal was not noted, 2: the poster's was not said, 253: threw (the program aborted)");
}

TEST(NativePluginList, EveryFunctionIsExportedUnderItsName)
{
    int count = 0;
    const NativePluginFunction* functions = GetNativePluginFunctions(count);
    ASSERT_EQ(104, count);
    std::set<std::string> names;
    for (int i = 0; i < count; ++i)
    {
        names.insert(functions[i].name);
        EXPECT_NE(nullptr, functions[i].address) << functions[i].name;
    }
    EXPECT_EQ(104u, names.size());
    EXPECT_EQ("_sundryGetCurrentLanguage", std::string(functions[0].name));
    EXPECT_EQ("_microblogGetHomeTimeline", std::string(functions[103].name));
    EXPECT_EQ(104, RegisterNativePluginFunctions());
}

TEST_F(NativePlugins, StringResultsAreFreshHeapBuffers)
{
    char* first = _sundryGetCurrentLanguage();
    char* second = _sundryGetCurrentLanguage();
    ASSERT_NE(nullptr, first);
    EXPECT_NE(first, second);
    EXPECT_STREQ(first, second);
    free(first);
    free(second);
    EXPECT_EQ("0,0", Take(_sundryGetImageSize(nullptr)));
    EXPECT_EQ("0,0", Take(_sundryGetImageSize((m_Folder + "/missing.png").c_str())));
    EXPECT_EQ("", Take(_gameServiceGetAllConnectedPlayerIds()));
    EXPECT_EQ("é", Take(_sundryGetLocalizedString("key", "é")));
    EXPECT_EQ(nullptr, _sundryGetLocalizedString("key", nullptr));
    // Nobody signed in: no alias.
    EXPECT_EQ(nullptr, _gameServicePlayerAlias());
}

TEST_F(NativePlugins, TestControlsRecordCallsWithTheirArguments)
{
    EXPECT_EQ("ok", RunPluginTestControl("record"));
    _sundrySetBadgeCount(4);
    free(_sundryGetLocalizedString("é", nullptr));
    _sundryResizeImageAtPath("p", 1.5f, 2.0f);
    _gameServiceReportScore(int64_t(1) << 40, "c");
    EXPECT_EQ("_sundrySetBadgeCount(4)\n_sundryGetLocalizedString(\"é\", null)\n_sundryResizeImageAtPath(\"p\", 1.5, 2)\n"
              "_gameServiceReportScore(1099511627776, \"c\")\n",
              RunPluginTestControl("calls"));
    EXPECT_EQ("", RunPluginTestControl("calls"));
    EXPECT_EQ(4, _sundryGetBadgeCount());
    EXPECT_EQ("unknown control: jump", RunPluginTestControl("jump"));
}

TEST_F(NativePlugins, HeadlessAlertsAnswerTheirCancelOrScriptedButton)
{
    LogCapture log;
    _sundryShowAlertWithTitleMessageAndButtons("Title", "Message", "Cancel", "Other");
    _sundryShowAlertWithTitleMessageAndButton("Title", "Message", "Only");
    RunPluginTestControl("button Other");
    _sundryShowAlertWithTitleMessageAndButtons("Title", "Message", "Cancel", "Other");
    _sundryShowAlertWithTitleMessageAndButtons("Title", "Message", nullptr, nullptr);
    EXPECT_EQ((std::vector<std::string>{"alertViewClickedButton(Cancel)", "alertViewClickedButton(Only)",
                                        "alertViewClickedButton(Other)", "alertViewClickedButton()"}),
              Answers());
    EXPECT_TRUE(log.Contains("alert: Title: Message [Cancel, Other] -> Cancel"));
}

TEST_F(NativePlugins, ImageSizesFromTheirHeaders)
{
    const std::string png = m_Folder + "/a.png";
    std::ofstream(png, std::ios::binary).write("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\x02\x80\0\0\x01\xe0\x08\x06\0\0\0", 29);
    EXPECT_EQ("640,480", ImageSizeText(png));
    // Truncated in the header, and a JPEG whose segments run out.
    std::ofstream(m_Folder + "/short.png", std::ios::binary).write("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0", 18);
    EXPECT_EQ("0,0", ImageSizeText(m_Folder + "/short.png"));
    std::ofstream(m_Folder + "/cut.jpg", std::ios::binary).write("\xff\xd8\xff\xe0\x00\x10\x00", 7);
    EXPECT_EQ("0,0", ImageSizeText(m_Folder + "/cut.jpg"));
    std::ofstream(m_Folder + "/text.png") << "not an image";
    EXPECT_EQ("0,0", ImageSizeText(m_Folder + "/text.png"));
}

TEST_F(NativePlugins, UnzipExtractsAndRefusesEntriesLeavingTheFolder)
{
    const std::string good = m_Folder + "/good.zip";
    WriteZip(good, {{"a.txt", "alpha"}, {"sub/", ""}, {"sub/b.txt", "beta"}});
    EXPECT_TRUE(_sundryUnzipFile(good.c_str(), (m_Folder + "/out").c_str()));
    EXPECT_EQ("alpha", ReadFile(m_Folder + "/out/a.txt"));
    EXPECT_EQ("beta", ReadFile(m_Folder + "/out/sub/b.txt"));

    LogCapture log;
    for (const char* name : {"../x", "sub/../../x", "/tmp/x", "..\\x"})
    {
        const std::string bad = m_Folder + "/bad.zip";
        fs::remove(bad);
        WriteZip(bad, {{"first.txt", "1"}, {name, "escaped"}});
        EXPECT_FALSE(_sundryUnzipFile(bad.c_str(), (m_Folder + "/refused").c_str())) << name;
        // Refused whole: not even the harmless first entry is written.
        EXPECT_FALSE(fs::exists(m_Folder + "/refused/first.txt")) << name;
        EXPECT_FALSE(fs::exists(m_Folder + "/x")) << name;
    }
    EXPECT_EQ(4u, log.CountContaining("would be written outside"));
    std::ofstream(m_Folder + "/broken.zip") << "PK not really";
    EXPECT_FALSE(_sundryUnzipFile((m_Folder + "/broken.zip").c_str(), (m_Folder + "/out2").c_str()));
    EXPECT_FALSE(_sundryUnzipFile(nullptr, (m_Folder + "/out2").c_str()));
}

TEST_F(NativePlugins, AnEntryThatCannotBeExtractedLeavesTheFileThatWasThere)
{
    // An entry whose compressed bytes are damaged past its start: the
    // reading fails part-way, after a first part could be written.
    std::string text;
    for (unsigned i = 0, x = 12345; text.size() < 200000; ++i)
    {
        x = x * 1103515245u + 12345u;
        text += char('a' + (x >> 16) % 26);
    }
    const std::string zip = m_Folder + "/damaged.zip";
    WriteZip(zip, {{"a.txt", text}});
    std::string bytes = ReadFile(zip);
    ASSERT_GT(bytes.size(), 60000u);
    for (size_t i = 50000; i < 50400; ++i)
        bytes[i] = char(bytes[i] ^ 0x5a);
    std::ofstream(zip, std::ios::binary | std::ios::trunc) << bytes;

    fs::create_directories(m_Folder + "/kept");
    std::ofstream(m_Folder + "/kept/a.txt") << "what was there";
    LogCapture log;
    EXPECT_FALSE(_sundryUnzipFile(zip.c_str(), (m_Folder + "/kept").c_str()));
    EXPECT_EQ(1u, log.CountContaining("could not extract a.txt"));
    const std::string kept = ReadFile(m_Folder + "/kept/a.txt");
    EXPECT_TRUE(kept == "what was there") << "the file holds " << kept.size() << " bytes";
    // Nothing of the failed entry is left under another name either.
    EXPECT_EQ(1, std::distance(fs::directory_iterator(m_Folder + "/kept"), fs::directory_iterator()));
    // Into an empty folder: no part of the file.
    EXPECT_FALSE(_sundryUnzipFile(zip.c_str(), (m_Folder + "/fresh").c_str()));
    EXPECT_FALSE(fs::exists(m_Folder + "/fresh/a.txt"));
}

TEST_F(NativePlugins, GameServiceScoresSurviveInTheStore)
{
    _gameServiceReportScore(5, "runs");
    EXPECT_EQ((std::vector<std::string>{"reportScoreDidFail(runs)"}), Answers());

    _gameServiceAuthenticateLocalPlayer();
    const std::string alias = GetLocalPlayerAlias();
    EXPECT_EQ((std::vector<std::string>{"playerDidAuthenticate(" + alias + ")", "achievementsDidLoad([])"}), Answers());
    EXPECT_TRUE(_gameServiceIsPlayerAuthenticated());
    EXPECT_EQ(alias, Take(_gameServicePlayerAlias()));

    _gameServiceReportScore(int64_t(1) << 40, "runs");
    _gameServiceReportScore(3, "runs");
    _gameServiceReportScore(9, "laps");
    EXPECT_EQ((std::vector<std::string>{"reportScoreDidFinish(runs)", "reportScoreDidFinish(runs)", "reportScoreDidFinish(laps)"}), Answers());

    // A new process: the store is read again from its file.
    ResetGameService();
    _gameServiceAuthenticateLocalPlayer();
    Answers();
    _gameServiceRetrieveScoresForCategory(false, 2, 1, 10, "runs");
    ASSERT_EQ(1u, gAnswers.size());
    EXPECT_EQ("retrieveScoresDidLoad", gAnswers[0].method);
    EXPECT_NE(std::string::npos, gAnswers[0].text.find("\"date\":1262304000.500000"));
    const json scores = json::parse(gAnswers[0].text);
    ASSERT_EQ(1u, scores.size());
    EXPECT_EQ(int64_t(1) << 40, scores[0]["value"].get<int64_t>());
    EXPECT_EQ("1099511627776", scores[0]["formattedValue"]);
    EXPECT_EQ(1, scores[0]["rank"]);
    EXPECT_EQ(alias, scores[0]["alias"]);
    EXPECT_EQ(false, scores[0]["isFriend"]);
    EXPECT_EQ("local:" + alias, scores[0]["playerId"]);
    Answers();

    _gameServiceLoadLeaderboardCategoryTitles();
    EXPECT_EQ((std::vector<std::string>{"categoriesDidLoad({\"laps\":\"laps\",\"runs\":\"runs\"})"}), Answers());
    _gameServiceReportAchievement("first", 50.0f);
    _gameServiceReportAchievement("first", 20.0f);
    // Answered once written.
    WaitForBackgroundSaves();
    _gameServiceGetAchievements();
    EXPECT_EQ((std::vector<std::string>{"reportAchievementDidFinish(first)", "reportAchievementDidFinish(first)",
                                        "achievementsDidLoad([{\"identifier\":\"first\",\"hidden\":false,\"completed\":false,"
                                        "\"percentComplete\":50.000000,\"lastReportedDate\":1262304000.500000}])"}),
              Answers());

    // A failed player lookup: the failure alone, no list without players.
    RunPluginTestControl("fail lookup");
    _gameServiceRetrieveScores(false, 2, 1, 10);
    EXPECT_EQ((std::vector<std::string>{"retrieveScoresDidFail(The players of the scores could not be loaded)"}), Answers());
}

// A reset of the player's progress leaves no best score of theirs in any
// category, on the leaderboard or in the file; another player's scores,
// the categories' titles and the store's other contents stay.
TEST_F(NativePlugins, AResetForgetsThePlayersScoresAndAchievements)
{
    const std::string path = m_Folder + "/store/game-service.json";
    fs::create_directories(m_Folder + "/store");
    std::ofstream(path) << R"({"version":1,"scores":[{"category":"runs","playerId":"other","alias":"Other","value":7,"date":5.0}]})";
    ResetGameService();
    _gameServiceAuthenticateLocalPlayer();
    _gameServiceReportScore(40, "runs");
    _gameServiceReportScore(12, "car");
    _gameServiceReportAchievement("first", 100.0f);
    Answers();

    _gameServiceResetAchievements();
    EXPECT_EQ((std::vector<std::string>{"resetAchievementsDidFinish()"}), Answers());
    // The same in this process and in the next one, read from the file.
    for (int process = 0; process < 2; ++process)
    {
        SCOPED_TRACE(process == 0 ? "after the reset" : "read again from the file");
        _gameServiceRetrieveScoresForPlayerId(("local:" + GetLocalPlayerAlias()).c_str());
        _gameServiceRetrieveScoresForCategory(false, 2, 1, 10, "runs");
        _gameServiceRetrieveScoresForCategory(false, 2, 1, 10, "car");
        _gameServiceGetAchievements();
        _gameServiceLoadLeaderboardCategoryTitles();
        const std::vector<std::string> answers = Answers();
        ASSERT_EQ(5u, answers.size());
        EXPECT_EQ("retrieveScoresForPlayerIdDidLoad([])", answers[0]);
        EXPECT_NE(std::string::npos, answers[1].find("\"playerId\":\"other\"")) << answers[1];
        EXPECT_EQ(std::string::npos, answers[1].find("\"value\":40")) << answers[1];
        EXPECT_EQ("retrieveScoresDidLoad([])", answers[2]);
        EXPECT_EQ("achievementsDidLoad([])", answers[3]);
        EXPECT_EQ("categoriesDidLoad({\"car\":\"car\",\"runs\":\"runs\"})", answers[4]);
        ResetGameService();
        _gameServiceAuthenticateLocalPlayer();
        Answers();
    }
    const json stored = json::parse(ReadFile(path));
    ASSERT_EQ(1u, stored["scores"].size());
    EXPECT_EQ("other", stored["scores"][0]["playerId"]);
}

TEST_F(NativePlugins, ADamagedStoreIsSetAside)
{
    const std::string path = m_Folder + "/store/game-service.json";
    fs::create_directories(m_Folder + "/store");
    for (const char* damaged : {"{not json", "[]", "{\"scores\": [{\"category\": 1}]}", "{\"achievements\": {}}"})
    {
        RemoveStore();
        fs::create_directories(m_Folder + "/store");
        std::ofstream(path) << damaged;
        ResetGameService();
        LogCapture log;
        _gameServiceAuthenticateLocalPlayer();
        EXPECT_EQ(1u, log.CountContaining("set aside")) << damaged;
        EXPECT_EQ(damaged, ReadFile(path + ".damaged"));
        Answers();
        _gameServiceReportScore(1, "runs");
        EXPECT_EQ((std::vector<std::string>{"reportScoreDidFinish(runs)"}), Answers());
        EXPECT_EQ(1u, json::parse(ReadFile(path))["scores"].size());
        EXPECT_FALSE(fs::exists(path + ".tmp"));
    }
}

inline namespace native_plugins_tests
{
    std::vector<std::pair<std::string, int>> gSaveReports;
    void RecordSaveReport(const StoredFileReport& report)
    {
        gSaveReports.emplace_back(report.path, report.error);
    }
    std::atomic<bool> gDiskFull{false};
    int FullDisk(DurableFileStep step, const std::string&)
    {
        return step == kDurableStepWrite && gDiskFull ? ENOSPC : 0;
    }
    // Steps of saves made on the thread that asks: each is a frame that
    // waits for the disk.
    std::thread::id gAskingThread;
    std::atomic<int> gAskingThreadSteps{0};
    int CountAskingThreadSteps(DurableFileStep, const std::string&)
    {
        if (std::this_thread::get_id() == gAskingThread)
            ++gAskingThreadSteps;
        return 0;
    }
}

// A store that is there but cannot be read (a folder, or a file where its
// folder should be) is kept as it is, said in the log and to the player,
// and nothing reported is saved over it; it is not taken for a damaged one.
TEST_F(NativePlugins, AStoreThatCannotBeReadIsKeptAndNeverSavedOver)
{
    const std::string folder = m_Folder + "/store";
    struct Case
    {
        const char* what;
        std::string store;
        std::string inTheWay;
        int error;
    } cases[] = {
        {"a folder in its place", folder + "/game-service.json", folder + "/game-service.json", EISDIR},
        {"a file in place of its folder", folder + "/Documents/game-service.json", folder + "/Documents", ENOTDIR},
    };
    for (const Case& c : cases)
    {
        RemoveStore();
        fs::create_directories(folder);
        if (c.error == EISDIR)
        {
            fs::create_directories(c.inTheWay);
            std::ofstream(c.inTheWay + "/kept") << "kept";
        }
        else
            std::ofstream(c.inTheWay) << "kept";
        SetGameServiceStorePath(c.store);
        gSaveReports.clear();
        SetBackgroundSaveHandler(RecordSaveReport);
        {
            LogCapture log;
            _gameServiceAuthenticateLocalPlayer();
            Answers();
            _gameServiceReportScore(7, "runs");
            EXPECT_EQ((std::vector<std::string>{"reportScoreDidFail(runs)"}), Answers()) << c.what;
            WaitForBackgroundSaves();
            EXPECT_EQ(1u, log.CountContaining(c.store + " could not be read (" + std::strerror(c.error) + ")")) << c.what;
            EXPECT_EQ(0u, log.CountContaining("set aside")) << c.what;
        }
        SetBackgroundSaveHandler(nullptr);
        EXPECT_EQ((std::vector<std::pair<std::string, int>>{{c.store, c.error}}), gSaveReports) << c.what;
        EXPECT_EQ("kept", ReadFile(c.error == EISDIR ? c.inTheWay + "/kept" : c.inTheWay)) << c.what;
        EXPECT_EQ(1, std::distance(fs::directory_iterator(folder), fs::directory_iterator())) << c.what;
    }
}

// A damaged store that cannot be set aside (here no name beside it can be
// made: its own is as long as a name can be) is the only copy of what it
// held: kept as it is, said, and nothing of the run saved over it.
TEST_F(NativePlugins, ADamagedStoreThatCannotBeSetAsideIsKept)
{
    const std::string path = m_Folder + "/store/" + std::string(250, 's');
    fs::create_directories(m_Folder + "/store");
    std::ofstream(path) << "{not json";
    SetGameServiceStorePath(path);
    gSaveReports.clear();
    SetBackgroundSaveHandler(RecordSaveReport);
    {
        LogCapture log;
        _gameServiceAuthenticateLocalPlayer();
        Answers();
        _gameServiceReportScore(7, "runs");
        EXPECT_EQ((std::vector<std::string>{"reportScoreDidFail(runs)"}), Answers());
        WaitForBackgroundSaves();
        EXPECT_EQ(1u, log.CountContaining("could not be set aside"));
    }
    SetBackgroundSaveHandler(nullptr);
    EXPECT_EQ((std::vector<std::pair<std::string, int>>{{path, ENAMETOOLONG}}), gSaveReports);
    EXPECT_EQ("{not json", ReadFile(path));
    EXPECT_EQ(1, std::distance(fs::directory_iterator(m_Folder + "/store"), fs::directory_iterator()));
}

// A store save that failed (a full disk during a race) is made again when
// anything is saved next, without a further change of the store; the
// failure and the recovery are each reported once.
TEST_F(NativePlugins, AFailedStoreSaveIsMadeAgainAtTheNextSaveOfAnything)
{
    const std::string path = m_Folder + "/store/game-service.json";
    _gameServiceAuthenticateLocalPlayer();
    _gameServiceReportScore(1, "runs");
    WaitForBackgroundSaves();
    gSaveReports.clear();
    SetBackgroundSaveHandler(RecordSaveReport);
    SetDurableFileFaultHook(FullDisk);
    gDiskFull = true;
    _gameServiceReportScore(2, "runs");
    _gameServiceReportAchievement("won", 100.0f);
    WaitForBackgroundSaves();
    gDiskFull = false;
    EXPECT_EQ(1, json::parse(ReadFileNow(path))["scores"][0]["value"].get<int64_t>());
    SaveFileInBackground(m_Folder + "/other", "other");
    WaitForBackgroundSaves();
    SetDurableFileFaultHook(nullptr);
    SetBackgroundSaveHandler(nullptr);
    const json stored = json::parse(ReadFileNow(path));
    EXPECT_EQ(2, stored["scores"][0]["value"].get<int64_t>());
    EXPECT_EQ(1u, stored["achievements"].size());
    EXPECT_EQ((std::vector<std::pair<std::string, int>>{{path, ENOSPC}, {path, 0}}), gSaveReports);
}

// One bad entry costs only itself: every valid score, title and achievement
// is read, each skipped entry is logged with its file, entry and field, the
// original is kept beside the store, and the store is written again whole.
TEST_F(NativePlugins, AStoreKeepsEveryValidEntryWhenOneIsBad)
{
    const std::string path = m_Folder + "/store/game-service.json";
    const std::string good = R"({"category":"runs","playerId":"p1","alias":"One","value":10,"date":5.0},)"
                             R"({"category":"runs","playerId":"p2","alias":"Two","value":-9223372036854775808,"date":6.0},)"
                             R"({"category":"laps","playerId":"p1","alias":"One","value":9223372036854775807,"date":7.0})";
    const std::string rest = R"("categories":{"Runs":"runs","Laps":"laps"},"defaultCategory":"runs",)"
                             R"("achievements":[{"identifier":"first","percentComplete":50.0,"lastReportedDate":1.0}]})";
    struct Case
    {
        const char* bad;   // a fourth score
        const char* field; // named in the log
    };
    for (const Case& c : {Case{R"({"category":"runs","playerId":"p3","alias":"Three","value":1.5,"date":8.0})", "\"value\""},
                          Case{R"({"category":"runs","playerId":"p3","alias":"Three","value":18446744073709551615,"date":8.0})", "\"value\""},
                          Case{R"({"category":"runs","playerId":3,"alias":"Three","value":1,"date":8.0})", "\"playerId\""},
                          Case{R"("not a score")", "is not an object"}})
    {
        SCOPED_TRACE(c.bad);
        RemoveStore();
        fs::create_directories(m_Folder + "/store");
        const std::string original = R"({"version":1,"scores":[)" + good + "," + c.bad + "]," + rest;
        std::ofstream(path) << original;
        ResetGameService();
        {
            LogCapture log;
            // The original is set aside and the store written again without
            // a step of either on the frame that first asks for the store.
            gAskingThread = std::this_thread::get_id();
            gAskingThreadSteps = 0;
            SetDurableFileFaultHook(CountAskingThreadSteps);
            _gameServiceAuthenticateLocalPlayer();
            WaitForBackgroundSaves();
            SetDurableFileFaultHook(nullptr);
            EXPECT_EQ(0, gAskingThreadSteps.load());
            const std::vector<std::string> lines = log.Get();
            ASSERT_EQ(2u, lines.size());
            EXPECT_NE(std::string::npos, lines[0].find(path + ": scores[3]")) << lines[0];
            EXPECT_NE(std::string::npos, lines[0].find(c.field)) << lines[0];
            EXPECT_NE(std::string::npos, lines[1].find("set aside as " + path + ".damaged")) << lines[1];
        }
        EXPECT_EQ(original, ReadFile(path + ".damaged"));
        const json written = json::parse(ReadFile(path));
        ASSERT_EQ(3u, written["scores"].size());
        EXPECT_EQ(INT64_MIN, written["scores"][1]["value"].get<int64_t>());
        EXPECT_EQ(INT64_MAX, written["scores"][2]["value"].get<int64_t>());
        EXPECT_EQ(2u, written["categories"].size());
        EXPECT_EQ(1u, written["achievements"].size());

        Answers();
        _gameServiceReportScore(4, "runs");
        // Answered once written.
        WaitForBackgroundSaves();
        _gameServiceLoadLeaderboardCategoryTitles();
        EXPECT_EQ((std::vector<std::string>{"reportScoreDidFinish(runs)",
                                            "categoriesDidLoad({\"Laps\":\"laps\",\"Runs\":\"runs\"})"}),
                  Answers());
        // Read again as a new process would: nothing more is skipped or copied.
        ResetGameService();
        LogCapture quiet;
        _gameServiceAuthenticateLocalPlayer();
        EXPECT_EQ(0u, quiet.Count());
        EXPECT_EQ(4u, json::parse(ReadFile(path))["scores"].size());
        EXPECT_FALSE(fs::exists(path + ".damaged-2"));
    }

    // A valid store leaves no copy.
    RemoveStore();
    fs::create_directories(m_Folder + "/store");
    std::ofstream(path) << R"({"version":1,"scores":[)" + good + "]," + rest;
    ResetGameService();
    _gameServiceAuthenticateLocalPlayer();
    Answers();
    _gameServiceReportScore(4, "runs");
    EXPECT_EQ((std::vector<std::string>{"reportScoreDidFinish(runs)"}), Answers());
    EXPECT_FALSE(fs::exists(path + ".damaged"));
    EXPECT_EQ(4u, json::parse(ReadFile(path))["scores"].size());
}

// A later version's store is read as far as it is understood, never written
// over, and said so once.
TEST_F(NativePlugins, ANewerStoreIsReadOnly)
{
    const std::string path = m_Folder + "/store/game-service.json";
    fs::create_directories(m_Folder + "/store");
    const std::string original =
        R"({"version":99,"scores":[{"category":"runs","playerId":"p1","alias":"One","value":10,"date":5.0,"ghost":true},)"
        R"({"category":"runs","playerId":"p2","alias":"Two","value":{"points":3},"date":6.0}],)"
        R"("achievements":[{"identifier":"first","percentComplete":50.0,"lastReportedDate":1.0}],"friends":["p2"]})";
    std::ofstream(path) << original;
    ResetGameService();
    LogCapture log;
    _gameServiceAuthenticateLocalPlayer();
    const std::vector<std::string> lines = log.Get();
    ASSERT_EQ(1u, lines.size());
    EXPECT_NE(std::string::npos, lines[0].find("newer version (99)")) << lines[0];
    EXPECT_NE(std::string::npos, lines[0].find("read only")) << lines[0];
    Answers();
    _gameServiceRetrieveScoresForCategory(false, 2, 1, 10, "runs");
    ASSERT_EQ(1u, gAnswers.size());
    EXPECT_EQ(1u, json::parse(gAnswers[0].text).size());
    Answers();
    _gameServiceReportScore(40, "runs");
    _gameServiceReportAchievement("second", 10.0f);
    _gameServiceResetAchievements();
    EXPECT_EQ((std::vector<std::string>{"reportScoreDidFail(runs)",
                                        "reportAchievementDidFail(The achievement could not be stored)",
                                        "resetAchievementsDidFail(The achievements could not be stored)"}),
              Answers());
    EXPECT_EQ(1u, log.Count());
    EXPECT_EQ(original, ReadFile(path));
    EXPECT_FALSE(fs::exists(path + ".damaged"));
}

// A store whose bytes another program changed while the game ran is kept
// as it is: the report the writer then did not store is answered failed
// (never "done": the game keeps its note of it), and what comes later is
// refused at once, the other program's file never written over.
TEST_F(NativePlugins, WhatAStoreKeptAsAnotherProgramsDidNotStoreIsAnsweredFailed)
{
    const std::string path = m_Folder + "/store/game-service.json";
    LogCapture log;
    _gameServiceAuthenticateLocalPlayer();
    _gameServiceReportScore(10, "runs");
    WaitForBackgroundSaves();
    Answers();
    std::ofstream(path, std::ios::trunc) << "their own bytes\n";
    _gameServiceReportScore(20, "runs");
    WaitForBackgroundSaves();
    EXPECT_EQ((std::vector<std::string>{"reportScoreDidFail(runs)"}), Answers());
    _gameServiceReportScore(30, "runs");
    _gameServiceResetAchievements();
    WaitForBackgroundSaves();
    EXPECT_EQ((std::vector<std::string>{"reportScoreDidFail(runs)", "resetAchievementsDidFail(The achievements could not be stored)"}),
              Answers());
    EXPECT_EQ("their own bytes\n", ReadFile(path));
    EXPECT_EQ(1u, log.Count("another program changed it"));
}

inline namespace native_plugins_tests
{
    std::atomic<int> gStoreWriteError{0};
    int FailStoreWrites(DurableFileStep step, const std::string&)
    {
        return step == kDurableStepWrite ? gStoreWriteError.load() : 0;
    }
}

// A change is answered once, as its save comes out, whenever that is: not
// before the writer has come to it, nor for a try that only failed (it is
// made again), "done" once in place, and failed when the writer keeps
// another program's file under the store's name, be it at the first try or
// at one made again later; a change answered failed is undone in the
// store's memory (a score, a reset), so the leaderboard lists what the
// store holds.
TEST_F(NativePlugins, AStoreChangeIsAnsweredAsItsSaveComesOut)
{
    const std::string path = m_Folder + "/store/game-service.json";
    const std::string resetFailed = "resetAchievementsDidFail(The achievements could not be stored)";
    struct Case
    {
        const char* what;
        bool reset;                    // a reset, else a score reported
        std::vector<int> failingTries; // the errno of each try that fails, in turn
        bool theirs;                   // another program's bytes before the try that goes through
        std::vector<std::string> answers;
    } cases[] = {
        {"written at once", false, {}, false, {"reportScoreDidFinish(runs)"}},
        {"kept at its first try", false, {}, true, {"reportScoreDidFail(runs)"}},
        {"failed, then written", false, {EIO}, false, {"reportScoreDidFinish(runs)"}},
        {"failed, then kept", false, {EIO}, true, {"reportScoreDidFail(runs)"}},
        {"failed twice, then kept", false, {ENOSPC, EIO}, true, {"reportScoreDidFail(runs)"}},
        {"a reset failed, then written", true, {ENOSPC}, false, {"resetAchievementsDidFinish()"}},
        {"a reset failed, then kept", true, {EIO}, true, {resetFailed}},
        {"a reset kept at its first try", true, {}, true, {resetFailed}},
    };
    SetBackgroundSaveHandler(RecordSaveReport);
    SetDurableFileFaultHook(FailStoreWrites);
    for (const Case& c : cases)
    {
        RemoveStore();
        ResetGameService();
        _gameServiceAuthenticateLocalPlayer();
        _gameServiceReportScore(10, "runs");
        Answers();
        // The writer held: the change is not answered before it is made.
        RunPluginTestControl("hold saves");
        if (c.reset)
            _gameServiceResetAchievements();
        else
            _gameServiceReportScore(20, "runs");
        EXPECT_EQ(0u, gAnswers.size()) << c.what << ": answered before the writer came to it";
        for (const int error : c.failingTries)
        {
            gStoreWriteError = error;
            RunPluginTestControl("release saves");
            WaitForBackgroundSaves();
            EXPECT_EQ(0u, gAnswers.size()) << c.what << ": a try that failed was answered";
        }
        gStoreWriteError = 0;
        if (c.theirs)
            std::ofstream(path, std::ios::trunc) << "their own bytes\n";
        RunPluginTestControl("release saves");
        WaitForBackgroundSaves();
        WaitForBackgroundSaves();
        EXPECT_EQ(c.answers, Answers()) << c.what;
        if (c.theirs)
        {
            EXPECT_EQ("their own bytes\n", ReadFile(path)) << c.what;
        }
        else if (!c.reset)
        {
            EXPECT_EQ(20, json::parse(ReadFile(path))["scores"][0]["value"].get<int>()) << c.what;
        }
        // The leaderboard lists what the store holds: a change it kept
        // another program's file for is undone.
        _gameServiceRetrieveScoresForCategory(false, 2, 1, 10, "runs");
        const std::vector<std::string> listed = Answers();
        const std::string best = c.theirs ? "\"value\":10" : c.reset ? "[]" : "\"value\":20";
        EXPECT_TRUE(listed.size() == 1 && listed[0].find(best) != std::string::npos)
            << c.what << ": listed " << (listed.empty() ? std::string("nothing") : listed[0]);
    }
    SetDurableFileFaultHook(nullptr);
    SetBackgroundSaveHandler(nullptr);
}

// A version this store cannot read as a whole number may come from a later
// one: read only, the file kept as it is, and a report refused there is not
// listed afterwards. A whole number written with a fraction part is that
// number.
TEST_F(NativePlugins, AStoreVersionIsReadAsANumberOrTakenAsNewer)
{
    const std::string path = m_Folder + "/store/game-service.json";
    struct Case
    {
        const char* version;
        bool readOnly;
    } cases[] = {{"99.0", true}, {"\"2\"", true}, {"1.5", true}, {"[1]", true}, {"null", true}, {"1e300", true},
                 {"1.0", false}, {"1", false}, {"0", false}, {"-3.0", false}};
    for (const Case& c : cases)
    {
        RemoveStore();
        fs::create_directories(m_Folder + "/store");
        const std::string original = std::string(R"({"version":)") + c.version +
                                     R"(,"scores":[{"category":"runs","playerId":"p1","alias":"One","value":10,"date":5.0}],"friends":["p1"]})";
        std::ofstream(path) << original;
        ResetGameService();
        LogCapture log;
        _gameServiceAuthenticateLocalPlayer();
        Answers();
        _gameServiceReportScore(40, "runs");
        _gameServiceReportAchievement("second", 10.0f);
        // Answered once written.
        WaitForBackgroundSaves();
        _gameServiceRetrieveScoresForCategory(false, 2, 1, 10, "runs");
        ASSERT_EQ(3u, gAnswers.size()) << c.version;
        EXPECT_EQ(c.readOnly ? "reportScoreDidFail" : "reportScoreDidFinish", gAnswers[0].method) << c.version;
        EXPECT_EQ(c.readOnly ? "reportAchievementDidFail" : "reportAchievementDidFinish", gAnswers[1].method) << c.version;
        EXPECT_EQ(c.readOnly ? 1u : 2u, json::parse(gAnswers[2].text).size()) << c.version << ": " << gAnswers[2].text;
        Answers();
        _gameServiceGetAchievements();
        ASSERT_EQ(1u, gAnswers.size()) << c.version;
        EXPECT_EQ(c.readOnly ? 0u : 1u, json::parse(gAnswers[0].text).size()) << c.version << ": " << gAnswers[0].text;
        Answers();
        if (c.readOnly)
        {
            EXPECT_EQ(original, ReadFile(path)) << c.version;
            ASSERT_EQ(1u, log.Count()) << c.version;
            EXPECT_NE(std::string::npos, log.Get()[0].find("newer version (")) << log.Get()[0];
        }
        else
        {
            EXPECT_EQ(0u, log.Count()) << c.version << ": " << (log.Count() ? log.Get()[0] : "");
            EXPECT_EQ(1, json::parse(ReadFile(path))["version"].get<int>()) << c.version;
        }
        EXPECT_FALSE(fs::exists(path + ".damaged")) << c.version;
    }
}

// The store's folder removed while the service runs: the next report makes
// it again.
TEST_F(NativePlugins, TheStoreMakesItsFoldersWhenItWrites)
{
    _gameServiceAuthenticateLocalPlayer();
    _gameServiceReportScore(7, "runs");
    RemoveStore();
    Answers();
    _gameServiceReportScore(9, "laps");
    EXPECT_EQ((std::vector<std::string>{"reportScoreDidFinish(laps)"}), Answers());
    WaitForBackgroundSaves();
    ASSERT_TRUE(fs::exists(m_Folder + "/store/game-service.json"));
    EXPECT_EQ(2u, json::parse(ReadFile(m_Folder + "/store/game-service.json"))["scores"].size());
}

// The service's screens and answers name what the game registered by its
// titles; what it did not register keeps its identifier.
TEST_F(NativePlugins, TheServiceShowsWhatTheGameRegisteredByItsTitles)
{
    std::ofstream(m_Folder + "/registration.json")
        << R"({"leaderboards": [{"category": "runs", "title": "Best runs"}],
               "achievements": [{"identifier": "far", "title": "Far away", "unachievedDescription": "Drive 10 km",
                                 "achievedDescription": "Drove 10 km", "maximumPoints": 10},
                                {"identifier": "secret", "title": "Secret", "hidden": true},
                                {"identifier": "fast", "title": "Fast", "unachievedDescription": "Reach 100"}]})";
    const std::string alias = GetLocalPlayerAlias();
    LogCapture log;
    // Before any score the registered leaderboard is the one shown.
    _gameServiceShowLeaderboardWithTimeScope(2);
    EXPECT_TRUE(log.Contains("game service: Best runs: all time:\nno scores yet [Done]")) << ::testing::PrintToString(log.Get());

    _gameServiceAuthenticateLocalPlayer();
    _gameServiceReportScore(42, "runs");
    _gameServiceReportScore(7, "laps");
    _gameServiceReportAchievement("fast", 150.0f);
    _gameServiceReportAchievement("unknown", 30.0f);
    Answers();
    _gameServiceShowLeaderboardWithTimeScopeAndCategoryId(2, "runs");
    _gameServiceShowLeaderboardWithTimeScopeAndCategoryId(2, "laps");
    _gameServiceShowAchievements();
    EXPECT_TRUE(log.Contains("game service: Best runs: all time:\n1. " + alias + " 42 [Done]"));
    EXPECT_TRUE(log.Contains("game service: laps: all time:\n1. " + alias + " 7 [Done]"));
    // Registered first, in their order, a hidden one only once reached;
    // progress past the goal shows as the whole.
    EXPECT_TRUE(log.Contains("game service: Achievements: Far away 0%: Drive 10 km\nFast 100%: Reach 100\nunknown 30% [Done]"))
        << ::testing::PrintToString(log.Get());

    _gameServiceLoadLeaderboardCategoryTitles();
    EXPECT_EQ((std::vector<std::string>{"categoriesDidLoad({\"Best runs\":\"runs\",\"laps\":\"laps\"})"}), Answers());
    _gameServiceRetrieveAchievementMetadata();
    ASSERT_EQ(1u, gAnswers.size());
    const json metadata = json::parse(gAnswers[0].text);
    Answers();
    ASSERT_EQ(4u, metadata.size());
    EXPECT_EQ("Far away", metadata[0]["title"]);
    EXPECT_EQ("Drove 10 km", metadata[0]["achievedDescription"]);
    EXPECT_EQ(10, metadata[0]["maximumPoints"]);
    EXPECT_EQ(true, metadata[1]["hidden"]);
    EXPECT_EQ("fast", metadata[2]["identifier"]);
    EXPECT_EQ("unknown", metadata[3]["title"]);

    _gameServiceReportAchievement("secret", 100.0f);
    _gameServiceReportAchievement("far", 100.0f);
    _gameServiceShowAchievements();
    EXPECT_TRUE(log.Contains("game service: Achievements: Far away 100%: Drove 10 km\nSecret 100%\nFast 100%: Reach 100\nunknown 30% [Done]"))
        << ::testing::PrintToString(log.Get());
}

// A damaged registration costs only its bad entries, each named with its
// place; a file that is no registration at all leaves the identifiers shown.
// Nothing of the store is touched: the registration is only read.
TEST_F(NativePlugins, ADamagedRegistrationLeavesOutOnlyItsBadEntries)
{
    const std::string path = m_Folder + "/registration.json";
    _gameServiceAuthenticateLocalPlayer();
    _gameServiceReportScore(42, "runs");
    _gameServiceReportAchievement("x", 50.0f);
    const std::string stored = ReadFile(m_Folder + "/store/game-service.json");

    std::ofstream(path) << R"({"leaderboards": [{"category": "runs"}, {"category": "a", "title": "Two\nlines"}, 5,
                                                {"category": "runs", "title": "Best"}, {"category": "runs", "title": "Again"},
                                                {"category": "b", "title": "Best"}],
                               "achievements": [{"identifier": "x", "title": "X", "maximumPoints": -1},
                                                {"identifier": "x", "title": "X", "hidden": "yes"},
                                                {"identifier": "x", "title": "X", "achievedDescription": 7},
                                                {"identifier": "", "title": "Empty"},
                                                {"identifier": "x", "title": "Kept"}, {"identifier": "x", "title": "Again"}]})";
    {
        LogCapture log;
        ResetGameService();
        _gameServiceShowLeaderboardWithTimeScopeAndCategoryId(2, "runs");
        _gameServiceShowAchievements();
        const std::string place = "game service: " + path + ": ";
        for (const std::string& line : {
                 place + "leaderboards[0] \"title\" is missing or not a one-line text; the entry is left out",
                 place + "leaderboards[1] \"title\" is missing or not a one-line text; the entry is left out",
                 place + "leaderboards[2] is not an object; the entry is left out",
                 place + "leaderboards[4] \"category\" \"runs\" is registered twice; the entry is left out",
                 place + "leaderboards[5] \"title\" \"Best\" is registered twice; the entry is left out",
                 place + "achievements[0] \"maximumPoints\" is not a whole number from 0 to 2147483647; the entry is left out",
                 place + "achievements[1] \"hidden\" is not true or false; the entry is left out",
                 place + "achievements[2] \"achievedDescription\" is not a one-line text; the entry is left out",
                 place + "achievements[3] \"identifier\" is missing or not a one-line text; the entry is left out",
                 place + "achievements[5] \"identifier\" \"x\" is registered twice; the entry is left out"})
            EXPECT_TRUE(log.Contains(line)) << line << "\n" << ::testing::PrintToString(log.Get());
        EXPECT_EQ(10u, log.CountContaining("the entry is left out"));
        EXPECT_TRUE(log.Contains("game service: Best: all time:"));
        EXPECT_TRUE(log.Contains("game service: Achievements: Kept 50% [Done]"));
    }

    for (const char* text : {"{\"leaderboards\": [", "[]", "null", ""})
    {
        std::ofstream(path, std::ios::trunc) << text;
        LogCapture log;
        ResetGameService();
        _gameServiceShowLeaderboardWithTimeScopeAndCategoryId(2, "runs");
        EXPECT_TRUE(log.Contains("game service: " + path +
                                 " is not a JSON object; leaderboards and achievements show their identifiers"))
            << text;
        EXPECT_TRUE(log.Contains("game service: runs: all time:")) << text;
    }
    fs::remove(path);
    fs::create_directory(path);
    {
        LogCapture log;
        ResetGameService();
        _gameServiceShowAchievements();
        EXPECT_TRUE(log.Contains("game service: " + path + " is not a file")) << ::testing::PrintToString(log.Get());
        EXPECT_TRUE(log.Contains("game service: Achievements: x 50% [Done]"));
    }
    EXPECT_EQ(stored, ReadFile(m_Folder + "/store/game-service.json"));
}

TEST_F(NativePlugins, GameServiceTestFailures)
{
    RunPluginTestControl("fail service");
    EXPECT_FALSE(_gameServiceIsGameServiceAvailable());
    _gameServiceAuthenticateLocalPlayer();
    EXPECT_EQ((std::vector<std::string>{"playerAuthenticationFailed(The game service is not available)"}), Answers());
    RunPluginTestControl("reset");
    RunPluginTestControl("fail signin");
    _gameServiceAuthenticateLocalPlayer();
    EXPECT_FALSE(_gameServiceIsPlayerAuthenticated());
    EXPECT_EQ((std::vector<std::string>{"playerAuthenticationFailed(The local player could not be signed in)"}), Answers());
    RunPluginTestControl("reset");
    _gameServiceAuthenticateLocalPlayer();
    Answers();
    RunPluginTestControl("fail reportScoreDidFinish");
    _gameServiceReportScore(1, "runs");
    _gameServiceResetAchievements();
    EXPECT_EQ((std::vector<std::string>{"reportScoreDidFail(runs)", "resetAchievementsDidFinish()"}), Answers());
}

TEST(GameServiceStore, KeepsTheBestScorePerPlayerAndRanksThem)
{
    GameServiceStore store("/nonexistent/never-written.json");
    store.ReportScore({"c", "p1", "One", 10, 5.0});
    store.ReportScore({"c", "p2", "Two", 30, 6.0});
    store.ReportScore({"c", "p1", "One", 5, 7.0});
    store.ReportScore({"c", "p3", "Three", 30, 4.0});
    const std::vector<GameServiceScoreEntry> ranked = store.GetScores("c");
    ASSERT_EQ(3u, ranked.size());
    EXPECT_EQ("p3", ranked[0].playerId); // the earlier of two equal scores first
    EXPECT_EQ("p2", ranked[1].playerId);
    EXPECT_EQ(10, ranked[2].value);
    EXPECT_EQ(5.0, ranked[2].date);
    EXPECT_EQ("c", store.GetDefaultCategory());
}

TEST_F(NativePlugins, OverlayViewsTellOfResigningOnlyOnceInitialised)
{
    NotifyPluginsWillResignActive();
    EXPECT_TRUE(Answers().empty());
    _viewdeckInit();
    NotifyPluginsWillResignActive();
    EXPECT_EQ((std::vector<std::string>{"applicationWillResignActive()"}), Answers());
    EXPECT_EQ("ViewdeckManager", gAnswers.empty() ? std::string("ViewdeckManager") : gAnswers[0].object);
}

TEST_F(NativePlugins, WithoutAServiceTheSocialNetworksStayLoggedOut)
{
    unsetenv("VEXEL_SERVICE_ADDRESS");
    _socialGraphLogin();
    _microblogLogin("pat", "secret");
    _socialGraphPostMessage("hello");
    _microblogGetHomeTimeline();
    _socialGraphShowPostMessageDialogWithMessage("hello");
    EXPECT_EQ((std::vector<std::string>{"socialGraphLoginDidFail()", "microblogLoginDidFail(cancelled)",
                                        "socialGraphPostDidFail(User is not logged in)",
                                        "microblogHomeTimelineDidFail(User is not logged in)"}),
              Answers());
    EXPECT_FALSE(_socialGraphIsLoggedIn());
    EXPECT_EQ("", Take(_socialGraphGetSocialGraphAccessToken()));
}

TEST_F(NativePlugins, WithoutALoopbackMatchSendsAreNotConnected)
{
    const uint8_t bytes[2] = {1, 2};
    EXPECT_EQ("not connected", Take(_gameServiceMultiplayerSendRawMessageToAllPeers("C", "M", bytes, 2, true)));
    EXPECT_EQ("not connected", Take(_gameServiceMultiplayerSendMessageToPeers("a,b", "O", "M", "p", false)));
    EXPECT_FALSE(_gameServiceMultiplayerIsVOIPAllowed());
    _gameServiceMultiplayerShowMatchmakerWithMinMaxPlayers(2, 4);
    _gameServiceMultiplayerFindAllActivity();
    EXPECT_EQ((std::vector<std::string>{"matchmakerWasCancelled()", "findAllActivityFailed(There are no other players on this system)"}),
              Answers());
    RunPluginTestControl("loopback on");
    EXPECT_EQ("loopback:peer", Take(_gameServiceGetAllConnectedPlayerIds()));
}
