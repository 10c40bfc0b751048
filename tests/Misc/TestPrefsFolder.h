#pragma once
// Points the player's preferences at a fresh folder of the test's own for as
// long as it lives, so that no test reads or writes the user's own store;
// the data home (XDG_DATA_HOME, where the player's folders are made and
// which a player process started by the test inherits) lies in it too.
#include "PlatformDependent/Linux/Prefs/UserDefaults.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

class TestPrefsFolder
{
public:
    TestPrefsFolder()
    {
        char templ[] = "/tmp/vexel-prefs-XXXXXX";
        if (mkdtemp(templ) == nullptr)
        {
            perror("mkdtemp");
            abort();
        }
        m_Path = templ;
        SetUserDefaultsFolder(m_Path);
        const char* home = getenv("XDG_DATA_HOME");
        m_HadDataHome = home != nullptr;
        m_DataHome = home ? home : "";
        setenv("XDG_DATA_HOME", (m_Path + "/data-home").c_str(), 1);
    }
    ~TestPrefsFolder()
    {
        if (m_HadDataHome)
            setenv("XDG_DATA_HOME", m_DataHome.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        SetUserDefaultsFolder("");
        std::error_code ignored;
        std::filesystem::remove_all(m_Path, ignored);
    }
    TestPrefsFolder(const TestPrefsFolder&) = delete;
    TestPrefsFolder& operator=(const TestPrefsFolder&) = delete;

    const std::string& Path() const { return m_Path; }

private:
    std::string m_Path;
    std::string m_DataHome;
    bool m_HadDataHome = false;
};
