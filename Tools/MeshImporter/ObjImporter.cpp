/*
 * Turns OBJ text into a mesh in two stages. The first reads line by line into growing lists and
 * resolves each face corner against what has been read so far, so a face must come after the
 * elements it names. The second lays the distinct corners out as vertex arrays and fills the mesh.
 * Failures are all reported before the mesh is first touched.
 */
#include "Tools/MeshImporter/ObjImporter.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <tuple>
#include <vector>

#include "Runtime/Filters/Mesh/LodMesh.h"

namespace
{
// Serves as a map key: corners merge when all three indices are equal. Indices are compared, not
// coordinates, so two identical "v" lines still give separate vertices.
struct Corner
{
    int position;
    int uv;     // -1 none
    int normal; // -1 none
    bool operator<(const Corner& o) const { return std::tie(position, uv, normal) < std::tie(o.position, o.uv, o.normal); }
};

struct Group
{
    std::string material;
    std::vector<UInt16> indices;
};

// Any run of white space separates words, which also drops the carriage return that getline leaves
// on a CRLF line.
std::vector<std::string> Split(const std::string& line)
{
    std::vector<std::string> words;
    std::istringstream in(line);
    std::string word;
    while (in >> word)
        words.push_back(word);
    return words;
}

bool ParseFloat(const std::string& text, float& out)
{
    // An empty text would otherwise pass as a number: strtof reads nothing, and end equals both
    // the start and the end of the text.
    if (text.empty())
        return false;
    char* end = nullptr;
    // strtof sets errno on a range error but does not clear it, so an old value would make a good
    // number fail.
    errno = 0;
    out = std::strtof(text.c_str(), &end);
    // strtof also reads "nan" and "inf": no coordinate of a mesh is either.
    return end == text.c_str() + text.size() && errno == 0 && std::isfinite(out);
}

// A 1-based index, or negative counting back from the latest element; -1 for
// an empty field. False when malformed or outside 1..count.
bool ParseIndex(const std::string& text, int count, int& out)
{
    if (text.empty())
    {
        out = -1;
        return true;
    }
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (end != text.c_str() + text.size() || errno != 0 || v == 0)
        return false;
    // With count 4, "1" gives 0 and "-1" gives 3, while "5" gives 4 and "-5" gives -1, both
    // refused below. The range is checked before narrowing to int.
    const long index = v > 0 ? v - 1 : long(count) + v;
    if (index < 0 || index >= count)
        return false;
    out = int(index);
    return true;
}
} // namespace

