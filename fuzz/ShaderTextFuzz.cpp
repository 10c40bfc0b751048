// Shader text from untrusted bytes through the scanner and parser.
#include "External/shading/ParserShader.h"
#include "Runtime/GfxDevice/ShaderErrors.h"
#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PrepareFuzzTarget(false);
    ShaderErrors errors;
    std::string name;
    delete ParseShaderText(reinterpret_cast<const char*>(data), size, kShaderRendererThisDevice, errors, &name);
    return 0;
}
