#pragma once
#include <map>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Shaders/FastPropertyName.h"

class Texture;
namespace Shading
{
    class PropertySheet;
}

// One saved texture property of a material.
struct VexelTexEnv
{
    Vector2f m_Scale;
    Vector2f m_Offset;
    Vector2f pivot;    // not stored; nothing sets it
    float rotation;    // not stored; set by the material's rotation setter
    PPtr<Texture> m_Texture;

    VexelTexEnv() : m_Scale(1, 1), m_Offset(0, 0), pivot(0, 0), rotation(0) {}

    static const char* GetTypeString() { return "VexelTexEnv"; }
    static constexpr bool MightContainPPtr() { return true; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Texture, "m_Texture");
        transfer.Transfer(m_Scale, "m_Scale");
        transfer.Transfer(m_Offset, "m_Offset");
    }
};

// A material's stored property values, by property name. Overlaid on a copy
// of the shader's defaults, the shader's declarations decide what counts.
struct VexelPropertySheet
{
    typedef std::map<FastPropertyName, VexelTexEnv> TexEnvs;
    typedef std::map<FastPropertyName, float> Floats;
    typedef std::map<FastPropertyName, ColorRGBAf> Colors;

    TexEnvs m_TexEnvs;
    Floats m_Floats;
    Colors m_Colors;

    void InitFromShaderDefaults(const Shading::PropertySheet& defaults);
    void ApplyTo(Shading::PropertySheet& sheet) const;

    static const char* GetTypeString() { return "VexelPropertySheet"; }
    static constexpr bool MightContainPPtr() { return true; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_TexEnvs, "m_TexEnvs");
        transfer.Transfer(m_Floats, "m_Floats");
        transfer.Transfer(m_Colors, "m_Colors");
    }
};
