#pragma once
// A fresh folder below /tmp whose "Documents" folder is the player's
// documents folder (and the only player folder there is) while it lives; the
// whole folder goes with it. One at a time: the folder source is global.
#include "Runtime/Utilities/File.h"
#include "tests/Support/ScratchFolder.h"

#include <string>

class TempDocumentsFolder
{
public:
    // The folder is named /tmp/vexel-<name>-XXXXXX.
    explicit TempDocumentsFolder(const std::string& name)
        : m_Root(name)
    {
        Path() = m_Root / "Documents";
        SetPlayerFolderSource(&kSource);
    }
    ~TempDocumentsFolder() { SetPlayerFolderSource(nullptr); }
    TempDocumentsFolder(const TempDocumentsFolder&) = delete;
    TempDocumentsFolder& operator=(const TempDocumentsFolder&) = delete;

    const std::string& Root() const { return m_Root.Path(); }
    const std::string& Documents() const { return Path(); }

private:
    static std::string& Path()
    {
        static std::string path;
        return path;
    }
    static std::string DocumentsPath() { return Path(); }
    static std::string NoFolder() { return std::string(); }
    static constexpr PlayerFolderSource kSource = {&NoFolder, &DocumentsPath, &NoFolder};

    ScratchFolder m_Root;
};
