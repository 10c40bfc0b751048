#pragma once
#include <string>

class Mesh;

// Reads Wavefront OBJ text into a mesh: positions, texture coordinates and
// normals ("v", "vt", "vn"), faces ("f") of three or more corners fanned into
// triangles, negative (relative) indices, one submesh per material
// ("usemtl", faces before the first one make their own), equal
// position/texture/normal corners merged into one vertex, 16-bit indices.
// Missing texture coordinates are (0, 0) (no channel when no face has any);
// missing normals are computed from the faces. Other statements are ignored.
// Coordinates are taken as they stand.
//
// False with `error` ("line 12: ...") when the text is malformed or the mesh
// would need more than 65535 vertices; the mesh is then left as it was.
bool ImportObjText(const std::string& text, Mesh& mesh, std::string& error);
