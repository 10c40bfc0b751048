#pragma once
#include <cstdint>
#include <string>

class ShaderErrors;

// Mesh channels as shader text names them ("VERTEX", "NORMAL", "COLOR",
// "TEXCOORD", "TEXCOORD1", "TANGENT"), matched after upper-casing; -1 when
// the name is none of them.
int GetShaderChannelFromName(const std::string& name);

enum { kShaderVertexTargetCount = 29 };

// The Bind list of a state or a program: for each vertex-input target the
// mesh channel bound to it (-1 none), the mask of bound targets and the mask
// of channels ever bound. A channel outside 0..31 (an unlisted name, -1) is
// stored but sets no channel bit.
struct ParserBindChannels
{
    int sourceForTarget[kShaderVertexTargetCount];
    uint32_t targetMask;
    uint32_t sourceMask;

    ParserBindChannels();
    // With validate set, an invalid pair is reported and nothing is stored.
    bool Bind(int source, int target, bool validate, ShaderErrors* errors);
    void Merge(const ParserBindChannels& other);
};

// Which channel may feed which target. An invalid pair adds
// "Invalid channel binding (%d to %d)" at line 0.
bool IsValidChannelBinding(int source, int target, ShaderErrors* errors);
