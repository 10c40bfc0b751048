#pragma once
#include <string>
#include <vector>
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/ShaderErrors.h"

// Turns a shader property name into its property ID. The material system
// supplies the real one; until then names are numbered in order of first use.
typedef int (*PropertyNameToIDFunction)(const char* name);
void SetPropertyNameToIDFunction(PropertyNameToIDFunction func); // null restores the default
int PropertyNameToID(const char* name);

class GpuProgramParameters
{
public:
    struct VectorParameter { int index; int nameID; int dim; };
    struct MatrixParameter { int index; int nameID; int rows; int cols; };
    struct TextureParameter { int index; int nameID; int dim; };

    GpuProgramParameters() : m_ValuesSize(0) {}

    void AddVectorParam(int index, int dim, const char* name);
    // A name that is a bindable state matrix becomes a binding, not a parameter.
    void AddMatrixParam(int index, const char* name, int rows, int cols);
    void AddTextureParam(int index, const char* name, int dim);

    const std::vector<VectorParameter>& GetVectorParams() const { return m_VectorParams; }
    const std::vector<MatrixParameter>& GetMatrixParams() const { return m_MatrixParams; }
    const std::vector<TextureParameter>& GetTextureParams() const { return m_TextureParams; }
    const BuiltinMatrixBindings& GetBuiltinMatrixBindings() const { return m_BuiltinMatrices; }
    int GetValuesSize() const { return m_ValuesSize; }

private:
    std::vector<VectorParameter> m_VectorParams;
    std::vector<MatrixParameter> m_MatrixParams;
    std::vector<TextureParameter> m_TextureParams;
    BuiltinMatrixBindings m_BuiltinMatrices;
    int m_ValuesSize;
};

// No GPU program object is ever made on this device: program texts are
// recognised and reported, and passes keep their fixed-function form.
class GpuProgram
{
public:
    explicit GpuProgram(const std::string& source) : m_Source(source), m_RefCount(1) {}
    virtual ~GpuProgram() {}
    void AddRef() { ++m_RefCount; }
    void Release();
    const std::string& GetSource() const { return m_Source; }

private:
    std::string m_Source;
    int m_RefCount;
};

GpuProgram* CreateGpuProgram(const std::string& source, ShaderErrors& errors);
bool IsUnknownGpuProgramText(const std::string& source);
bool GpuProgramsSupported();

struct GpuProgramCacheStats
{
    int hits;
    int misses;
    int entries;
};
GpuProgramCacheStats GetGpuProgramCacheStats();
void ClearGpuProgramCache();
