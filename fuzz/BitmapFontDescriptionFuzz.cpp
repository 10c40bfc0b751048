// A bitmap-font description from untrusted bytes, checked against a sheet
// whose size the first four bytes choose.
#include "Tools/DataBuilder/BitmapFontImporter.h"
#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    const int width = (data[0] | (data[1] << 8)) & 0x1FFF;
    const int height = (data[2] | (data[3] << 8)) & 0x1FFF;
    std::vector<std::string> errors;
    CheckBitmapFontDescription(std::string(reinterpret_cast<const char*>(data + 4), size - 4), width, height, "fuzz.fontdesc", errors);
    return 0;
}
