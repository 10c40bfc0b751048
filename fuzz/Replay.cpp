// Runs a fuzz target once over every file of the folders or files named on
// the command line, without libFuzzer: crashes found once stay fixed.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// Targets with a start-up of their own define it, as libFuzzer allows.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace fs = std::filesystem;

static bool Run(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        fprintf(stderr, "replay: cannot read %s\n", path.c_str());
        return false;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An empty input still gets a valid pointer, as libFuzzer gives.
    uint8_t none = 0;
    LLVMFuzzerTestOneInput(bytes.empty() ? &none : bytes.data(), bytes.size());
    return true;
}

int main(int argc, char** argv)
{
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    size_t count = 0;
    bool ok = argc > 1;
    for (int i = 1; i < argc; ++i)
    {
        const fs::path p(argv[i]);
        std::vector<fs::path> files;
        if (fs::is_directory(p))
        {
            for (const fs::directory_entry& e : fs::directory_iterator(p))
                if (e.is_regular_file())
                    files.push_back(e.path());
        }
        else
            files.push_back(p);
        std::sort(files.begin(), files.end());
        for (const fs::path& f : files)
        {
            ok = Run(f) && ok;
            ++count;
        }
    }
    printf("replay: %zu inputs\n", count);
    return ok && count > 0 ? 0 : 1;
}
