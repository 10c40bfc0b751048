// Writes the seed corpus of the web-stream fuzz target with the test writer:
//   web_container_corpus <folder>
#include "tests/Misc/WebContainerWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{
    // A file that cannot be written is named with the reason: a failed
    // run must say why, not end in silence.
    bool Write(const std::string& folder, const char* name, const Bytes& bytes)
    {
        const std::string path = folder + "/" + name;
        FILE* f = fopen(path.c_str(), "wb");
        bool ok = f != nullptr;
        if (ok)
        {
            ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
            // The close stands first so that the file is closed even after a short write. It can
            // also be the step that fails, since it flushes what is still buffered.
            ok = fclose(f) == 0 && ok;
        }
        if (!ok)
            fprintf(stderr, "web_container_corpus: cannot write %s: %s\n", path.c_str(), strerror(errno));
        return ok;
    }
}

int main(int argc, char** argv)
{
    const char* kUsage = "usage: web_container_corpus FOLDER\n"
                         "Writes the web-stream fuzz target's seed corpus into FOLDER.\n";
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h"))
    {
        fputs(kUsage, stdout);
        return 0;
    }
    if (argc != 2 || argv[1][0] == '-')
    {
        fputs(kUsage, stderr);
        return 2;
    }
    const std::string folder = argv[1];
    const Bytes text(400, 'v');

    ContainerHeaderLayout twoLevels;
    twoLevels.levelsNeededFirst = 1;
    const Bytes twoFiles = BuildDecompressedData({{"level0", Bytes(text.begin(), text.begin() + 100)}, {"level1", text}});
    // The directory takes 34 bytes, so level0 ends at 134, inside the first level's 150, and
    // level1 ends with the whole data at 534. The compressed ends, 60 and 200, are fixed numbers,
    // not measured from the stream.
    twoLevels.levels = {{60, 150}, {200, uint32_t(twoFiles.size())}};

    ContainerHeaderLayout versionOne;
    versionOne.version = 1;

    ContainerHeaderLayout padded;
    padded.padding = 32;

    bool ok = Write(folder, "two-levels", BuildWebContainer(twoFiles, twoLevels));
    // `Write` stands before `&& ok`, so a seed that fails does not keep the later ones from being
    // written.
    ok = Write(folder, "version-1", BuildWebContainer(BuildDecompressedData({{"a", text}}), versionOne)) && ok;
    // The directory takes 24 bytes and the first file starts at 64, so 40 zero bytes lie between
    // them.
    ok = Write(folder, "padded-header", BuildWebContainer(BuildDecompressedData({{"a", Bytes(10, 1)}, {"b", Bytes(20, 2)}}, 64), padded)) && ok;
    ok = Write(folder, "empty-directory", BuildWebContainer(BuildDecompressedData(std::vector<ContainedFile>()))) && ok;
    return ok ? 0 : 1;
}
