// Readable content from untrusted bytes: parsed and built into a level file.
#include "Tools/DataBuilder/ContentBuilder.h"
#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PrepareFuzzTarget(true);
    ContentBuilder builder("");
    builder.AddDocumentText("level1", std::string(reinterpret_cast<const char*>(data), size));
    std::vector<uint8_t> bytes;
    std::vector<std::string> errors;
    builder.BuildOutput("level1", bytes, errors);
    return 0;
}
