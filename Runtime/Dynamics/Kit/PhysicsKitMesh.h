#pragma once
// Inside the kit: cooked meshes and CCD skeletons as the simulation library
// takes them.
#include <atomic>
#include <memory>
#include <string>
#include <vector>
#include <btBulletDynamicsCommon.h>
#include "Runtime/Dynamics/Kit/PhysicsKit.h"

class KitMesh : public PhysicsMesh
{
public:
    KitMesh(bool convex, std::vector<Vector3f> vertices, std::vector<uint32_t> triangles);
    ~KitMesh() override;

    bool IsConvex() const override { return m_Convex; }
    int GetNbVertices() const override { return int(m_Vertices.size()); }
    const Vector3f* GetVertices() const override { return m_Vertices.data(); }
    int GetNbTriangles() const override { return int(m_Triangles.size() / 3); }
    const uint32_t* GetTriangles() const override { return m_Triangles.data(); }

    // Triangle meshes: the tree every shape of this mesh wraps.
    btBvhTriangleMeshShape* GetBvh() const { return m_Bvh.get(); }
    // Convex meshes: the hull's volume.
    float GetVolume() const { return m_Volume; }

    // Shapes keep a released mesh alive until the last of them goes.
    void AddUser() { ++m_Users; }
    void RemoveUser();
    void Release();

    static int GetLiveCount() { return sLive.load(); }

private:
    bool m_Convex;
    std::vector<Vector3f> m_Vertices;
    std::vector<uint32_t> m_Triangles;
    std::unique_ptr<btTriangleIndexVertexArray> m_Array;
    std::unique_ptr<btBvhTriangleMeshShape> m_Bvh;
    float m_Volume = 0.0F;
    int m_Users = 0;
    bool m_Released = false;
    static std::atomic<int> sLive;
};

// Reads one cooked mesh of the kind asked for; null with `error` set when
// the stream does not hold one.
KitMesh* ReadCookedMesh(KitStream& stream, bool convex, std::string& error);

class KitCCDSkeleton : public PhysicsCCDSkeleton
{
public:
    KitCCDSkeleton(const Vector3f* points, int pointCount, const uint32_t* triangles, int triangleCount);

    int GetNbVertices() const override { return int(m_Vertices.size()); }
    const Vector3f* GetVertices() const override { return m_Vertices.data(); }
    int GetNbTriangles() const override { return int(m_Triangles.size() / 3); }
    const uint32_t* GetTriangles() const override { return m_Triangles.data(); }
    // Radius of the largest sphere about the skeleton's centre that stays
    // inside it: what the body sweeps between steps.
    float GetInnerRadius() const { return m_InnerRadius; }

private:
    std::vector<Vector3f> m_Vertices;
    std::vector<uint32_t> m_Triangles;
    float m_InnerRadius = 0.0F;
};
