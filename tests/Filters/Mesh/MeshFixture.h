#pragma once
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "tests/Support/EngineClasses.h"
#include "tests/Support/LogCapture.h"

#include <gtest/gtest.h>
#include <vector>

// Meshes made from code with the engine's classes registered; every mesh a
// test makes is destroyed after it.
class MeshTest : public ::testing::Test
{
protected:
    LogCapture log;
    std::vector<Mesh*> meshes;

    static void SetUpTestSuite() { RegisterEngineClassesOnce(); }
    void TearDown() override
    {
        for (Mesh* m : meshes)
            DestroySingleObject(m);
    }

    Mesh& NewMesh()
    {
        Mesh* m = CreateObjectFromCode<Mesh>();
        meshes.push_back(m);
        return *m;
    }

    // n positions along x: (i, i * 2, -i).
    static std::vector<Vector3f> Line(int n)
    {
        std::vector<Vector3f> v;
        for (int i = 0; i < n; ++i)
            v.push_back(Vector3f(float(i), float(i * 2), float(-i)));
        return v;
    }

    // A unit quad in the xy plane: 4 vertices, two triangles.
    Mesh& Quad()
    {
        Mesh& m = NewMesh();
        const Vector3f p[4] = { Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0) };
        const UInt32 t[6] = { 0, 1, 2, 0, 2, 3 };
        EXPECT_TRUE(m.SetVertices(p, 4));
        EXPECT_TRUE(m.SetTriangles(t, 6, 0, false));
        return m;
    }
};
