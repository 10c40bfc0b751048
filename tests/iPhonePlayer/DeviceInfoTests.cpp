/*
 * Checks what the player reports about the device: language, generation, model, network,
 * identifier, folders and copy buffer. The fixture puts a fake source behind the queries; its
 * functions read the global gFake, so a test sets fields there and then asks. Answers are kept
 * after the first query, and installing the source again drops them, which the tests use to ask
 * afresh. The conversions behind the answers take plain arguments and are tested from tables
 * without the source. The end covers the web view and the ad network's logging.
 */
#include "PlatformDependent/Linux/DeviceQueries.h"
#include "PlatformDependent/iPhonePlayer/DeviceInfo.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

inline namespace device_info_tests
{
    namespace fs = std::filesystem;

    struct Fake
    {
        std::vector<std::string> languages;
        std::string machine, product, machineID, storePath;
        int reachability = 0;
    };
    Fake gFake;

    // The functions are listed in the order of the source's fields, not by name. They read gFake
    // at each call, so a change to it counts even after the source is installed.
    const DeviceInfoSource kFakeSource = {
        [] { return gFake.languages; },  [] { return gFake.machine; },   [] { return gFake.product; },
        [] { return gFake.machineID; },  [] { return gFake.storePath; }, [] { return gFake.reachability; },
    };

    std::string MakeTempFolder()
    {
        // mkdtemp writes the final name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char templ[] = "/tmp/vexel-device-XXXXXX";
        if (mkdtemp(templ) == nullptr)
            abort();
        return templ;
    }

    class DeviceInfoTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // gFake is global and may still hold the last test's answers, so it is reset before it
            // gets its store path and is put to use.
            gFake = Fake();
            m_Folder = MakeTempFolder();
            gFake.storePath = m_Folder + "/vexel/device-identifier";
            SetDeviceInfoSource(&kFakeSource);
        }
        void TearDown() override
        {
            SetDeviceInfoSource(nullptr);
            fs::remove_all(m_Folder);
        }
        std::string m_Folder;
    };
}

TEST(SystemLanguage, OnlyATwoLetterFirstEntryOfTheTableCounts)
{
    // 40 is the answer when nothing matches, so "xx" followed by "en" gives 40 and not the 10 of
    // "en". Upper case is accepted, and two codes can share a number, as "sr" with "HR" at 31 or
    // "iw" with "he" at 17.
    struct
    {
        std::vector<std::string> languages;
        int expected;
    } cases[] = {
        {{"pt-BR", "en"}, 40}, // only the first entry, and it is not two letters
        {{"HR"}, 31},          {{"sr"}, 31}, {{"iw"}, 17}, {{"he"}, 17}, {{"in"}, 20}, {{"en"}, 10},
        {{"vi"}, 39},          {{"af"}, 0},  {{"xx", "en"}, 40}, {{}, 40},   {{""}, 40},  {{"eng"}, 40},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, SystemLanguageFromPreferredLanguages(c.languages))
            << (c.languages.empty() ? "(none)" : c.languages[0]);
}

TEST(SystemLanguage, TheLocaleVariablesGiveTheLanguageList)
{
    // The fields stand in order of precedence: LANGUAGE, LC_ALL, LC_MESSAGES, LANG. The first
    // splits at colons and drops empty parts, and a region is cut off: fr_CA:en becomes fr and en,
    // which gives 14. C, C.UTF-8 and POSIX name no language, so the list stays empty and the
    // number is 40.
    struct
    {
        const char *language, *lcAll, *lcMessages, *lang;
        std::vector<std::string> expected;
        int number;
    } cases[] = {
        {nullptr, nullptr, nullptr, "de_DE.UTF-8", {"de"}, 15},
        {"fr_CA:en", nullptr, nullptr, "de_DE.UTF-8", {"fr", "en"}, 14},
        {nullptr, nullptr, nullptr, "C", {}, 40},
        {nullptr, nullptr, nullptr, "POSIX", {}, 40},
        {nullptr, nullptr, nullptr, "C.UTF-8", {}, 40},
        {"", "sr_RS@latin", "ja_JP.UTF-8", "de_DE", {"sr"}, 31}, // an empty LANGUAGE is unset
        {nullptr, nullptr, "ja_JP.UTF-8", "de_DE", {"ja"}, 22},
        {"::nl", nullptr, nullptr, nullptr, {"nl"}, 9},
        {nullptr, nullptr, nullptr, nullptr, {}, 40},
    };
    for (const auto& c : cases)
    {
        const std::vector<std::string> languages = PreferredLanguagesFromLocale(c.language, c.lcAll, c.lcMessages, c.lang);
        EXPECT_EQ(c.expected, languages) << (c.lang ? c.lang : "") << " " << (c.language ? c.language : "");
        EXPECT_EQ(c.number, SystemLanguageFromPreferredLanguages(languages));
    }
}

