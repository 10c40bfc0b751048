using System;
using System.Collections;
using VexelEngine;

// Curves, states and clips as scripts see them.
public class AnimScriptsCheck : SceneCheck
{
    public Animation hero;
    public AnimationClip slide;
    public AnimationCurve authored;
    public AnimationCurve missing;

    protected override IEnumerator Run()
    {
        // Layer masks.
        LayerMask mask = -5;
        int back = mask;
        CheckEqual(-5, back, "a negative int round-trips through LayerMask");
        CheckEqual(-1, LayerMask.NameToLayer("No Such Layer"), "an unknown layer name gives -1");

        // Curve fields: as authored in the scene, and a default one when absent.
        Check(authored != null && authored.length == 2, "the authored curve field has its two keys");
        CheckEqual(2f, authored.Evaluate(0.5f), 1e-6f, "the authored curve at its middle");
        Check(missing != null && missing.length == 0, "a missing curve field gets the default curve");

        // Curves.
        AnimationCurve fresh = new AnimationCurve();
        CheckEqual(0, fresh.keys.Length, "a new curve has an empty key array");
        CheckEqual(0f, fresh.Evaluate(3f), "a new curve evaluates to 0");

        AnimationCurve sorted = new AnimationCurve();
        sorted.keys = new Keyframe[] { new Keyframe(2f, 20f), new Keyframe(0f, 0f), new Keyframe(1f, 10f) };
        Keyframe[] keys = sorted.keys;
        CheckEqual(3, keys.Length, "three keys");
        CheckEqual(0f, keys[0].time, "sorted 0");
        CheckEqual(1f, keys[1].time, "sorted 1");
        CheckEqual(2f, keys[2].time, "sorted 2");
        CheckEqual(-1, sorted.AddKey(new Keyframe(1f, 5f)), "a repeated time is refused");
        bool raised = false;
        try { sorted.RemoveKey(sorted.length); }
        catch (IndexOutOfRangeException ex) { raised = true; CheckEqual("", ex.Message, "a bad key index raises with an empty message"); }
        Check(raised, "RemoveKey(length) raises");
        CheckEqual(3, sorted.length, "the keys are kept");

        AnimationCurve linear = AnimationCurve.Linear(0f, 0f, 2f, 4f);
        CheckEqual(0f, linear[0].inTangent, "linear first in-tangent");
        CheckEqual(2f, linear[0].outTangent, "linear first out-tangent");
        CheckEqual(2f, linear[1].inTangent, "linear second in-tangent");
        CheckEqual(0f, linear[1].outTangent, "linear second out-tangent");
        CheckEqual(2f, linear.Evaluate(1f), 1e-6f, "linear at 1");
        AnimationCurve ease = AnimationCurve.EaseInOut(0f, 1f, 1f, 0f);
        CheckEqual(1f, ease[0].value, "ease first value");
        CheckEqual(0f, ease[1].outTangent, "ease flat");
        CheckEqual(0.5f, ease.Evaluate(0.5f), 1e-6f, "ease at the middle");
        AnimationCurve sameTimes = AnimationCurve.Linear(1f, 0f, 1f, 1f);
        CheckEqual(2L, (long)sameTimes.length, "equal times in Linear make a curve of both keys");
        linear.postWrapMode = WrapMode.Loop;
        CheckEqual((int)WrapMode.Loop, (int)linear.postWrapMode, "post wrap mode");
        CheckEqual(1f, linear.Evaluate(2.5f), 1e-5f, "looped after the end");
        bool nullRaised = false;
        try { fresh.keys = null; }
        catch (NullReferenceException) { nullRaised = true; }
        Check(nullRaised, "SetKeys(null) raises");

        // States.
        int count = 0;
        foreach (AnimationState state in hero)
            count += state != null ? 1 : 0;
        CheckEqual(3, count, "three states");
        IEnumerator e = hero.GetEnumerator();
        Check(e.MoveNext(), "first state");
        object first = e.Current;
        Check(object.ReferenceEquals(first, e.Current), "one managed object per live state");
        Check(e.MoveNext() && e.MoveNext() && !e.MoveNext(), "three moves, then stop");
        bool outOfBounds = false;
        try { object past = e.Current; }
        catch (VexelException) { outOfBounds = true; }
        Check(outOfBounds, "the current state past the end raises");
        e.Reset();
        Check(e.MoveNext(), "reset runs again");

        Check(hero.Play("walk"), "play walk");
        Check(hero.IsPlaying("walk"), "walk plays");
        Check(!hero.IsPlaying("jump"), "jump does not");
        ExpectLog(LogType.Error, "The animation state nothing could not be played");
        Check(hero.Play("nothing"), "play of a missing name is still true");
        ExpectLog(LogType.Error, "Failed to call AnimationEvent Bad of class HeroEvents");
        ExpectLog(LogType.Error, "Destroying object immediately is not permitted during animation events. You must use Destroy instead.");
        yield return Frames(50);
        // An enum argument arrives in its own base type's size, the event's
        // int converted as a cast would.
        CheckEqual(9, HeroEvents.enumEvents, "every enum event fired once");
        CheckEqual(-2L, HeroEvents.sbyteValue, "sbyte enum");
        CheckEqual(254L, HeroEvents.byteValue, "byte enum");
        CheckEqual(-2L, HeroEvents.shortValue, "short enum");
        CheckEqual(65534L, HeroEvents.ushortValue, "ushort enum");
        CheckEqual(-2L, HeroEvents.intValue, "int enum");
        CheckEqual(4294967294L, HeroEvents.uintValue, "uint enum");
        CheckEqual(-2L, HeroEvents.longValue, "long enum");
        CheckEqual(5L, HeroEvents.longFive, "long enum of 5");
        CheckEqual("18446744073709551614", HeroEvents.ulongValue.ToString(), "ulong enum");
        Check(!HeroEvents.destroyedAtOnce, "DestroyImmediate inside an event handler is refused");
        Check(hero.transform.localPosition.z > 0f, "walk moves the hero");
        CheckEqual(1, HeroEvents.touches, "the event at 0.25 fired once");
        Check(HeroEvents.touchSawState, "an AnimationEvent argument is handed over");
        CheckEqual(1, HeroEvents.steps, "the event at 0.5 fired once");
        CheckEqual(0.5f, HeroEvents.lastStep, "with its float");
        Check(HeroEvents.instance.speed > 5f, "the walk clip animates a script float");

        // Sampling a clip directly: looping [0, 2] at 5 writes time 1.
        hero.Play("jump");
        GameObject target = new GameObject("Target");
        target.SampleAnimation(slide, 5f);
        CheckEqual(1f, target.transform.localPosition.x, 1e-5f, "SampleAnimation wraps 5 to 1");
        bool nullClip = false;
        try { target.SampleAnimation(null, 1f); }
        catch (NullReferenceException) { nullClip = true; }
        Check(nullClip, "SampleAnimation without a clip raises");

        // Index -1 (before the first move) raises as the count does.
        IEnumerator unmoved = hero.GetEnumerator();
        bool beforeFirst = false;
        try { object none = unmoved.Current; }
        catch (VexelException) { beforeFirst = true; }
        Check(beforeFirst, "the current state before the first move raises");

        // A queued clone's state: a live object while the clone lives, null
        // once the clone is deleted.
        hero.Play("walk", (PlayMode)1);
        AnimationState clone = null;
        int states = 0;
        foreach (AnimationState state in hero)
        {
            states++;
            clone = state;
        }
        CheckEqual(4, states, "the queued clone joins the states");
        Check(clone != null, "the clone's state is live");
        hero.Play("slide");
        yield return Frames(2);
        Check(clone == null, "a deleted clone's state equals null");
        states = 0;
        foreach (AnimationState state in hero)
            states++;
        CheckEqual(3, states, "the clone is gone from the states");
        yield return null;
    }
}
