#pragma once
#include "Tools/DataBuilder/ContentImporter.h"

// Meshes from content:
//   {"class": "Mesh", "id": 5, "import": {"primitive": "Sphere"}, "m_Name": "Ball"}
//   {"class": "Mesh", "id": 6, "import": {"source": "Models/Rock.obj", "compression": 1}}
// "compression" (0 to 3) stores the mesh in its compressed form.
bool ImportMesh(Object& object, ContentImportContext& context);
