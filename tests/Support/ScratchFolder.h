#pragma once
// A fresh folder of a test's own, <root>/vexel-<name>-XXXXXX, removed with
// all it holds when the object goes: at the end of the scope however the
// test leaves it (a failed ASSERT returns early), or at the program's end
// for a static one. Only the process that made it removes it: a child the
// test forks and that ends with exit() leaves it to its parent.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

class ScratchFolder
{
public:
    // Path() is empty when the folder could not be made.
    explicit ScratchFolder(const std::string& name, const char* root = "/tmp")
    {
        std::string templ = std::string(root) + "/vexel-" + name + "-XXXXXX";
        if (mkdtemp(templ.data()) != nullptr)
        {
            m_Path = templ;
            m_Maker = getpid();
        }
        else
            perror(templ.c_str());
    }
    ~ScratchFolder()
    {
        if (!m_Path.empty() && getpid() == m_Maker)
        {
            std::error_code ignored;
            std::filesystem::remove_all(m_Path, ignored);
        }
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& Path() const { return m_Path; }
    // The path of an entry in the folder.
    std::string operator/(const std::string& entry) const { return m_Path + "/" + entry; }

private:
    std::string m_Path;
    pid_t m_Maker = 0;
};
