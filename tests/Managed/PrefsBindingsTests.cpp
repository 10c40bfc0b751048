/*
 * Installs an accept function that refuses some keys, runs a managed fixture against it and checks
 * the script's report and the native store.
 */
#include "tests/Mono/MonoTestEnvironment.h"
#include "Runtime/Misc/PlayerPrefs.h"
#include "tests/Misc/TestPrefsFolder.h"

#include <gtest/gtest.h>

namespace
{
    bool RefuseLocked(const std::string& key)
    {
        // Only six characters are compared: "locked.name" is refused, "open" accepted.
        return key.compare(0, 6, "locked") != 0;
    }
}

TEST(PrefsBindings, ARefusingStoreMakesTheSettersThrowAndTheTrySettersReturnFalse)
{
    TestPrefsFolder folder;
    SetPlayerPrefsAcceptFunction(&RefuseLocked);
    std::string seen = CallTestMethodForString("PrefsFixtures", "Refused", nullptr, 0);
    SetPlayerPrefsAcceptFunction(nullptr);
    EXPECT_EQ(seen, "False|False|False|True|False|False|False|True|yes|4");
    EXPECT_FALSE(PlayerPrefs::HasKey("locked.name"));
    EXPECT_EQ(PlayerPrefs::GetString("open"), "yes");
}
