#pragma once
// A two-bone bar built through the mesh setters, its bones and its renderer.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Deformation/SkinnedMeshFilter.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Graphics/Transform.h"
#include "tests/Misc/GameObjectUtilityTestSupport.h"

#include <vector>

// A bar along x from 0 to 2, height 1 (y from -0.5 to 0.5), cut at x = 0, 1
// and 2 (two quads). Left column on bone 0, right column on bone 1, the
// middle column half and half. Bone 0 sits at the origin, bone 1 at x = 1.
inline Mesh* MakeTwoBoneBar(bool withTangents = false)
{
    Mesh* mesh = CreateObjectFromCode<Mesh>();
    const Vector3f v[] = {{0, -0.5F, 0}, {0, 0.5F, 0}, {1, -0.5F, 0}, {1, 0.5F, 0}, {2, -0.5F, 0}, {2, 0.5F, 0}};
    const Vector3f n[] = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
    const Vector2f uv[] = {{0, 0}, {0, 1}, {0.5F, 0}, {0.5F, 1}, {1, 0}, {1, 1}};
    mesh->SetVertices(v, 6);
    mesh->SetNormals(n, 6);
    mesh->SetUv(uv, 6);
    if (withTangents)
    {
        const Vector4f t[] = {{1, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, -1}, {1, 0, 0, -1}, {1, 0, 0, 1}, {1, 0, 0, 1}};
        mesh->SetTangents(t, 6);
    }
    const UInt32 tris[] = {0, 1, 3, 0, 3, 2, 2, 3, 5, 2, 5, 4};
    mesh->SetTriangles(tris, 12, 0, false);
    BoneInfluence w[6];
    for (int i = 0; i < 6; ++i)
    {
        const int column = i / 2;
        w[i].boneIndex[0] = column == 2 ? 1 : 0;
        w[i].boneIndex[1] = 1;
        w[i].weight[0] = column == 1 ? 0.5F : 1.0F;
        w[i].weight[1] = column == 1 ? 0.5F : 0.0F;
    }
    mesh->SetBoneWeights(w, 6);
    Matrix4x4f bind[2];
    bind[0].SetIdentity();
    bind[1].SetTranslate(Vector3f(-1, 0, 0));
    mesh->SetBindposes(bind, 2);
    mesh->RecalculateBounds();
    return mesh;
}

// The renderer's game object, two bone objects and the mesh; destroyed in
// reverse order.
struct TwoBoneBar
{
    Vexel::GameObject* root = nullptr;
    Vexel::GameObject* bone[2] = {nullptr, nullptr};
    Mesh* mesh = nullptr;
    SkinnedMeshRenderer* renderer = nullptr;

    explicit TwoBoneBar(bool persistent = false, bool withTangents = false)
    {
        mesh = MakeTwoBoneBar(withTangents);
        bone[0] = MakeObject("Bone0", {"Transform"});
        bone[1] = MakeObject("Bone1", {"Transform"});
        Bone(1).SetLocalPosition(Vector3f(1, 0, 0));
        root = MakeObject("Bar", {"Transform", "SkinnedMeshRenderer"});
        renderer = root->QueryComponent<SkinnedMeshRenderer>();
        // A loaded renderer keeps stored bounds until its first skin.
        renderer->SetIsPersistent(persistent);
        renderer->SetBones({PPtr<Transform>(&Bone(0)), PPtr<Transform>(&Bone(1))});
        renderer->SetQuality(2);
        renderer->SetSharedMesh(mesh);
    }
    ~TwoBoneBar()
    {
        DestroyObjectImmediate(root);
        DestroyObjectImmediate(bone[1]);
        DestroyObjectImmediate(bone[0]);
        if (mesh)
            DestroySingleObject(mesh);
    }
    Transform& Bone(int i) { return *bone[i]->QueryComponent<Transform>(); }
    Transform& Root() { return *root->QueryComponent<Transform>(); }
};
