// Wavefront OBJ text from untrusted bytes into a mesh.
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Tools/MeshImporter/ObjImporter.h"
#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The bytes carry no terminating zero, so the string is built from pointer and length; zero bytes
// inside the input stay in the text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PrepareFuzzTarget(true);
    Mesh* mesh = CreateObjectFromCode<Mesh>();
    std::string error;
    ImportObjText(std::string(reinterpret_cast<const char*>(data), size), *mesh, error);
    DestroySingleObject(mesh);
    return 0;
}
