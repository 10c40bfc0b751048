// vexel-data: writes serialized files the player reads.
#include "Tools/DataBuilder/DataBuilder.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Utilities/File.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
    int Usage()
    {
        fprintf(stderr,
                "usage: vexel-data managers <output file> [--version N] [--wide-ids]\n"
                "  managers   the global game managers of \"mainData\" with their default values\n"
                "  --version  format version, 9 (default), 8 or 7\n");
        return 2;
    }
}

int main(int argc, char** argv)
{
    if (argc < 3 || strcmp(argv[1], "managers") != 0)
        return Usage();
    std::string output = argv[2];
    SerializedFileWriterSettings settings;
    for (int i = 3; i < argc; ++i)
    {
        if (strcmp(argv[i], "--version") == 0 && i + 1 < argc)
        {
            // Below 7 a file carries no engine version, and the player refuses
            // such a file when it holds objects.
            long v = strtol(argv[++i], nullptr, 10);
            if (v < 7 || v > 9)
                return Usage();
            settings.version = (UInt32)v;
        }
        else if (strcmp(argv[i], "--wide-ids") == 0)
            settings.wideLocalIDs = true;
        else
            return Usage();
    }

    RegisterAllClasses();
    Object::InitializeAllClasses();

    std::vector<std::string> skipped;
    std::vector<uint8_t> bytes = BuildGlobalManagersFile(settings, &skipped);
    for (const std::string& name : skipped)
        fprintf(stderr, "vexel-data: no %s written (class not available)\n", name.c_str());
    if (!WriteBytesToFile(bytes.data(), (int)bytes.size(), output))
    {
        fprintf(stderr, "vexel-data: could not write %s\n", output.c_str());
        return 1;
    }
    printf("vexel-data: wrote %s (%zu bytes, %d managers)\n", output.c_str(), bytes.size(),
           ManagerContext::kGlobalManagerCount - (int)skipped.size());
    return 0;
}
