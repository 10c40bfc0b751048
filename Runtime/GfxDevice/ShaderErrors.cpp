/*
 * Stores shader problems in an ordered set and tells whether one that is not a warning is among
 * them.
 */
#include "Runtime/GfxDevice/ShaderErrors.h"

void ShaderErrors::AddShaderError(const std::string& message, int line, bool isWarning)
{
    ShaderError e;
    e.message = message;
    e.line = line;
    e.isWarning = isWarning;
    m_Errors.insert(e);
}

bool ShaderErrors::HasErrors() const
{
    for (const ShaderError& e : m_Errors)
        if (!e.isWarning)
            return true;
    return false;
}
