using System.Collections;
using VexelEngine;

// Follow steps, audio tweens and the path component.
public class TweenFollowCheck : SceneCheck
{
    public AudioClip tone;

    protected override IEnumerator Run()
    {
        yield return null;
        CheckPaths();
        yield return StartCoroutine(CheckFollow());
        yield return StartCoroutine(CheckAudio());
    }

    void CheckPaths()
    {
        Vector3[] path = TweenPath.GetPath("FLIGHT path");
        if (Check(path != null && path.Length == 3, "any case finds the path"))
            CheckEqual(new Vector3(1, 0, 0), path[0], "in its order");
        Vector3[] reversed = TweenPath.GetPathReversed("flight path");
        CheckEqual(new Vector3(3, 0, 0), reversed[0], "the reversed copy");
        CheckEqual(new Vector3(1, 0, 0), TweenPath.GetPath("Flight Path")[0], "keeps the stored order");
        path[0] = new Vector3(9, 9, 9);
        CheckEqual(new Vector3(1, 0, 0), TweenPath.GetPath("flight path")[0], "lookups return copies");
        ExpectLog(LogType.Log, "No tween path is registered under the name \"nowhere\"");
        Check(TweenPath.GetPath("Nowhere") == null, "a missing name returns none");

        // A same-named component that never registered leaves the first's
        // entry when it goes.
        GameObject second = new GameObject("second path");
        TweenPath other = (TweenPath)second.AddComponent(typeof(TweenPath));
        CheckEqual(2L, (long)TweenPath.GetPath("").Length, "a new component registers under the empty name with two points");
        other.enabled = false;
        other.pathLabel = "flight PATH";
        other.enabled = true;
        other.enabled = false;
        Check(TweenPath.GetPath("flight path") != null, "an unregistered twin does not remove the first's entry");
        TweenPath first = (TweenPath)GameObject.Find("Flight").GetComponent(typeof(TweenPath));
        first.enabled = false;
        ExpectLog(LogType.Log, "No tween path is registered under the name \"flight path\"");
        Check(TweenPath.GetPath("flight path") == null, "unregistered with its component");
        first.enabled = true;
    }

    IEnumerator CheckFollow()
    {
        // From rest towards a target, every call: converging, never past it.
        GameObject chaser = new GameObject("chaser");
        bool monotone = true;
        float last = 0f;
        for (int i = 0; i < 40; i++)
        {
            TweenEngine.FollowPosition(chaser, TweenEngine.MakeArgumentTable("Position", new Vector3(10, 0, 0), "Duration", 1f));
            float x = chaser.transform.position.x;
            if (x < last || x > 10f)
                monotone = false;
            last = x;
            yield return null;
        }
        Check(monotone, "a follow converges without overshooting");
        Check(last > 9f, "and gets close");

        GameObject turned = new GameObject("turned");
        turned.transform.eulerAngles = new Vector3(0, 40, 0);
        TweenEngine.FollowRotation(turned, TweenEngine.MakeArgumentTable("duration", 1f));
        Check(turned.transform.eulerAngles.y < 40f && turned.transform.eulerAngles.y > 0f, "without rotation it turns towards (0, 0, 0)");

        GameObject scaled = new GameObject("scaled");
        TweenEngine.FollowScale(scaled, TweenEngine.MakeArgumentTable("y", 3f));
        Vector3 s = scaled.transform.localScale;
        Check(s.x == 1f && s.z == 1f && s.y > 1f && s.y < 3f, "FollowScale with y alone");

        GameObject heading = new GameObject("heading");
        TweenEngine.FollowLook(heading, TweenEngine.MakeArgumentTable("lookTarget", new Vector3(10, 10, 0), "Axis", "y"));
        Vector3 e = heading.transform.eulerAngles;
        Check(e.y > 0f && e.y < 90f && e.x == 0f && e.z == 0f, "FollowLook with axis y changes only the heading");
        ExpectLog(LogType.Error, "needs a \"looktarget\"");
        TweenEngine.FollowLook(heading, TweenEngine.MakeArgumentTable("duration", 1f));

        GameObject held = new GameObject("held");
        Rigidbody body = (Rigidbody)held.AddComponent(typeof(Rigidbody));
        body.isKinematic = true;
        TweenEngine.FollowPosition(held, new Vector3(0, 0, 5), 1f);
        CheckEqual(Vector3.zero, held.transform.position, "the rigidbody is handed the position; the transform stays");
        yield return Frames(2);
        Check(held.transform.position.z > 0f, "and the physics step moves it");

        CheckEqual(20f * Time.deltaTime, TweenEngine.Approach(0f, 10f, 2f), "Approach(0, 10, 2)");

        // Colour follows reach the children unless told not to.
        GameObject lamp = new GameObject("lamp");
        GameObject childLamp = new GameObject("child lamp");
        childLamp.transform.parent = lamp.transform;
        Light own = (Light)lamp.AddComponent(typeof(Light));
        Light child = (Light)childLamp.AddComponent(typeof(Light));
        own.color = Color.white;
        child.color = Color.white;
        TweenEngine.FollowColor(lamp, Color.red, 1f);
        Check(own.color.g < 1f && child.color.g < 1f, "FollowColor reaches the children");
        float childG = child.color.g;
        TweenEngine.FollowAlpha(lamp, TweenEngine.MakeArgumentTable("Alpha", 0f, "includeChildren", false));
        Check(own.color.a < 1f && child.color.a == 1f && child.color.g == childG, "FollowAlpha with includeChildren false leaves them");

        // A running move with a look target turns the object in its late step.
        GameObject walker = new GameObject("walker");
        TweenEngine.StartMoveTween(walker, TweenEngine.MakeArgumentTable("position", new Vector3(10, 0, 0), "duration", 0.5f,
                                                                         "lookTarget", new Vector3(10, 0, 0), "LookTime", 0.5f));
        yield return Frames(10);
        Check(walker.transform.eulerAngles.y > 5f && walker.transform.eulerAngles.y <= 90f, "a move with a look target turns the object");
        TweenEngine.Stop(walker);
    }