bool ImportObjText(const std::string& text, Mesh& mesh, std::string& error)
{
    std::vector<Vector3f> positions;
    std::vector<Vector2f> uvs;
    std::vector<Vector3f> normals;

    std::map<Corner, UInt16> merged;
    std::vector<Corner> vertices;
    // Group 0 takes the faces before the first "usemtl". It is not in groupOfMaterial, so no
    // material name leads back to it.
    std::vector<Group> groups(1);
    std::map<std::string, size_t> groupOfMaterial;
    size_t current = 0;

    std::istringstream in(text);
    std::string line;
    int lineNumber = 0;
    auto fail = [&](const std::string& message) {
        error = "line " + std::to_string(lineNumber) + ": " + message;
        return false;
    };
    while (std::getline(in, line))
    {
        ++lineNumber;
        const size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.resize(hash);
        const std::vector<std::string> words = Split(line);
        if (words.empty())
            continue;
        const std::string& keyword = words[0];
        if (keyword == "v" || keyword == "vn")
        {
            if (words.size() < 4)
                return fail("\"" + keyword + "\" needs three numbers");
            Vector3f v;
            for (int k = 0; k < 3; ++k)
                if (!ParseFloat(words[1 + k], v[k]))
                    return fail("\"" + words[1 + k] + "\" is not a number");
            (keyword == "v" ? positions : normals).push_back(v);
        }
        else if (keyword == "vt")
        {
            if (words.size() < 2)
                return fail("\"vt\" needs a number");
            Vector2f t;
            for (int k = 0; k < 2 && k + 1 < int(words.size()); ++k)
                if (!ParseFloat(words[1 + k], t[k]))
                    return fail("\"" + words[1 + k] + "\" is not a number");
            uvs.push_back(t);
        }
        else if (keyword == "usemtl")
        {
            const std::string material = words.size() > 1 ? words[1] : std::string();
            // A material named again continues its earlier group: the sequence a, b, a makes two
            // groups, in order of first use.
            auto it = groupOfMaterial.find(material);
            if (it == groupOfMaterial.end())
            {
                groups.push_back(Group{ material, {} });
                it = groupOfMaterial.emplace(material, groups.size() - 1).first;
            }
            current = it->second;
        }
        else if (keyword == "f")
        {
            if (words.size() < 4)
                return fail("a face needs at least three corners");
            std::vector<UInt16> corners;
            for (size_t w = 1; w < words.size(); ++w)
            {
                const std::string& item = words[w];
                // "7/2/5" fills all three fields, "7//5" leaves the middle one empty and "7" the
                // last two; ParseIndex turns an empty field into -1.
                std::string fields[3];
                int field = 0;
                for (char c : item)
                {
                    if (c == '/')
                    {
                        if (++field > 2)
                            return fail("\"" + item + "\" has too many fields");
                    }
                    else
                        fields[field] += c;
                }
                Corner corner;
                // ParseIndex accepts an empty field as -1, which would later index before the
                // start of positions, so it is refused here.
                if (fields[0].empty() || !ParseIndex(fields[0], int(positions.size()), corner.position))
                    return fail("\"" + item + "\" names no position");
                if (!ParseIndex(fields[1], int(uvs.size()), corner.uv))
                    return fail("\"" + item + "\" names no texture coordinate");
                if (!ParseIndex(fields[2], int(normals.size()), corner.normal))
                    return fail("\"" + item + "\" names no normal");
                auto it = merged.find(corner);
                if (it == merged.end())
                {
                    // Tested only for a corner not seen before, so a full mesh can still reuse its
                    // vertices. The highest index given out is 65534.
                    if (vertices.size() >= 65535)
                        return fail("the mesh needs more than 65535 vertices");
                    it = merged.emplace(corner, UInt16(vertices.size())).first;
                    vertices.push_back(corner);
                }
                corners.push_back(it->second);
            }
            std::vector<UInt16>& indices = groups[current].indices;
            // Each triangle starts at the first corner: five corners give (0, 1, 2), (0, 2, 3) and
            // (0, 3, 4).
            for (size_t k = 1; k + 1 < corners.size(); ++k)
                indices.insert(indices.end(), { corners[0], corners[k], corners[k + 1] });
        }
    }

    // Groups without faces (the default one when every face has a material)
    // make no submesh.
    std::vector<const Group*> used;
    // The pointers refer into groups, which must not grow from here on.
    for (const Group& g : groups)
        if (!g.indices.empty())
            used.push_back(&g);
    if (used.empty())
    {
        lineNumber = 0;
        error = "no faces";
        return false;
    }

    std::vector<Vector3f> meshPositions(vertices.size());
    std::vector<Vector2f> meshUVs;
    std::vector<Vector3f> given(vertices.size());
    bool anyUV = false, anyNormal = false, allNormals = true;
    for (const Corner& c : vertices)
    {
        anyUV |= c.uv >= 0;
        anyNormal |= c.normal >= 0;
        allNormals &= c.normal >= 0;
    }
    if (anyUV)
        meshUVs.assign(vertices.size(), Vector2f(0, 0));
    for (size_t i = 0; i < vertices.size(); ++i)
    {
        // Vertices come from face corners, so a position that no face names does not reach the
        // mesh.
        meshPositions[i] = positions[vertices[i].position];
        if (vertices[i].uv >= 0)
            meshUVs[i] = uvs[vertices[i].uv];
        if (vertices[i].normal >= 0)
            given[i] = normals[vertices[i].normal];
    }

    mesh.ClearData();
    mesh.SetVertices(meshPositions.data(), int(meshPositions.size()));
    mesh.SetUv(meshUVs.data(), int(meshUVs.size()));
    mesh.SetSubMeshCount(int(used.size()));
    for (size_t s = 0; s < used.size(); ++s)
        mesh.SetSubMeshIndices(used[s]->indices.data(), int(used[s]->indices.size()), int(s), kSubMeshIndices16);
    if (!allNormals)
    {
        // The normals are computed from the faces, so the vertices and submeshes have to be set
        // first.
        mesh.RecalculateNormals();
        if (anyNormal)
        {
            // Starts from the computed normals and lays the given ones over them, since given has
            // no real value for a corner without a normal.
            std::vector<Vector3f> mixed(mesh.GetNormals().begin(), mesh.GetNormals().end());
            for (size_t i = 0; i < vertices.size(); ++i)
                if (vertices[i].normal >= 0)
                    mixed[i] = given[i];
            mesh.SetNormals(mixed.data(), int(mixed.size()));
        }
    }
    else
        mesh.SetNormals(given.data(), int(given.size()));
    mesh.RecalculateBounds();
    mesh.RebuildCollisionTriangles();
    return true;
}
