#pragma once
// A fresh folder of a test's own, <root>/vexel-<name>-XXXXXX, removed with
// all it holds when the object goes: at the end of the scope however the
// test leaves it (a failed ASSERT returns early). One still alive as the
// program calls exit() goes then: a case run in a fresh process ends with
// exit(), and its fixture (which may hold one) is never destroyed. Only the
// process that made it removes it: a forked child leaves it to its parent.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

class ScratchFolder
{
public:
    // Path() is empty when the folder could not be made.
    explicit ScratchFolder(const std::string& name, const char* root = "/tmp")
    {
        std::string templ = std::string(root) + "/vexel-" + name + "-XXXXXX";
        if (mkdtemp(templ.data()) == nullptr)
        {
            perror(templ.c_str());
            return;
        }
        m_Path = templ;
        m_Maker = getpid();
        Alive().insert(this);
    }
    ~ScratchFolder()
    {
        Alive().erase(this);
        Remove();
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& Path() const { return m_Path; }
    // The path of an entry in the folder.
    std::string operator/(const std::string& entry) const { return m_Path + "/" + entry; }

private:
    void Remove() const
    {
        if (m_Path.empty() || getpid() != m_Maker)
            return;
        std::error_code ignored;
        std::filesystem::remove_all(m_Path, ignored);
    }
    // Never destroyed, so that a folder destroyed after the exit handler
    // (a static made before it) still finds it.
    static std::set<ScratchFolder*>& Alive()
    {
        static std::set<ScratchFolder*>* alive = [] {
            std::atexit([] {
                for (ScratchFolder* folder : Alive())
                    folder->Remove();
            });
            return new std::set<ScratchFolder*>();
        }();
        return *alive;
    }

    std::string m_Path;
    pid_t m_Maker = 0;
};
