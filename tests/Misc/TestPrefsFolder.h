#pragma once
// Points the player's preferences at a fresh folder of the test's own for as
// long as it lives, so that no test reads or writes the user's own store;
// the data home (XDG_DATA_HOME, where the player's folders are made and
// which a player process started by the test inherits) lies in it too.
#include "PlatformDependent/Linux/Prefs/UserDefaults.h"
#include "tests/Support/ScratchFolder.h"

#include <cstdlib>
#include <string>

class TestPrefsFolder
{
public:
    TestPrefsFolder()
        : m_Folder("prefs")
    {
        if (m_Folder.Path().empty())
            abort();
        SetUserDefaultsFolder(m_Folder.Path());
        const char* home = getenv("XDG_DATA_HOME");
        m_HadDataHome = home != nullptr;
        m_DataHome = home ? home : "";
        setenv("XDG_DATA_HOME", (m_Folder / "data-home").c_str(), 1);
    }
    ~TestPrefsFolder()
    {
        if (m_HadDataHome)
            setenv("XDG_DATA_HOME", m_DataHome.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        SetUserDefaultsFolder("");
    }
    TestPrefsFolder(const TestPrefsFolder&) = delete;
    TestPrefsFolder& operator=(const TestPrefsFolder&) = delete;

    const std::string& Path() const { return m_Folder.Path(); }

private:
    ScratchFolder m_Folder;
    std::string m_DataHome;
    bool m_HadDataHome = false;
};
