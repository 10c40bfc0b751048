using System.Collections;
using VexelEngine;

// A collectable orb: on entry it reports the collection, attaches itself to
// the collector, pops up and shrinks away. Its chunk's restore puts it back.
public class OrbEntity : GameEntity
{
    public Transform orbVisual;
    public Transform attractor;
    public Vector3 homeLocalPosition;
    public Vector3 attractorOffset = Vector3.zero;
    public bool collectable = true;

    void Awake()
    {
        homeLocalPosition = transform.localPosition;
    }

    public override void RestoreState()
    {
        attractor = null;
        transform.localPosition = homeLocalPosition;
        collectable = true;
        StopCoroutine(GameConstants.CollectRoutine);
        // A pop or shrink still running would otherwise carry on and shrink
        // the restored orb away.
        GameServices.Tweens.Stop(gameObject);
        orbVisual.gameObject.SetActiveRecursively(true);
        orbVisual.localScale = new Vector3(1, 1, 1);
    }

    public override void Reset()
    {
        base.Reset();
    }

    void OnTriggerEnter(Collider other)
    {
        if (!collectable)
            return;
        attractor = other.transform;
        attractorOffset = transform.position - attractor.position;
        collectable = false;
        StartCoroutine(GameConstants.CollectRoutine);
        GameEvents.RaiseOrbCollected(this);
    }

    void Update()
    {
        if (attractor != null)
            transform.position = Vector3.Lerp(transform.position, attractor.position + attractorOffset, Time.deltaTime * 5);
    }

    IEnumerator CollectRoutine()
    {
        GameServices.Tweens.ScaleTo(gameObject, new Vector3(3, 3, 3), 0.05f, GameConstants.OrbPopEase);
        yield return new WaitForSeconds(0.051f);
        GameServices.Tweens.ScaleTo(gameObject, new Vector3(0, 0, 0), 0.045f, GameConstants.OrbShrinkEase);
        yield return new WaitForSeconds(0.046f);
    }
}
