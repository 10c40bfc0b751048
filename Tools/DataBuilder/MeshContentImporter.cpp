/*
 * Fills a Mesh either from a built-in primitive shape or from the text of an OBJ file, then
 * applies an optional compression level. A failure can leave the mesh partly filled, so the return
 * value has to be checked before the object is used.
 */
#include "Tools/DataBuilder/MeshContentImporter.h"

#include <fstream>
#include <sstream>

#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Tools/MeshImporter/MeshPrimitives.h"
#include "Tools/MeshImporter/ObjImporter.h"

bool ImportMesh(Object& object, ContentImportContext& context)
{
    Mesh* mesh = dynamic_vexel_cast<Mesh>(&object);
    if (mesh == nullptr)
        return false;
    // All three settings are fetched before any check, so each one present is marked as used even
    // if the import fails early.
    const TextValue* source = context.Setting("source");
    const TextValue* primitive = context.Setting("primitive");
    const TextValue* compression = context.Setting("compression");

    // True when both are missing and also when both are given.
    if ((source == nullptr) == (primitive == nullptr))
    {
        context.Error("a mesh is imported from either a \"source\" OBJ file or a \"primitive\"");
        return false;
    }
    if (primitive)
    {
        PrimitiveType type;
        if (primitive->kind != TextValue::kString || !PrimitiveTypeFromName(primitive->text, type))
        {
            context.Error(*primitive, "the primitive is one of \"Cube\", \"Sphere\", \"Capsule\", \"Cylinder\", \"Plane\"");
            return false;
        }
        MakePrimitiveMesh(type, *mesh);
    }
    else
    {
        if (source->kind != TextValue::kString)
        {
            context.Error(*source, "expected the path of an OBJ file");
            return false;
        }
        const std::string path = context.SourcePath(source->text);
        std::ifstream file(path, std::ios::binary);
        // A refused source arrives here as an empty path, which fails to open and ends the import.
        if (!file)
        {
            context.Error(*source, "cannot read " + source->text);
            return false;
        }
        std::ostringstream text;
        text << file.rdbuf();
        std::string error;
        if (!ImportObjText(text.str(), *mesh, error))
        {
            context.Error(*source, source->text + ": " + error);
            return false;
        }
    }
    if (compression)
    {
        // The stored form is compressed with the level given (1 to 3); 0 keeps it plain.
        if (compression->kind != TextValue::kUnsigned || compression->unsignedInteger > 3)
        {
            context.Error(*compression, "the compression is a level from 0 to 3");
            return false;
        }
        mesh->SetMeshCompression(int(compression->unsignedInteger));
    }
    return true;
}
