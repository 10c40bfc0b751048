// Writes the seed corpus of the web-stream fuzz target with the test writer:
//   web_container_corpus <folder>
#include "tests/Misc/WebContainerWriter.h"

#include <cstdio>
#include <string>

namespace
{
    bool Write(const std::string& folder, const char* name, const Bytes& bytes)
    {
        FILE* f = fopen((folder + "/" + name).c_str(), "wb");
        if (!f)
            return false;
        const bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        return fclose(f) == 0 && ok;
    }
}

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const Bytes text(400, 'v');

    ContainerHeaderLayout twoLevels;
    twoLevels.levelsNeededFirst = 1;
    const Bytes twoFiles = BuildDecompressedData({{"level0", Bytes(text.begin(), text.begin() + 100)}, {"level1", text}});
    twoLevels.levels = {{60, 150}, {200, uint32_t(twoFiles.size())}};

    ContainerHeaderLayout versionOne;
    versionOne.version = 1;

    ContainerHeaderLayout padded;
    padded.padding = 32;

    bool ok = Write(folder, "two-levels", BuildWebContainer(twoFiles, twoLevels));
    ok = Write(folder, "version-1", BuildWebContainer(BuildDecompressedData({{"a", text}}), versionOne)) && ok;
    ok = Write(folder, "padded-header", BuildWebContainer(BuildDecompressedData({{"a", Bytes(10, 1)}, {"b", Bytes(20, 2)}}, 64), padded)) && ok;
    ok = Write(folder, "empty-directory", BuildWebContainer(BuildDecompressedData(std::vector<ContainedFile>()))) && ok;
    return ok ? 0 : 1;
}
