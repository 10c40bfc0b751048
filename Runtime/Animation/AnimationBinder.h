#pragma once
#include <cstdint>
#include <map>
#include <google/dense_hash_map>
#include <string>
#include <vector>
#include "Runtime/Animation/Animation.h"
#include "Runtime/Serialize/TypeTree.h"

class Transform;

// The name hash of curve paths and attributes.
uint32_t HashCurveString(const char* text);

// The key of a curve during binding.
struct CurveID
{
    const char* path = "";
    int classID = 0;
    const char* attribute = "";
    Object* script = nullptr;
    uint32_t hash = 0;

    CurveID() = default;
    CurveID(const char* p, int c, const char* a, Object* s, uint32_t h) : path(p), classID(c), attribute(a), script(s), hash(h) {}
    // path ^ attribute ^ class ID; 0 and 1 become 2.
    void CalculateHash();
    bool operator==(const CurveID& o) const;
};

// The curves of one rebinding, numbered in order of first insertion.
class CurveIDMap
{
public:
    // The ID's index; inserted with the next index when not there.
    int Insert(const CurveID& id);
    int Find(const CurveID& id) const;
    size_t size() const { return m_IDs.size(); }
    const CurveID& GetID(int index) const { return m_IDs[size_t(index)]; }
    // Keeps the IDs whose flag is set, renumbered 0 .. n-1 in order.
    void Compact(const std::vector<bool>& keep);

    CurveIDMap();

private:
    struct Hasher
    {
        size_t operator()(const CurveID& id) const { return id.hash; }
    };
    // Keyed by the stored hash (0 empty, 1 deleted); the IDs keep the order
    // of first insertion, which the bound curves follow.
    google::dense_hash_map<CurveID, int, Hasher> m_Indices;
    std::vector<CurveID> m_IDs;
};

// Resolves curve IDs to the values they animate.
class AnimationBinder
{
public:
    ~AnimationBinder();

    void BindCurves(CurveIDMap& map, Transform& root, std::vector<BoundCurve>& bound, std::vector<BoundMaterial>& materials,
                    std::vector<Transform*>& affected, int& transformChangedMask);
    bool BindCurve(const CurveID& id, Transform& root, BoundCurve& out);
    bool BindAttribute(int classID, Object& target, const char* attribute, BoundCurve& out);

    void ClearCache();

private:
    const TypeTree* GetTypeTree(Object& target, int classID, TypeTree& scratch);
    Vexel::Component* FindComponent(const CurveID& id, Transform& root, Transform*& transform);

    std::map<int, TypeTree*> m_TypeTreeCache;
};

AnimationBinder& GetAnimationBinder();

// Script fields live in the script's managed instance: the scripting side
// says whether an address lies inside the live instance of the component.
typedef bool (*AnimatableScriptFieldCheck)(Object& scriptComponent, const void* address);
void SetAnimatableScriptFieldCheck(AnimatableScriptFieldCheck check);

// The material a bound material slot animates: the renderer's own instance
// of it, made private on first use; null for an index past its materials.
Vexel::Material* GetBoundMaterial(int materialIndex, Renderer& renderer);
