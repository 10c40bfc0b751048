/*
 * Fills a table of GL entry points from linked symbols and lookups by name; gGLES starts at the
 * real table, whose entries are null until it is loaded.
 */
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"

static GLESFunctions sRealGLES;
GLESFunctions* gGLES = &sRealGLES;

GLESFunctions& GetRealGLESFunctions()
{
    return sRealGLES;
}

void LoadGLESFunctions(GLESFunctions& table, GLGetProcAddressFunc getProcAddress)
{
#define VX_GLES_LOAD_CORE(name, type) table.name = &::name;
    VX_GLES_CORE_FUNCTIONS(VX_GLES_LOAD_CORE)
#undef VX_GLES_LOAD_CORE
#define VX_GLES_LOAD_EXT(name, type) table.name = getProcAddress ? reinterpret_cast<type>(getProcAddress(#name)) : nullptr;
    VX_GLES_EXTENSION_FUNCTIONS(VX_GLES_LOAD_EXT)
#undef VX_GLES_LOAD_EXT
}
