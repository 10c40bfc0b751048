using VexelEngine;

// An object a run can put back into its first state: it remembers its pose
// at start and offers save, restore and reset through virtual slots, so that
// the world chunk owning it restores it without knowing its class.
// Subclasses set themselves up in Awake and never declare Start: the engine
// would then not run this one.
public class GameEntity : MonoBehaviour
{
    public Vector3 savedPosition;
    public Quaternion savedRotation;
    public Vector3 savedLocalScale;

    public virtual void SaveState()
    {
        Transform t = transform;
        savedPosition = t.position;
        savedRotation = t.rotation;
        savedLocalScale = t.localScale;
    }

    // Extension points; nothing in the game reacts to them yet.
    public virtual void HookA()
    {
    }

    public virtual void HookB()
    {
    }

    public virtual void RestoreState()
    {
        Transform t = transform;
        t.position = savedPosition;
        t.rotation = savedRotation;
        t.localScale = savedLocalScale;
    }

    public virtual void Reset()
    {
        RestoreState();
    }

    void Start()
    {
        SaveState();
        Reset();
    }

    // Answers the chunk's announcement to everything below it.
    public void RegisterWithChunk(WorldChunk chunk)
    {
        chunk.entity = this;
    }

    public void RaiseHookA()
    {
        HookA();
    }

    public void RaiseHookB()
    {
        HookB();
    }
}

// The level between the entity base and the vehicle.
public class ActorEntity : GameEntity
{
}
