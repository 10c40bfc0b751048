/*
 * Checks and records which mesh channel feeds which vertex-input target. Bind writes one pair into
 * the table and its masks, after IsValidChannelBinding if asked, and Merge replays another table
 * through Bind.
 */
#include "Runtime/Shaders/ShaderChannels.h"
#include "Runtime/GfxDevice/ShaderErrors.h"
#include "Runtime/Utilities/Word.h"

#include <cstdio>

int GetShaderChannelFromName(const std::string& name)
{
    static const char* const kNames[] = { "VERTEX", "NORMAL", "COLOR", "TEXCOORD", "TEXCOORD1", "TANGENT" };
    std::string upper = ToUpper(name);
    for (int i = 0; i < 6; ++i)
        if (upper == kNames[i])
            return i;
    return -1;
}

ParserBindChannels::ParserBindChannels() : targetMask(0), sourceMask(0)
{
    for (int i = 0; i < kShaderVertexTargetCount; ++i)
        sourceForTarget[i] = -1;
}

bool IsValidChannelBinding(int source, int target, ShaderErrors* errors)
{
    bool valid = false;
    // These targets take any source, even -1 for an unlisted name; lower ones depend on the
    // source.
    if (target >= 13 && target <= 28)
        valid = true;
    else if (source == 0)
        valid = target == 1;
    else if (source == 1)
        valid = target == 3;
    else if (source == 2)
        valid = target == 2;
    else if (source == 3 || source == 4 || source == 5)
        valid = target >= 4 && target <= 12;
    if (!valid && errors)
    {
        // Two eleven-character integers give at most 52 characters, so 64 is enough.
        char message[64];
        snprintf(message, sizeof(message), "Invalid channel binding (%d to %d)", source, target);
        errors->AddShaderError(message, 0, false);
    }
    return valid;
}

bool ParserBindChannels::Bind(int source, int target, bool validate, ShaderErrors* errors)
{
    if (validate && !IsValidChannelBinding(source, target, errors))
        return false;
    // Needed even without validation, because the target indexes the array and sets a mask bit.
    // Binding 3 to 5 adds 32 to targetMask and 8 to sourceMask.
    if (target < 0 || target >= kShaderVertexTargetCount)
        return false;
    sourceForTarget[target] = source;
    targetMask |= 1u << target;
    if (source >= 0 && source < 32)
        sourceMask |= 1u << source;
    return true;
}

// On a conflict the other table wins; targets it leaves at -1 keep their present channel.
void ParserBindChannels::Merge(const ParserBindChannels& other)
{
    for (int t = 0; t < kShaderVertexTargetCount; ++t)
        if (other.sourceForTarget[t] != -1)
            Bind(other.sourceForTarget[t], t, false, nullptr);
}
