/*
 * Loads a level's occlusion data and lends it to the process-wide culling scene. Waking copies the
 * renderer references to instance IDs and installs them with the data; the destructor clears the
 * scene only if this manager was the last to install.
 */
#include "Runtime/Camera/SceneOcclusionData.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Serialize/SerializeUtility.h"

Object* SceneOcclusionData::ProduceInstance(BaseAllocator* allocator, ObjectCreationMode mode)
{
    return ObjectRegistryDetail::Produce<SceneOcclusionData>(allocator, mode);
}
IMPLEMENT_CLASS_REGISTRATION_(SceneOcclusionData, Scene, ClassID_LevelGameManager, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(SceneOcclusionData)

namespace
{
// The manager whose data the culling scene holds: a new level's manager wakes
// before the old one is destroyed, and the old one must not take it back.
SceneOcclusionData* gInstalled = nullptr;
}

SceneOcclusionData::SceneOcclusionData(BaseAllocator* allocator, ObjectCreationMode mode)
    : LevelGameManager(allocator, mode)
{
}

SceneOcclusionData::~SceneOcclusionData()
{
    if (gInstalled == this)
    {
        gInstalled = nullptr;
        GetScene().SetOcclusionData({}, {});
    }
}

void SceneOcclusionData::WakeUp(int mode)
{
    Super::WakeUp(mode);
    std::vector<int> ids;
    ids.reserve(m_PVSObjectsArray.size());
    // Order is kept, because the occlusion data names renderers by their position in this list.
    for (const PPtr<Renderer>& r : m_PVSObjectsArray)
        ids.push_back(r.GetInstanceID());
    GetScene().SetOcclusionData(m_PVSData, ids);
    gInstalled = this;
}

template<class TransferFunction>
void SceneOcclusionData::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_PVSData, "m_PVSData");
    // The byte array can have any length, so the stream is realigned before the next field;
    // reading and writing share this step.
    transfer.Align();
    transfer.Transfer(m_PVSObjectsArray, "m_PVSObjectsArray");
}
