/*
 * Builds the vertex and index data of a few basic shapes and loads it into a mesh. A shape
 * function fills a fresh builder, either placing its corners directly or describing an outline
 * that is then turned around the y axis. Faces name vertices by their place in the builder's
 * arrays, so vertices are added before the faces that use them. The mesh is written once, when the
 * shape is complete.
 */
#include "Tools/MeshImporter/MeshPrimitives.h"

#include <cmath>
#include <strings.h>
#include <vector>

#include "Runtime/Filters/Mesh/LodMesh.h"

namespace
{
const float kPi = 3.14159265358979F;

// The three vertex arrays run in parallel and must stay equally long: entry i of each belongs to
// vertex i. 16-bit indices are enough, as the largest shape, the capsule, has 18 x 25 = 450
// vertices.
struct Builder
{
    std::vector<Vector3f> positions;
    std::vector<Vector3f> normals;
    std::vector<Vector2f> uvs;
    std::vector<UInt16> indices;

    UInt16 Add(const Vector3f& p, const Vector3f& n, const Vector2f& uv)
    {
        positions.push_back(p);
        normals.push_back(n);
        uvs.push_back(uv);
        return UInt16(positions.size() - 1);
    }
    // A quad a b c d, counter-clockwise around its normal.
    void Quad(UInt16 a, UInt16 b, UInt16 c, UInt16 d)
    {
        indices.insert(indices.end(), { a, b, c, a, c, d });
    }
    void Fill(Mesh& mesh) const
    {
        mesh.ClearData();
        mesh.SetVertices(positions.data(), int(positions.size()));
        mesh.SetNormals(normals.data(), int(normals.size()));
        mesh.SetUv(uvs.data(), int(uvs.size()));
        mesh.SetSubMeshCount(1);
        mesh.SetTriangles16(indices.data(), int(indices.size()), 0, false);
        mesh.RecalculateBounds();
        mesh.RebuildCollisionTriangles();
    }
};

void Cube(Builder& b)
{
    // Each face: its normal and two axes u, v with u x v = normal.
    const Vector3f faces[6][3] = {
        { Vector3f(0, 0, 1), Vector3f(1, 0, 0), Vector3f(0, 1, 0) },
        { Vector3f(0, 0, -1), Vector3f(-1, 0, 0), Vector3f(0, 1, 0) },
        { Vector3f(1, 0, 0), Vector3f(0, 0, -1), Vector3f(0, 1, 0) },
        { Vector3f(-1, 0, 0), Vector3f(0, 0, 1), Vector3f(0, 1, 0) },
        { Vector3f(0, 1, 0), Vector3f(1, 0, 0), Vector3f(0, 0, -1) },
        { Vector3f(0, -1, 0), Vector3f(1, 0, 0), Vector3f(0, 0, 1) },
    };
    // Each face adds four vertices of its own, 24 in all, because a corner of the cube needs a
    // different normal on each face it touches.
    for (const auto& f : faces)
    {
        const Vector3f n = f[0], u = f[1], v = f[2];
        const Vector3f c = n * 0.5F;
        // The corners go around counter-clockwise seen from outside because u x v = normal. On the
        // first face a is (-0.5, -0.5, 0.5) and cc is (0.5, 0.5, 0.5).
        const UInt16 a = b.Add(c - u * 0.5F - v * 0.5F, n, Vector2f(0, 0));
        const UInt16 bb = b.Add(c + u * 0.5F - v * 0.5F, n, Vector2f(1, 0));
        const UInt16 cc = b.Add(c + u * 0.5F + v * 0.5F, n, Vector2f(1, 1));
        const UInt16 d = b.Add(c - u * 0.5F + v * 0.5F, n, Vector2f(0, 1));
        b.Quad(a, bb, cc, d);
    }
}

void Plane(Builder& b)
{
    const int cells = 10;
    for (int z = 0; z <= cells; ++z)
        for (int x = 0; x <= cells; ++x)
            b.Add(Vector3f(float(x) - 5.0F, 0.0F, 5.0F - float(z)), Vector3f(0, 1, 0), Vector2f(float(x) / cells, 1.0F - float(z) / cells));
    // Rows run towards -z, columns towards +x: (+x) x (-z) = +y.
    for (int z = 0; z < cells; ++z)
        for (int x = 0; x < cells; ++x)
        {
            // Ten cells need 11 vertices per row, so a + 11 lies one row on and a + 12 diagonally
            // across. For x = 2, z = 1 the quad is 13, 14, 25, 24.
            const UInt16 a = UInt16(z * (cells + 1) + x);
            b.Quad(a, UInt16(a + 1), UInt16(a + cells + 2), UInt16(a + cells + 1));
        }
}

// A surface of revolution around y: rings from top to bottom, each with
// segments + 1 vertices (the seam is doubled for the texture).
void Revolve(Builder& b, const std::vector<Vector3f>& profile, const std::vector<Vector3f>& profileNormals, const std::vector<float>& vs,
             int segments)
{
    const UInt16 base = UInt16(b.positions.size());
    for (size_t r = 0; r < profile.size(); ++r)
        for (int s = 0; s <= segments; ++s)
        {
            const float angle = 2.0F * kPi * float(s) / float(segments);
            const float cs = std::cos(angle), sn = std::sin(angle);
            const Vector3f& p = profile[r];
            const Vector3f& n = profileNormals[r];
            b.Add(Vector3f(p.x * cs, p.y, p.x * sn), Vector3f(n.x * cs, n.y, n.x * sn), Vector2f(1.0F - float(s) / float(segments), vs[r]));
        }
    // The row length counts the doubled seam vertex: with 24 segments it is 25, so vertex 3 of
    // ring 2 is base + 53.
    const int row = segments + 1;
    for (size_t r = 0; r + 1 < profile.size(); ++r)
        for (int s = 0; s < segments; ++s)
        {
            const UInt16 a = UInt16(base + r * row + s);
            const UInt16 below = UInt16(a + row);
            // Angle grows from +x towards +z; going down and around keeps
            // the quad's normal outwards.
            b.Quad(a, UInt16(a + 1), UInt16(below + 1), below);
        }
}

// Appends an arc of rings + 1 points to the three lists; Revolve turns it into vertices later. The
// arc runs downwards in equal angles measured from +y: the half circle, the upper quarter or the
// lower quarter.
void Sphere(Builder& b, float radius, float centreY, int rings, float v0, float v1, bool upper, bool lower, std::vector<Vector3f>& profile,
            std::vector<Vector3f>& normals, std::vector<float>& vs)
{
    for (int r = 0; r <= rings; ++r)
    {
        const float t = float(r) / float(rings);
        float theta;
        if (upper && lower)
            theta = t * kPi;
        else if (upper)
            theta = t * kPi * 0.5F;
        else
            theta = kPi * 0.5F + t * kPi * 0.5F;
        // The unit direction is the normal and, scaled and shifted, the point. With radius 0.5 and
        // centreY 0.5, theta = pi / 2 gives the point (0.5, 0.5).
        const Vector3f n(std::sin(theta), std::cos(theta), 0.0F);
        profile.push_back(Vector3f(n.x * radius, centreY + n.y * radius, 0.0F));
        normals.push_back(n);
        vs.push_back(v0 + (v1 - v0) * t);
    }
}

void SphereMesh(Builder& b)
{
    std::vector<Vector3f> profile, normals;
    std::vector<float> vs;
    Sphere(b, 0.5F, 0.0F, 16, 1.0F, 0.0F, true, true, profile, normals, vs);
    Revolve(b, profile, normals, vs, 24);
}

void Capsule(Builder& b)
{
    std::vector<Vector3f> profile, normals;
    std::vector<float> vs;
    // Centres at y = 0.5 and -0.5 with radius 0.5 make the capsule span -1 to 1. The caps use v
    // from 1 to 0.75 and from 0.25 to 0, leaving the middle half of the texture to the straight
    // part.
    Sphere(b, 0.5F, 0.5F, 8, 1.0F, 0.75F, true, false, profile, normals, vs);
    std::vector<Vector3f> lowerProfile, lowerNormals;
    std::vector<float> lowerVs;
    Sphere(b, 0.5F, -0.5F, 8, 0.25F, 0.0F, false, true, lowerProfile, lowerNormals, lowerVs);
    // The straight part joins the equators of the two caps.
    profile.insert(profile.end(), lowerProfile.begin(), lowerProfile.end());
    // Joined in the same order as the points, since Revolve reads all three lists with one ring
    // index.
    normals.insert(normals.end(), lowerNormals.begin(), lowerNormals.end());
    vs.insert(vs.end(), lowerVs.begin(), lowerVs.end());
    Revolve(b, profile, normals, vs, 24);
}

void Cylinder(Builder& b)
{
    const int segments = 24;
    // The side has two rings of its own with horizontal normals. The caps do not share them, which
    // keeps the rim a sharp edge.
    Revolve(b, { Vector3f(0.5F, 1.0F, 0), Vector3f(0.5F, -1.0F, 0) }, { Vector3f(1, 0, 0), Vector3f(1, 0, 0) }, { 1.0F, 0.0F }, segments);
    for (int cap = 0; cap < 2; ++cap)
    {
        const float y = cap == 0 ? 1.0F : -1.0F;
        const Vector3f n(0, y, 0);
        const UInt16 centre = b.Add(Vector3f(0, y, 0), n, Vector2f(0.5F, 0.5F));
        const UInt16 first = UInt16(b.positions.size());
        for (int s = 0; s <= segments; ++s)
        {
            const float angle = 2.0F * kPi * float(s) / float(segments);
            const float cs = std::cos(angle), sn = std::sin(angle);
            b.Add(Vector3f(0.5F * cs, y, 0.5F * sn), n, Vector2f(0.5F + 0.5F * cs, 0.5F + 0.5F * sn));
        }
        for (int s = 0; s < segments; ++s)
        {
            // With a at +x and c further towards +z, (c - centre) x (a - centre) points to +y, as
            // the top needs; the bottom swaps them to face -y.
            const UInt16 a = UInt16(first + s), c = UInt16(first + s + 1);
            // The angle turns from +x to +z: clockwise seen from above.
            if (cap == 0)
                b.indices.insert(b.indices.end(), { centre, c, a });
            else
                b.indices.insert(b.indices.end(), { centre, a, c });
        }
    }
}
} // namespace

bool PrimitiveTypeFromName(const std::string& name, PrimitiveType& out)
{
    static const struct
    {
        const char* name;
        PrimitiveType type;
    } kNames[] = { { "Cube", kPrimitiveCube }, { "Sphere", kPrimitiveSphere }, { "Capsule", kPrimitiveCapsule },
                   { "Cylinder", kPrimitiveCylinder }, { "Plane", kPrimitivePlane } };
    // The whole name has to match: "cube" is found, "Cubes" is not. out is written only on a
    // match.
    for (const auto& n : kNames)
        if (strcasecmp(n.name, name.c_str()) == 0)
        {
            out = n.type;
            return true;
        }
    return false;
}

void MakePrimitiveMesh(PrimitiveType type, Mesh& mesh)
{
    Builder b;
    switch (type)
    {
        case kPrimitiveCube: Cube(b); break;
        case kPrimitiveSphere: SphereMesh(b); break;
        case kPrimitiveCapsule: Capsule(b); break;
        case kPrimitiveCylinder: Cylinder(b); break;
        case kPrimitivePlane: Plane(b); break;
    }
    b.Fill(mesh);
}
