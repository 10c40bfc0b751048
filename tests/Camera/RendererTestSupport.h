#pragma once
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Transform.h"
#include "tests/Misc/GameObjectUtilityTestSupport.h"

#include <gtest/gtest.h>

// A unit cube of two submeshes (the first two faces and the rest) centred on
// the origin, plus a third submesh with one triangle offset by +10 on x.
inline Mesh* MakeTestMesh()
{
    Mesh* mesh = CreateObjectFromCode<Mesh>();
    const Vector3f v[] = { { -0.5F, -0.5F, -0.5F }, { 0.5F, -0.5F, -0.5F }, { 0.5F, 0.5F, -0.5F }, { -0.5F, 0.5F, 0.5F },
                           { 10, 0, 0 }, { 11, 0, 0 }, { 10, 1, 1 } };
    mesh->SetVertices(v, 7);
    mesh->SetSubMeshCount(3);
    const UInt32 a[] = { 0, 1, 2 };
    const UInt32 b[] = { 0, 2, 3 };
    const UInt32 c[] = { 4, 5, 6 };
    mesh->SetTriangles(a, 3, 0, false);
    mesh->SetTriangles(b, 3, 1, false);
    mesh->SetTriangles(c, 3, 2, false);
    mesh->RecalculateBounds();
    return mesh;
}

// Every test starts from an empty scene-update queue and no scene entries.
struct RendererTest : ::testing::Test
{
    void SetUp() override
    {
        StartEngineForComponentTests();
        Renderer::ProcessSceneUpdateQueue();
    }
    void TearDown() override
    {
        for (Vexel::GameObject* go : objects)
            DestroyObjectImmediate(go);
        Renderer::ProcessSceneUpdateQueue();
    }
    Vexel::GameObject* Make(std::initializer_list<const char*> components, bool active = true)
    {
        Vexel::GameObject* go = MakeObject("Object", components, active);
        objects.push_back(go);
        return go;
    }
    std::vector<Vexel::GameObject*> objects;
};
