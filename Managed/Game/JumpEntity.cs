using VexelEngine;

// A jump gate: hides its visible part when passed, flashes, bursts, plays a
// sound and announces the jump. Its chunk's restore shows it again.
public class JumpEntity : GameEntity
{
    public GameObject gateVisual;
    public Transform flashPrefab;
    public Transform burstPrefab;
    public AudioClip[] jumpClips;

    // The saved pose is not written back: only the visual comes back.
    public override void RestoreState()
    {
        gateVisual.SetActiveRecursively(true);
    }

    public override void Reset()
    {
        base.Reset();
    }

    void OnTriggerEnter(Collider other)
    {
        GameEvents.RaiseJumpUsed(this);
        Trigger(other.transform);
    }

    void OnCollisionEnter(Collision collision)
    {
        GameEvents.RaiseJumpUsed(this);
        Trigger(collider.transform);
    }

    // A burst without an emitter (a sprite sheet plays by itself) has nothing
    // to start: the rest of the reaction must not be lost to it.
    public static void StartEmitting(Transform burst)
    {
        ParticleEmitter emitter = (ParticleEmitter)burst.GetComponent(typeof(ParticleEmitter));
        if (emitter != null)
            emitter.emit = true;
    }

    public void Trigger(Transform other)
    {
        gateVisual.SetActiveRecursively(false);
        Transform flash = (Transform)Instantiate(flashPrefab, transform.position, transform.rotation);
        flash.localScale = transform.parent.localScale * 0.7f;
        Vector3 p = transform.position - (transform.position - other.position) * 0.5f;
        Transform burst = (Transform)Instantiate(burstPrefab, p, transform.rotation);
        StartEmitting(burst);
        CameraRig.Instance.Shake(0.8f, 0.25f);
        GameServices.Sounds.PlayRandomOnceAt(GameConstants.JumpSoundPrefix + GameRandom.value, jumpClips, transform.position);
    }
}

// The breakable part of a rolling block.
public class SmashBlock : MonoBehaviour
{
    public GameObject blockVisual;
    public Transform flashPrefab;
    public Transform burstPrefab;
    public AudioClip[] smashClips;

    public void Restore()
    {
        blockVisual.SetActiveRecursively(true);
    }

    void OnTriggerEnter(Collider other)
    {
        Smash(other.transform);
    }

    void OnCollisionEnter(Collision collision)
    {
        Smash(collider.transform);
    }

    public void Smash(Transform other)
    {
        FlashEffect.Instance.Flash();
        blockVisual.SetActiveRecursively(false);
        Transform flash = (Transform)Instantiate(flashPrefab, transform.position, Quaternion.identity);
        flash.localScale = transform.parent.localScale * 0.7f;
        Vector3 p = transform.position - (transform.position - other.position) * 0.5f;
        Transform burst = (Transform)Instantiate(burstPrefab, p, Quaternion.identity);
        JumpEntity.StartEmitting(burst);
        GameServices.Sounds.PlayRandomOnceAt(GameConstants.SmashSoundPrefix + GameRandom.value, smashClips, transform.position);
        GameEvents.RaiseObjectSmashed();
    }
}
