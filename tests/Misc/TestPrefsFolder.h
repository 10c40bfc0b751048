#pragma once
// Points the player's preferences at a fresh folder of the test's own for as
// long as it lives, so that no test reads or writes the user's own store.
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
    }
    ~TestPrefsFolder()
    {
        SetUserDefaultsFolder("");
        std::error_code ignored;
        std::filesystem::remove_all(m_Path, ignored);
    }
    TestPrefsFolder(const TestPrefsFolder&) = delete;
    TestPrefsFolder& operator=(const TestPrefsFolder&) = delete;

    const std::string& Path() const { return m_Path; }

private:
    std::string m_Path;
};