    IEnumerator CheckAudio()
    {
        GameObject speaker = new GameObject("speaker");
        AudioSource source = (AudioSource)speaker.AddComponent(typeof(AudioSource));
        source.volume = 0.8f;
        source.pitch = 1.5f;
        TweenEngine.StartAudioTween(speaker, TweenEngine.MakeArgumentTable("volume", 0f, "duration", 0.2f));
        TweenProbe fast = TweenProbe.Make("fast");
        TweenProbe slow = TweenProbe.Make("slow");
        TweenEngine.StartClipShot(fast.gameObject, TweenEngine.MakeArgumentTable("audioclip", tone, "pitch", 2f, "oncomplete", "OnCompleted",
                                                                                 "onstart", "OnStarted"));
        TweenEngine.StartClipShot(slow.gameObject, TweenEngine.MakeArgumentTable("audioclip", tone, "pitch", 0.5f));
        ExpectLog(LogType.Error, "An audio tween needs an AudioSource");
        GameObject mute = new GameObject("mute");
        TweenEngine.StartAudioTween(mute, 0f, 1f, 1f);
        yield return Frames(3);
        TweenEngine slowTween = (TweenEngine)slow.GetComponent(typeof(TweenEngine));
        CheckEqual(tone.length / 0.5f, slowTween.duration, "a clip lasts its length over the pitch");
        AudioSource added = (AudioSource)fast.GetComponent(typeof(AudioSource));
        Check(added != null, "a source is added for the clip");
        CheckEqual(0L, (long)TweenEngine.Count(mute), "no source: the tween is disposed");
        yield return Frames(30);
        CheckEqual(0f, source.volume, "the volume fades to 0");
        CheckEqual(1.5f, source.pitch, "the pitch stays");
        if (Check(fast.completes.Count == 1 && fast.starts.Count == 1, "the clip shot completes"))
            CheckEqual(tone.length / 2f, fast.completes[0] - fast.starts[0], 0.02f, "after length / pitch");
        TweenEngine.Stop();

        // The audio follow step: one smoothed step of volume and pitch from
        // rest; a part not given stays; another object's source when given.
        source.volume = 0.8f;
        source.pitch = 1.5f;
        TweenEngine.FollowAudio(speaker, 0.2f, 1f, 2f);
        float velocity = 0f;
        CheckEqual(Mathf.SmoothDamp(0.8f, 0.2f, ref velocity, 2f * 0.05f), source.volume, 1e-6f, "FollowAudio steps the volume");
        velocity = 0f;
        CheckEqual(Mathf.SmoothDamp(1.5f, 1f, ref velocity, 2f * 0.05f), source.pitch, 1e-6f, "and the pitch");
        Check(source.volume < 0.8f && source.volume > 0.2f && source.pitch < 1.5f && source.pitch > 1f, "part of the way");
        float volumeBefore = source.volume;
        TweenEngine.FollowAudio(mute, TweenEngine.MakeArgumentTable("pitch", 3f, "audiosource", source));
        CheckEqual(volumeBefore, source.volume, "without volume the volume stays");
        Check(source.pitch > 1.2f, "the given source follows the pitch");
        ExpectLog(LogType.Error, "An audio tween needs an AudioSource");
        TweenEngine.FollowAudio(mute, 0f, 0f, 1f);
        Check(mute.GetComponent(typeof(AudioSource)) == null, "no source: nothing is added or changed");
    }
}
