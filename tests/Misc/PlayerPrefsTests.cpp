/*
 * Stores preferences in a folder of the test's own and reads them back three ways: from memory,
 * from the saved file, and from another process. Synchronize hands the values over for saving, and
 * setting the defaults folder again drops what memory holds, so the next read has to come from
 * disk. The restart tests fork a child, which reports through its exit status.
 * WaitForBackgroundSaves has to come before another process relies on the file.
 */
#include "Runtime/Misc/PlayerPrefs.h"
#include "Runtime/Utilities/StoredFiles.h"
#include "tests/Misc/TestPrefsFolder.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

inline namespace player_prefs_tests
{
    class PlayerPrefsTest : public ::testing::Test
    {
    protected:
        TestPrefsFolder prefs;
        // Has to stay below prefs: members are initialised in the order of declaration, and this
        // one calls into prefs.
        const std::string& folder = prefs.Path();
    };
}

TEST_F(PlayerPrefsTest, ValuesReadBackOnlyAsTheTypeTheyWereStoredWith)
{
    EXPECT_TRUE(PlayerPrefs::SetInt("i", 3));
    EXPECT_TRUE(PlayerPrefs::SetFloat("f", 2.5f));
    EXPECT_TRUE(PlayerPrefs::SetString("s", "text"));
    // Booleans go in through the defaults store itself. GetInt reads them as 1 and 0, while the
    // float and string getters treat them as another type.
    GetStandardUserDefaults().SetBool("b", true);
    GetStandardUserDefaults().SetBool("b0", false);

    // 7, 1.5 and "dflt" are the defaults passed to the getters, so they mark a type mismatch: "f"
    // holds 2.5, yet GetInt gives 7 and not 2.
    struct { const char* key; int asInt; float asFloat; const char* asString; } cases[] = {
        {"i", 3, 1.5f, "dflt"},
        {"f", 7, 2.5f, "dflt"},
        {"s", 7, 1.5f, "text"},
        {"b", 1, 1.5f, "dflt"},
        {"b0", 0, 1.5f, "dflt"},
        {"missing", 7, 1.5f, "dflt"},
    };
    for (auto& c : cases)
    {
        EXPECT_EQ(c.asInt, PlayerPrefs::GetInt(c.key, 7)) << c.key;
        EXPECT_EQ(c.asFloat, PlayerPrefs::GetFloat(c.key, 1.5f)) << c.key;
        EXPECT_EQ(c.asString, PlayerPrefs::GetString(c.key, "dflt")) << c.key;
        EXPECT_EQ(std::string(c.key) != "missing", PlayerPrefs::HasKey(c.key)) << c.key;
    }
    // Setting a key again replaces its type too.
    PlayerPrefs::SetInt("f", -4);
    EXPECT_EQ(-4, PlayerPrefs::GetInt("f", 7));
    EXPECT_EQ(1.5f, PlayerPrefs::GetFloat("f", 1.5f));
}

TEST_F(PlayerPrefsTest, NonAsciiKeysAndValuesComeBackUnchanged)
{
    // Key and value hold multi-byte UTF-8 sequences, and the value's text serves as a key too.
    const std::string key = "Sch\xC3\xBCler \xE6\x97\xA5\xE6\x9C\xAC";
    const std::string value = "na\xC3\xAFve \xF0\x9F\x8E\xAE \xE2\x82\xAC";
    PlayerPrefs::SetString(key, value);
    PlayerPrefs::SetInt(value, 11);
    PlayerPrefs::Synchronize();
    SetUserDefaultsFolder(folder); // drop the in-memory store: read the file
    EXPECT_EQ(value, PlayerPrefs::GetString(key));
    EXPECT_EQ(11, PlayerPrefs::GetInt(value));
}

TEST_F(PlayerPrefsTest, DeleteAllRemovesEveryKeyAndStaysDeletedAfterRestart)
{
    PlayerPrefs::SetInt("a", 1);
    PlayerPrefs::SetFloat("b", 2);
    PlayerPrefs::SetString("c", "3");
    PlayerPrefs::Synchronize();
    PlayerPrefs::DeleteAll();
    for (const char* key : {"a", "b", "c"})
        EXPECT_FALSE(PlayerPrefs::HasKey(key)) << key;
    PlayerPrefs::Synchronize();

    // A new process sees the empty store (it starts after the quit, which
    // waits for the saves).
    WaitForBackgroundSaves();
    // The child inherits a copy of unwritten stdio output, which could otherwise be printed twice.
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0)
    {
        SetUserDefaultsFolder(folder);
        // A failed EXPECT in the child would not reach the parent's test result, so the exit
        // status carries the answer.
        _exit(PlayerPrefs::HasKey("a") || PlayerPrefs::HasKey("b") || PlayerPrefs::HasKey("c") ? 1 : 0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(PlayerPrefsTest, AValueSurvivesAProcessRestart)
{
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0)
    {
        SetUserDefaultsFolder(folder);
        PlayerPrefs::SetInt("VexelGraphicsQuality", 4);
        PlayerPrefs::SetFloat("volume", 0.75f);
        PlayerPrefs::Synchronize();
        // _exit skips the wait at exit that the background saves have.
        WaitForBackgroundSaves();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The parent sets neither key itself, and the defaults differ from the child's values.
    EXPECT_EQ(4, PlayerPrefs::GetInt("VexelGraphicsQuality", -1));
    EXPECT_EQ(0.75f, PlayerPrefs::GetFloat("volume", 0));
}
