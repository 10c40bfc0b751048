#pragma once
#include <vector>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"

class Renderer;

// The stored "Scene" manager of a level: its precomputed occlusion data and
// the renderers that data names. The renderer lists themselves live in the
// process-wide culling scene (GetScene), so that renderers kept across a
// level load never sit in a scene that went with the old level; waking this
// manager hands the data to that scene, destroying it takes the data back.
class SceneOcclusionData : public LevelGameManager
{
public:
    typedef LevelGameManager Super;
    static int GetClassIDStatic() { return ClassID_Scene; }
    static const char* GetClassStringStatic() { return "Scene"; }
    static bool IsAbstractStatic() { return false; }
    int GetClassID() const override { return ClassID_Scene; }
    static Object* ProduceInstance(BaseAllocator* allocator, ObjectCreationMode mode);
    DECLARE_OBJECT_SERIALIZE(SceneOcclusionData)
public:
    SceneOcclusionData(BaseAllocator* allocator, ObjectCreationMode mode);
    ~SceneOcclusionData() override;

    void WakeUp(int mode) override;

    std::vector<UInt8>& GetPVSData() { return m_PVSData; }
    std::vector<PPtr<Renderer>>& GetPVSObjectsArray() { return m_PVSObjectsArray; }

private:
    std::vector<UInt8> m_PVSData;
    std::vector<PPtr<Renderer>> m_PVSObjectsArray;
};
