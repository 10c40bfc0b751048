/*
 * Sorts shader program texts by their opening characters, reports those it cannot use, and
 * remembers each text in a process-wide cache so it is examined once. CreateGpuProgram consults
 * the cache first and, for a new text, stores a null entry and returns null. Release and
 * ClearGpuProgramCache take entries out again, after which the same text counts as new.
 * Separately, GpuProgramParameters collects parameters whose names become IDs through a
 * replaceable function.
 */
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Utilities/LogAssert.h"
#include <cstring>
#include <map>

static std::map<std::string, int>& DefaultPropertyNames()
{
    // Built on first call, so names can be numbered even while other static objects are still
    // being constructed.
    static std::map<std::string, int> names;
    return names;
}

static int DefaultPropertyNameToID(const char* name)
{
    std::map<std::string, int>& names = DefaultPropertyNames();
    std::map<std::string, int>::iterator it = names.find(name);
    if (it != names.end())
        return it->second;
    // The size must be read before names[name] inserts the entry. The first name gets 0, the
    // second 1.
    int id = (int)names.size();
    names[name] = id;
    return id;
}

static PropertyNameToIDFunction sPropertyNameToID = DefaultPropertyNameToID;

void SetPropertyNameToIDFunction(PropertyNameToIDFunction func)
{
    // IDs already stored in parameter lists are not renumbered, so install the function before
    // parameters are added.
    sPropertyNameToID = func ? func : DefaultPropertyNameToID;
}

int PropertyNameToID(const char* name)
{
    return sPropertyNameToID(name);
}

void GpuProgramParameters::AddVectorParam(int index, int dim, const char* name)
{
    VectorParameter p = { index, PropertyNameToID(name), dim };
    m_VectorParams.push_back(p);
    // The size grows by 16 whatever dim is. One vector, one matrix and one texture parameter
    // together give 16 + 64 + 80 = 160.
    m_ValuesSize += 16;
}

void GpuProgramParameters::AddMatrixParam(int index, const char* name, int rows, int cols)
{
    // A name taken as a binding gets no property ID and adds nothing to the values size.
    if (SetBuiltinMatrixBinding(m_BuiltinMatrices, name, index, rows, cols))
        return;
    MatrixParameter p = { index, PropertyNameToID(name), rows, cols };
    m_MatrixParams.push_back(p);
    m_ValuesSize += 64;
}

void GpuProgramParameters::AddTextureParam(int index, const char* name, int dim)
{
    TextureParameter p = { index, PropertyNameToID(name), dim };
    m_TextureParams.push_back(p);
    m_ValuesSize += 80;
}

namespace
{
struct ProgramCache
{
    std::map<std::string, GpuProgram*> programs;
    int hits = 0;
    int misses = 0;

    ~ProgramCache()
    {
        // Entries may be null, which delete accepts. Release erases its entry before deleting, so
        // no program is deleted twice.
        for (auto& entry : programs)
            delete entry.second;
    }
};
}

static ProgramCache& GetProgramCache()
{
    static ProgramCache cache;
    return cache;
}

static const char* const kKnownPrefixes[] = {
    "!!ARBvp1.0", "3.0-!!ARBvp1.0", "!!ARBfp1.0", "3.0-!!ARBfp1.0", "!!GLSL", "!!GLES",
};

static const char* const kOtherPlatformPrefixes[] = {
    "vs_1_1", "vs_2_0", "vs_3_0", "ps_2_0", "ps_3_0", "vs_dx11", "ps_dx11", "vs_360", "ps_360",
    "sce_vp_rsx", "sce_fp_rsx", "agal_vs", "agal_ps",
};

static bool StartsWith(const std::string& text, const char* prefix)
{
    // compare clamps to the text's length, so a text shorter than the prefix simply compares
    // unequal.
    return text.compare(0, std::strlen(prefix), prefix) == 0 && text.size() >= std::strlen(prefix);
}

// 0: unknown, 1: recognised, 2: the retired ATI fragment shader form.
static int RecogniseProgramText(const std::string& text)
{
    for (const char* p : kKnownPrefixes)
        if (StartsWith(text, p))
            return 1;
    if (StartsWith(text, "!!ATIfs1.0"))
        return 2;
    for (const char* p : kOtherPlatformPrefixes)
        if (StartsWith(text, p))
            return 1;
    return 0;
}

bool IsUnknownGpuProgramText(const std::string& source)
{
    // The retired form yields 2 and so counts as known. Matching starts at the first character, so
    // a leading space makes a text unknown.
    return RecogniseProgramText(source) == 0;
}

bool GpuProgramsSupported()
{
    return false;
}

GpuProgram* CreateGpuProgram(const std::string& source, ShaderErrors& errors)
{
    ProgramCache& cache = GetProgramCache();
    std::map<std::string, GpuProgram*>::iterator it = cache.programs.find(source);
    if (it != cache.programs.end())
    {
        // A null entry marks a text already examined: the caller gets null again, with no second
        // message and no change to the counters.
        if (it->second)
        {
            ++cache.hits;
            it->second->AddRef();
        }
        return it->second;
    }
    cache.programs.insert(std::make_pair(source, (GpuProgram*)nullptr));

    int kind = RecogniseProgramText(source);
    if (kind == 2)
        PrintConsoleMessage("@TODO: found ATIfs1.0 shader; those are not supported anymore\n");
    else if (kind == 0)
    {
        // This exact text goes to the console only and adds no record to errors.
        if (source == "!!error")
            PrintConsoleMessage("Shader had programs with errors, disabling subshader\n");
        else if (source.empty())
            errors.AddShaderError("Empty program string");
        else
            errors.AddShaderError("Unrecognized program string: " + source.substr(0, 10) + " ...");
    }
    ++cache.misses;
    return nullptr;
}

void GpuProgram::Release()
{
    if (--m_RefCount > 0)
        return;
    ProgramCache& cache = GetProgramCache();
    // The map is keyed by source text, so the entry is found by comparing pointers.
    for (std::map<std::string, GpuProgram*>::iterator it = cache.programs.begin(); it != cache.programs.end(); ++it)
    {
        if (it->second == this)
        {
            cache.programs.erase(it);
            break;
        }
    }
    delete this;
}

GpuProgramCacheStats GetGpuProgramCacheStats()
{
    ProgramCache& cache = GetProgramCache();
    // The entry count includes the null entries of texts that gave no program.
    GpuProgramCacheStats s = { cache.hits, cache.misses, (int)cache.programs.size() };
    return s;
}

void ClearGpuProgramCache()
{
    ProgramCache& cache = GetProgramCache();
    // Reference counts are not consulted, so no caller may still hold a program from the cache.
    for (auto& entry : cache.programs)
        delete entry.second;
    cache.programs.clear();
    cache.hits = 0;
    cache.misses = 0;
}