TEST_F(DeviceInfoTest, AnswersAreReadOnceAndKept)
{
    gFake.languages = {"de"};
    gFake.machine = "iPod4,1";
    gFake.product = "";
    EXPECT_EQ(15, GetSystemLanguage());
    EXPECT_EQ(9, GetDeviceGeneration());
    EXPECT_EQ("iPod4,1", GetDeviceModel()); // no firmware product name: the machine
    // New answers in the fake change nothing yet: 15 and 9 are still the ones read for de and
    // iPod4,1.
    gFake.languages = {"fr"};
    gFake.machine = "iPad1,1";
    EXPECT_EQ(15, GetSystemLanguage());
    EXPECT_EQ(9, GetDeviceGeneration());

    SetDeviceInfoSource(&kFakeSource); // forgets what it kept
    gFake.product = "ThinkBox 7";
    EXPECT_EQ(14, GetSystemLanguage());
    EXPECT_EQ(7, GetDeviceGeneration());
    EXPECT_EQ("ThinkBox 7", GetDeviceModel());
}

TEST(DeviceGeneration, TheMachineTable)
{
    // Names match in full, so iPad2,1 and iPad2,3 give 10 while iPad2,4, though close, gives the 0
    // of an unknown machine.
    struct
    {
        const char* machine;
        int generation;
    } cases[] = {{"iPhone1,1", 1}, {"iPhone1,2", 2}, {"iPhone2,1", 3}, {"iPod1,1", 4}, {"iPod2,1", 5},
                 {"iPod3,1", 6},   {"iPad1,1", 7},   {"iPhone3,1", 8}, {"iPhone3,2", 8}, {"iPod4,1", 9},
                 {"iPad2,1", 10},  {"iPad2,3", 10},  {"iPad2,4", 0},   {"x86_64", 0},    {"", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(c.generation, DeviceGenerationFromMachine(c.machine)) << c.machine;
}

TEST(Reachability, FromTheRouteTable)
{
    // Columns are separated by tabs, and destination, gateway, flags and mask are hex. A default
    // route has destination and mask 0; the lowest bit of the flags says it is up, so 0003 counts
    // and 0002 does not. The answer is 2 for eth0, 1 for wwan0 and 0 for no usable route.
    const std::string header = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
    const std::string lan = "eth0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n";
    const std::string modem = "wwan0\t00000000\t0100000A\t0003\t0\t0\t700\t00000000\t0\t0\t0\n";
    const std::string subnet = "eth0\t0001A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n";
    const std::string down = "eth0\t00000000\t0101A8C0\t0002\t0\t0\t100\t00000000\t0\t0\t0\n";
    struct
    {
        std::string text;
        int expected;
    } cases[] = {
        {header + subnet + lan, 2},
        {header + modem, 1},
        {header + modem + lan, 2}, // the lower metric is the route taken
        {header + subnet, 0},      // no default route
        {header + down, 0},        // a default route that is not up
        {header, 0},
        {"", 0},
        {"garbage\n" + lan, 0},                                     // no header it knows
        {header + "eth0\t0000000G\t0\t0003\t0\t0\t1\t00000000\n", 0}, // bad hex, short row
        {header + "eth0\t00000000\t0101A8C0\t0003\n", 0},           // truncated row
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, ReachabilityFromRouteTable(c.text)) << c.text;

    const std::string folder = MakeTempFolder();
    std::ofstream(folder + "/route") << header << modem;
    EXPECT_EQ(1, GetRouteReachability(folder + "/route"));
    EXPECT_EQ(0, GetRouteReachability(folder + "/missing"));
    fs::remove_all(folder);
}

TEST_F(DeviceInfoTest, IdentifierHashesTheMachineIDWithTheProduct)
{
    gFake.machineID = "0123456789abcdef0123456789abcdef";
    const std::string id = GetDeviceUniqueIdentifier();
    EXPECT_EQ(40u, id.size());
    EXPECT_EQ(std::string::npos, id.find_first_not_of("0123456789abcdef"));
    EXPECT_EQ(std::string::npos, id.find(gFake.machineID.substr(0, 8))) << "the raw ID must not show";
    EXPECT_EQ(DeviceIdentifierFromSecret(gFake.machineID, ""), id);
    EXPECT_NE(DeviceIdentifierFromSecret(gFake.machineID, "Other Game"), id);
    // SHA-1 of "ab" NUL "c" and of "a" NUL "bc" differ: the parts stay apart.
    EXPECT_NE(DeviceIdentifierFromSecret("ab", "c"), DeviceIdentifierFromSecret("a", "bc"));
    EXPECT_FALSE(fs::exists(gFake.storePath)) << "nothing is stored while there is a machine ID";
}

TEST_F(DeviceInfoTest, WithoutAMachineIDOneStoredValueServesEveryProcess)
{
    int pipes[2];
    ASSERT_EQ(0, pipe(pipes));
    // The fork comes before the parent's first question, so the child starts with no kept answer
    // and has to make and store the value; the parent later finds it in the file.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        const std::string id = GetDeviceUniqueIdentifier();
        const ssize_t written = write(pipes[1], id.data(), id.size());
        // _exit leaves without running exit handlers or flushing stdio buffers copied from the
        // parent, which a second copy of the test process must not do.
        _exit(written == ssize_t(id.size()) ? 0 : 1);
    }
    // With the parent's copy of the write end closed, read returns 0 if the child dies without
    // writing; otherwise it would wait for ever.
    close(pipes[1]);
    char buffer[64] = {};
    const ssize_t got = read(pipes[0], buffer, sizeof(buffer) - 1);
    close(pipes[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(40, got);

    EXPECT_TRUE(fs::exists(gFake.storePath));
    EXPECT_EQ(std::string(buffer), GetDeviceUniqueIdentifier());
    // Installing the source again drops the kept answer, so this second query must come from the
    // stored file.
    SetDeviceInfoSource(&kFakeSource);
    EXPECT_EQ(std::string(buffer), GetDeviceUniqueIdentifier());
}

TEST_F(DeviceInfoTest, FoldersFollowTheUserFoldersAndTheBundle)
{
    const char* oldData = getenv("XDG_DATA_HOME");
    const char* oldCache = getenv("XDG_CACHE_HOME");
    // setenv may invalidate what getenv returned, so the values are copied now. Afterwards the old
    // pointers serve only to tell a variable that was set from one that was not.
    const std::string keepData = oldData ? oldData : "", keepCache = oldCache ? oldCache : "";
    setenv("XDG_DATA_HOME", (m_Folder + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (m_Folder + "/cache").c_str(), 1);

    InstallPlayerFolders(m_Folder + "/bundle");
    EXPECT_EQ(m_Folder + "/bundle", GetBundlePath());
    EXPECT_EQ(m_Folder + "/bundle/Data", GetDataFolder());
    // No player settings: the product folder is the default one.
    EXPECT_EQ(m_Folder + "/data/vexel/player/Documents", GetPersistentDataPath());
    EXPECT_TRUE(fs::is_directory(m_Folder + "/data/vexel/player/Documents"));
    EXPECT_EQ(m_Folder + "/cache/vexel/player", GetTemporaryCachePath());
    SetPlayerFolderSource(nullptr);

    if (oldData) setenv("XDG_DATA_HOME", keepData.c_str(), 1); else unsetenv("XDG_DATA_HOME");
    if (oldCache) setenv("XDG_CACHE_HOME", keepCache.c_str(), 1); else unsetenv("XDG_CACHE_HOME");
}

TEST(CopyBuffer, HoldsOneStringForTheProcess)
{
    // The buffer belongs to the process, so this holds only while no earlier test leaves text in
    // it.
    EXPECT_EQ("", GetSystemCopyBuffer());
    SetSystemCopyBuffer("copied \xC3\xA9");
    EXPECT_EQ("copied \xC3\xA9", GetSystemCopyBuffer());
    SetSystemCopyBuffer("");
}

TEST(WebView, AFailedPageShowsTheErrorAndAdGlueTakesNulls)
{
    // The page itself is loaded by the player's tests (test_PlayerDevice).
    WebViewController controller;
    controller.DidFailLoadWithError("The host could not be found.");
    EXPECT_EQ("<html><center><font size=+5 color='red'>An error occurred:<br>The host could not be found.</font></center></html>",
              controller.GetShownPage());
    controller.Action();
    EXPECT_FALSE(controller.IsShown());

    AdslyManager::sharedManager().ConnectWithKeyAndSecret("", "");
    AdslyManager::sharedManager().ConnectWithKeyAndSecret("key", "secret");
    AdslyManager::sharedManager().DisplayAds(true);
}

namespace
{
    std::vector<std::string> gLogged;
    void KeepLogLine(const std::string& message, const std::string&, LogType) { gLogged.push_back(message); }
}

TEST(AdNetwork, RequestsAreLoggedWithoutTheirSecret)
{
    const char* address = getenv("VEXEL_SERVICE_ADDRESS");
    // Copied before unsetenv, which may invalidate the pointer. The variable goes away so that the
    // requests find no service address, as the log lines below confirm.
    const std::string keepAddress = address ? address : "";
    unsetenv("VEXEL_SERVICE_ADDRESS");
    SetPluginServiceAddress("");
    gLogged.clear();
    SetLogCallback(KeepLogLine, true);
    AdslyManager::sharedManager().ConnectWithKeyAndSecret("integration-4711", "s3cret-0815");
    AdslyManager::sharedManager().ConnectWithKeyAndSecret("integration-4711", "");
    // The callback is removed, and the variable restored, before the first ASSERT, which could
    // leave the test early.
    SetLogCallback(nullptr, false);
    if (address)
        setenv("VEXEL_SERVICE_ADDRESS", keepAddress.c_str(), 1);

    ASSERT_EQ(2u, gLogged.size());
    // The request is named with its key; that a secret was given shows, the
    // secret does not.
    EXPECT_EQ("ads: connect {\"integrationKey\":\"integration-4711\",\"secretKey\":\"(not shown)\"}: connect to the ad network "
              "(no service address)",
              gLogged[0]);
    EXPECT_EQ(std::string::npos, gLogged[0].find("s3cret"));
    EXPECT_EQ("ads: connect {\"integrationKey\":\"integration-4711\",\"secretKey\":\"\"}: connect to the ad network (no service address)",
              gLogged[1]);
}
