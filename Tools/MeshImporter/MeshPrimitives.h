#pragma once
#include <string>

class Mesh;

// The generated primitives, with normals and texture coordinates, 16-bit
// indices, one submesh, bounds and collision triangles. Sizes: a cube of
// side 1, a sphere of diameter 1, a capsule and a cylinder of diameter 1 and
// height 2 along y, a plane of 10 x 10 in xz facing +y; all centred on the
// origin. Front faces wind so that (b - a) x (c - a) points outwards.
enum PrimitiveType
{
    kPrimitiveCube,
    kPrimitiveSphere,
    kPrimitiveCapsule,
    kPrimitiveCylinder,
    kPrimitivePlane
};

// "Cube", "Sphere", "Capsule", "Cylinder", "Plane" (any case).
bool PrimitiveTypeFromName(const std::string& name, PrimitiveType& out);

// Replaces the mesh's data with the primitive; its name is left alone.
void MakePrimitiveMesh(PrimitiveType type, Mesh& mesh);
