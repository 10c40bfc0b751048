#pragma once
#include "Runtime/Audio/AudioSource.h"

// Places the kit's one listener at its game object every frame (or every
// fixed step when physics moves it). Sources measure distances from the
// most recently registered listener.
class AudioListener : public AudioBehaviour
{
    REGISTER_DERIVED_CLASS(AudioListener, AudioBehaviour)
    DECLARE_OBJECT_SERIALIZE(AudioListener)
public:
    static void InitializeClass();
    static void CleanupClass() {}
    // The effect units on its game object run on the master group.
    void AttachEffectUnits();
    AudioListener(BaseAllocator* allocator, ObjectCreationMode mode);
    ~AudioListener() override;

    void Update() override;
    void FixedUpdate() override;
    void RegisterWithUpdateManagers() override;
    void UnregisterFromUpdateManagers() override;
    void UpdateListener();

    const Vector3f& GetLastPosition() const { return m_LastPosition; }
    IntrusiveListNode& GetListNode() { return m_Node; }

private:
    Vector3f GetWorldPosition() const;

    Vector3f m_LastPosition;
    int m_VelocityUpdateMode = 0;
    IntrusiveListNode m_Node;
};
