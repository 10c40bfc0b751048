using System;
using System.Collections;
using VexelEngine;

// The kit's easing curves, the timing of one animation stepped by hand, and
// the driver and the animation kinds in the running player.
public class KitAnimStepsCheck : SceneCheck
{
    int starts;
    int completions;

    void OnStart(LumoAnimation a) { ++starts; }
    void OnDone(LumoAnimation a) { ++completions; }

    protected override IEnumerator Run()
    {
        // First, before anything else animates: the first Play of the
        // program steps inside the call.
        GameObject first = new GameObject("first");
        PositionAnim instant = PositionAnim.Do(first, VALUE_MODE.To, new Vector3(1, 2, 3), EaseCurves.Linear, 0f, 0f, null, OnDone);
        CheckEqual(new Vector3(1, 2, 3), first.transform.localPosition, "a zero-length first animation ends inside Play");
        Check(!instant.Running, "and is no longer running");
        CheckEqual(1L, (long)completions, "its completion ran once");
        Check(AnimationDriver.HasInstance(), "the driver was made");
        CheckEqual(1L, (long)AnimationDriver.PooledCount(ANIM_TYPE.Position), "the object went back to its pool");
        Check(ReferenceEquals(instant, AnimationDriver.GetAnimation(ANIM_TYPE.Position)), "the pool hands out the object that finished");

        Curves();
        BaseTiming();
        yield return StartCoroutine(Driver());
        yield return StartCoroutine(Kinds());
        yield return StartCoroutine(Effects());
        yield return StartCoroutine(Failures());
    }

    void Curves()
    {
        for (int k = -1; k <= 42; ++k)
        {
            EaseFunction f = LumoAnimation.GetInterpolator((EASE_CURVE)k);
            string expected = k < 0 || k > 41 ? "Linear" : ((EASE_CURVE)k).ToString();
            CheckEqual(expected, f.Method.Name, "curve " + k);
            // Every curve starts at b and ends at b + c; the exponential ones
            // are off by 2^-10 of the change by their formulas.
            CheckEqual(2f, f(0f, 2f, 4f, 3f), 0.0041f, "curve " + k + " at 0");
            CheckEqual(6f, f(3f, 2f, 4f, 3f), 0.0041f, "curve " + k + " at d");
        }
        EaseFunction quad = LumoAnimation.GetInterpolator(EASE_CURVE.QuadraticInOut);
        float[,] quadTable = { { 0.25f, 1f, 0.125f }, { 0.5f, 1f, 0.5f }, { 0.75f, 1f, 0.875f }, { 0.5f, 2f, 0.125f }, { 1.5f, 2f, 0.875f } };
        for (int i = 0; i < quadTable.GetLength(0); ++i)
            CheckEqual(10f + quadTable[i, 2] * 4f, quad(quadTable[i, 0], 10f, 4f, quadTable[i, 1]), "QuadraticInOut " + i);
        CheckEqual(0.0009765625f, EaseCurves.ExponentialIn(0f, 0f, 1f, 1f), "ExponentialIn(0) is 2^-10");
        CheckEqual(1f - 0.0009765625f, EaseCurves.ExponentialOut(1f, 0f, 1f, 1f), "ExponentialOut(d)");
        for (int k = 4; k <= 40; k += 4)
        {
            float v = LumoAnimation.GetInterpolator((EASE_CURVE)k)(1.5f, 2f, 4f, 3f);
            float expected = k == (int)EASE_CURVE.ExponentialOutIn ? 4f + 2f * 0.0009765625f : 4f;
            CheckEqual(expected, v, 1e-6f, ((EASE_CURVE)k) + " at d/2");
        }
        for (float t = 0f; t <= 1f; t += 0.125f)
            CheckEqual(3f, EaseCurves.ElasticOut(t, 3f, 0f, 1f), "ElasticOut without change at " + t);
        CheckEqual(7f, EaseCurves.BounceOut(2f, 3f, 4f, 2f), "BounceOut(d)");
        CheckEqual(3f, EaseCurves.BounceIn(0f, 3f, 4f, 2f), "BounceIn(0)");
        CheckEqual(0f, LumoAnimation.Punch(2f, 0f), "punch at 0");
        CheckEqual(0f, LumoAnimation.Punch(2f, 1f), "punch at 1");
        CheckEqual((float)Math.Pow(2, -0.75), LumoAnimation.Punch(1f, 0.075f), 1e-6f, "punch peak");
        CheckEqual(-0.5f, EaseCurves.Linear(-0.5f, 0f, 1f, 1f), "curves extrapolate");
        CheckEqual(1f, EaseCurves.Spring(2f, 0f, 1f, 1f), "the spring clamps");
    }

    void BaseTiming()
    {
        completions = 0;
        ProbeAnim a = new ProbeAnim(1f, 0f, null, OnDone);
        int falses = 0;
        for (int i = 0; i < 3; ++i)
            if (!a.Step(0.25f))
                ++falses;
        CheckEqual(0L, (long)falses, "three steps go on");
        CheckEqual(3L, (long)a.applied.Count, "a 1 s animation by 0.25 s is applied three times");
        CheckEqual(0.75f, a.applied[2], "the last applied time");
        Check(!a.Step(0.25f), "the fourth step returns false");
        CheckEqual(3L, (long)a.applied.Count, "and applies nothing");
        CheckEqual(1L, (long)a.finishes, "it finishes on the fourth step");
        CheckEqual(1L, (long)completions, "and completes once");

        starts = 0;
        ProbeAnim d = new ProbeAnim(1f, 0.5f, OnStart, null);
        CheckEqual(0L, (long)starts, "a delay holds the start callback back");
        d.Step(0.3f);
        CheckEqual(0L, (long)d.applied.Count, "the first step only waits");
        d.Step(0.3f);
        CheckEqual(1L, (long)starts, "the delay ran out: start callback");
        CheckEqual(1L, (long)d.captures, "and the start value is captured");
        CheckEqual(0.1f, d.applied[0], 1e-6f, "0.1 s of the cycle elapsed");

        starts = 0;
        ProbeAnim p = new ProbeAnim(-1f, 0f, OnStart, null);
        CheckEqual(1L, (long)starts, "delay 0: the start callback runs in Begin");
        bool ended = false;
        for (int i = 1; i <= 8; ++i)
            ended |= !p.Step(0.25f);
        CheckEqual(-1f, p.Direction, "ping-pong turns at the far end");
        CheckEqual(1L, (long)starts, "silently");
        p.Step(0.25f);
        CheckEqual(1f, p.Direction, "and back at the near end");
        CheckEqual(2L, (long)starts, "with the start callback");
        for (int i = 0; i < 40; ++i)
            ended |= !p.Step(0.3f);
        Check(!ended, "a repeating animation never ends by itself");

        ProbeAnim r = new ProbeAnim(-1f, 0.5f, OnStart, null);
        r.repeatDelay = true;
        r.pingPong = false;
        r.Step(0.75f);
        r.Step(1f);
        CheckEqual(0.25f, r.TimeElapsed, "a wrap subtracts one interval");
        CheckEqual(0.5f, r.Wait, "repeatDelay waits the delay again");

        ProbeAnim g = new ProbeAnim(1f, 0f, null, OnDone);
        completions = 0;
        g.gone = true;
        Check(!g.Step(0.1f), "a gone subject ends the animation");
        CheckEqual(1L, (long)completions, "once");

        ProbeAnim n = new ProbeAnim(1f, 0f, null, null);
        n.SetPaused(true);
        Check(!n.Paused, "pausing an animation that does not run clears the flag");
    }

    IEnumerator Driver()
    {
        GameObject go = new GameObject("mover");
        go.transform.localPosition = new Vector3(5, 0, 0);
        completions = 0;
        PositionAnim a = PositionAnim.Do(go, VALUE_MODE.By, new Vector3(1, 0, 0), EaseCurves.Linear, 1f, 0f, null, OnDone);
        int running = AnimationDriver.RunningCount;
        AnimationDriver.Play(a);
        CheckEqual((long)running, (long)AnimationDriver.RunningCount, "playing twice lists it once");
        AnimationDriver.StopAnimationsOf(new GameObject("other"));
        Check(a.Running, "stopping another subject's animations leaves it");
        while (a.TimeElapsed < 0.5f - 1e-4f)
            yield return null;
        CheckEqual(0.5f, a.TimeElapsed, 1e-4f, "half way");
        CheckEqual(new Vector3(5f + a.TimeElapsed, 0, 0), go.transform.localPosition, 1e-6f, "By (1, 0, 0) from (5, 0, 0) at 0.5 s");
        CheckEqual(5.5f, go.transform.localPosition.x, 1e-4f, "reads 5.5");
        while (a.Running)
            yield return null;
        CheckEqual(new Vector3(6, 0, 0), go.transform.localPosition, "and (6, 0, 0) at the end");
        CheckEqual(1L, (long)completions, "completed once");

        // Real time: game time frozen does not hold it.
        Time.timeScale = 0f;
        go.transform.localPosition = new Vector3(5, 0, 0);
        PositionAnim b = PositionAnim.Do(go, VALUE_MODE.By, new Vector3(1, 0, 0), EaseCurves.Linear, 1f, 0f, null, null);
        while (b.TimeElapsed < 0.5f - 1e-4f)
            yield return null;
        CheckEqual(5.5f, go.transform.localPosition.x, 1e-4f, "time scale 0: 5.5 at 0.5 s");
        while (b.Running)
            yield return null;
        CheckEqual(new Vector3(6, 0, 0), go.transform.localPosition, "time scale 0: (6, 0, 0) at the end");
        Time.timeScale = 1f;

        // A completion callback that starts an animation of the same kind
        // gets another object, first stepped in the next pass.
        PositionAnim chained = null;
        float chainedAtStart = -1f;
        PositionAnim c = PositionAnim.Do(go, VALUE_MODE.To, Vector3.zero, EaseCurves.Linear, 0.05f, 0f, null, done =>
        {
            chained = PositionAnim.Do(go, VALUE_MODE.To, Vector3.one, EaseCurves.Linear, 1f, 0f, null, null);
            chainedAtStart = chained.TimeElapsed;
        });
        while (chained == null)
            yield return null;
        Check(!ReferenceEquals(c, chained), "the callback's animation is another object");
        CheckEqual(0f, chainedAtStart, "not stepped in the pass that started it");
        float elapsedNow = chained.TimeElapsed;
        yield return null;
        Check(chained.TimeElapsed > elapsedNow, "stepped in the next pass");
        chained.Stop();
        Check(!chained.Running, "stopped");

        // Pause keeps the time.
        PositionAnim pz = PositionAnim.Do(go, VALUE_MODE.By, Vector3.one, EaseCurves.Linear, 1f, 0f, null, null);
        yield return null;
        pz.SetPaused(true);
        float held = pz.TimeElapsed;
        yield return Frames(5);
        CheckEqual(held, pz.TimeElapsed, "paused keeps its time");
        AnimationDriver.ResumeAll();
        yield return null;
        Check(pz.TimeElapsed > held, "resumed goes on");
        AnimationDriver.StopAll();
        CheckEqual(0L, (long)AnimationDriver.RunningCount, "StopAll empties the list");
    }

    IEnumerator Kinds()
    {
        GameObject go = new GameObject("kinds");
        go.transform.localPosition = new Vector3(5, 0, 0);
        PositionAnim to = PositionAnim.Do(go, VALUE_MODE.To, new Vector3(1, 0, 0), EaseCurves.Linear, 0.2f, 0f, null, null);
        CheckEqual(new Vector3(1, 0, 0), to.EndValue, "To ends at the destination");
        to.End();
        CheckEqual(new Vector3(1, 0, 0), go.transform.localPosition, "End puts it at its end");

        PositionAnim fromTo = PositionAnim.Do(go, VALUE_MODE.FromTo, new Vector3(2, 0, 0), new Vector3(3, 0, 0), EaseCurves.Linear, 1f, 0f, null, null);
        CheckEqual(new Vector3(2, 0, 0), go.transform.localPosition, "FromTo without delay jumps inside Do");
        fromTo.Stop();
        PositionAnim later = PositionAnim.Do(go, VALUE_MODE.FromTo, new Vector3(7, 0, 0), new Vector3(8, 0, 0), EaseCurves.Linear, 1f, 0.2f, null, null);
        CheckEqual(new Vector3(2, 0, 0), go.transform.localPosition, "with a delay it stays");
        yield return Frames(3);
        CheckEqual(new Vector3(2, 0, 0), go.transform.localPosition, "while the delay runs");
        later.Stop();

        ScaleAnim sc = ScaleAnim.Do(go, VALUE_MODE.By, new Vector3(2, 2, 2), EaseCurves.Linear, 0.1f, 0f, null, null);
        sc.End();
        CheckEqual(new Vector3(2, 2, 2), go.transform.localScale, "a By scale of 2 doubles");
        RotationAnim rot = RotationAnim.Do(go, VALUE_MODE.To, new Vector3(0, 0, 90), EaseCurves.Linear, 0.1f, 0f, null, null);
        rot.End();
        CheckEqual(90f, go.transform.localEulerAngles.z, 1e-3f, "a rotation to 90");

        // Repeating relative moves: drift, or replay with restartOnRepeat.
        GameObject drift = new GameObject("drift");
        GameObject replay = new GameObject("replay");
        PositionAnim da = PositionAnim.Do(drift, VALUE_MODE.By, new Vector3(1, 0, 0), EaseCurves.Linear, -0.5f, 0f, null, null);
        da.pingPong = false;
        da.restartOnRepeat = false;
        PositionAnim ra = PositionAnim.Do(replay, VALUE_MODE.By, new Vector3(1, 0, 0), EaseCurves.Linear, -0.5f, 0f, null, null);
        ra.pingPong = false;
        ra.restartOnRepeat = true;
        float t0 = Time.realtimeSinceStartup;
        while (Time.realtimeSinceStartup - t0 < 1.25f)
            yield return null;
        CheckEqual(2.5f, drift.transform.localPosition.x, 0.05f, "a repeating By keeps drifting");
        CheckEqual(0.5f, replay.transform.localPosition.x, 0.05f, "with restartOnRepeat it replays");
        da.Stop();
        ra.Stop();

        // Colours: a second sprite colour stops the first (a By ends it).
        GameObject sgo = new GameObject("sprite");
        ProbeSprite sprite = (ProbeSprite)sgo.AddComponent(typeof(ProbeSprite));
        completions = 0;
        SpriteColorAnim c1 = SpriteColorAnim.Do(sprite, VALUE_MODE.By, new Color(0, 0, 0, -1), EaseCurves.Linear, 1f, 0f, null, OnDone);
        yield return Frames(3);
        SpriteColorAnim c2 = SpriteColorAnim.Do(sprite, VALUE_MODE.By, new Color(0, 0, 0, 0.5f), EaseCurves.Linear, 1f, 0f, null, null);
        Check(!c1.Running, "a second sprite colour stops the first");
        CheckEqual(1L, (long)completions, "with its completion");
        CheckEqual(0f, sprite.color.a, "a By first puts the older one at its end");
        yield return Frames(2);
        Color mid = sprite.color;
        SpriteColorAnim c3 = SpriteColorAnim.Do(sprite, VALUE_MODE.To, Color.red, EaseCurves.Linear, 1f, 0f, null, null);
        Check(!c2.Running, "a To stops the older one too");
        CheckEqual(mid.a, sprite.color.a, "where it is");
        c3.Stop();

        PositionAnim p1 = PositionAnim.Do(go, VALUE_MODE.By, Vector3.one, EaseCurves.Linear, 1f, 0f, null, null);
        PositionAnim p2 = PositionAnim.Do(go, VALUE_MODE.By, Vector3.one, EaseCurves.Linear, 1f, 0f, null, null);
        Check(p1.Running && p2.Running, "a second position runs beside the first");
        p1.Stop();
        p2.Stop();

        TransitionElementSettings settings = new TransitionElementSettings(null);
        LumoAnimation mat = AnimationDriver.GetAnimation(ANIM_TYPE.MaterialColor);
        Check(!mat.Start(new GameObject("no renderer"), settings), "a material colour without renderer refuses");
        AnimationDriver.RegisterAnimation(mat);
        LumoAnimation vol = AnimationDriver.GetAnimation(ANIM_TYPE.Volume);
        Check(!vol.Start(go, settings), "a volume without audio source refuses");
        AnimationDriver.RegisterAnimation(vol);
        LumoAnimation clip = AnimationDriver.GetAnimation(ANIM_TYPE.PlayClip);
        Check(!clip.Start(go, settings), "a clip without animation component refuses");
        AnimationDriver.RegisterAnimation(clip);
        Check(ClipAnim.Do(go, "none", 0f, 0f, 0f, null, null).Running == false, "ClipAnim.Do without animation component does not run");

        // Audio: an ended pitch leaves the volume alone.
        GameObject ago = new GameObject("audio");
        AudioSource src = (AudioSource)ago.AddComponent(typeof(AudioSource));
        src.volume = 0.5f;
        src.pitch = 1f;
        VolumeAnim v = VolumeAnim.Do(src, VALUE_MODE.To, 1f, EaseCurves.Linear, 1f, 0f, null, null);
        PitchAnim pa = PitchAnim.Do(src, VALUE_MODE.To, 2f, EaseCurves.Linear, 1f, 0f, null, null);
        v.Stop();
        float volume = src.volume;
        pa.End();
        CheckEqual(2f, src.pitch, "an ended pitch is at its end");
        CheckEqual(volume, src.volume, "and the volume untouched");
    }

    IEnumerator Effects()
    {
        GameObject go = new GameObject("effects");
        go.transform.localPosition = new Vector3(1, 2, 3);
        PositionPunchAnim punch = PositionPunchAnim.Do(go, new Vector3(1, 0, 0), 0.3f, 0f, null, null);
        bool moved = false;
        while (punch.Running)
        {
            moved |= go.transform.localPosition.x != 1f;
            yield return null;
        }
        Check(moved, "a punch moves");
        CheckEqual(new Vector3(1, 2, 3), go.transform.localPosition, "and returns to rest exactly");

        PositionPunchAnim rnd = PositionPunchAnim.Do(go, new Vector3(-3, 0, 0), 0.3f, 0f, null, null);
        Check(rnd.Magnitude.x >= 1f && rnd.Magnitude.x <= 3f, "a negative magnitude is drawn between 1 and its size");
        rnd.End();

        PositionWobbleAnim wobble = PositionWobbleAnim.Do(go, Vector3.one, new Vector3(2, 0, 0), 0.3f, 0f, null, null);
        bool yz = true;
        moved = false;
        while (wobble.Running)
        {
            Vector3 p = go.transform.localPosition;
            yz &= p.y == 2f && p.z == 3f;
            moved |= p.x != 1f;
            yield return null;
        }
        Check(yz && moved, "a wobble of oscillations (2, 0, 0) moves x only");
        CheckEqual(new Vector3(1, 2, 3), go.transform.localPosition, "and returns to rest");

        PositionSwayAnim sway = PositionSwayAnim.Do(go, Vector3.one, -4f, 1f, 0f, null, null);
        Check(sway.Oscillations >= 1f && sway.Oscillations <= 4f, "a negative sway count is drawn");
        sway.Stop();
        RotationSwayAnim rsway = RotationSwayAnim.Do(go, Vector3.one, -4f, 1f, 0f, null, null);
        CheckEqual(-4f, rsway.Oscillations, "a rotation sway keeps its negative count");
        rsway.End();

        go.transform.localPosition = Vector3.zero;
        PositionShakeAnim shake = PositionShakeAnim.Do(go, new Vector3(1, 1, 0), 0.3f, 0f, null, null);
        yield return null;
        Vector3 s1 = go.transform.localPosition;
        yield return null;
        Vector3 s2 = go.transform.localPosition;
        Check(s1 != s2, "a shake jitters");
        Check(Mathf.Abs(s1.x) <= 1f && s1.z == 0f, "within its magnitude");
        shake.End();
        CheckEqual(Vector3.zero, go.transform.localPosition, "and rests at the end");
    }

    IEnumerator Failures()
    {
        // A subject destroyed mid-run: completes once, touched no more.
        GameObject go = new GameObject("doomed");
        completions = 0;
        PositionAnim a = PositionAnim.Do(go, VALUE_MODE.By, Vector3.one, EaseCurves.Linear, 1f, 0f, null, OnDone);
        yield return null;
        Kill(go);
        yield return Frames(2);
        CheckEqual(1L, (long)completions, "a destroyed subject completes the animation once");
        Check(!a.Running, "and it is dropped");

        // A clip animation whose subject goes while it waits.
        GameObject cgo = new GameObject("clip");
        cgo.AddComponent(typeof(Animation));
        completions = 0;
        ClipAnim clip = ClipAnim.Do(cgo, "missing", 0.5f, 0.3f, 0.2f, null, OnDone);
        Check(clip.Running, "a clip animation with an animation component runs");
        yield return null;
        Kill(cgo);
        yield return Frames(20);
        CheckEqual(1L, (long)completions, "its subject destroyed: completes once");

        // A callback that throws is logged; the stepping goes on.
        ExpectLog(LogType.Error, "failed in its step");
        GameObject bgo = new GameObject("bad");
        PositionAnim.Do(bgo, VALUE_MODE.By, Vector3.one, EaseCurves.Linear, 0.05f, 0f, null, x => { throw new InvalidOperationException("thrown on purpose"); });
        completions = 0;
        PositionAnim after = PositionAnim.Do(bgo, VALUE_MODE.By, Vector3.one, EaseCurves.Linear, 0.3f, 0f, null, OnDone);
        while (after.Running)
            yield return null;
        CheckEqual(1L, (long)completions, "animations after a failed one still step");

        // A duration that is no finite number would never end (NaN would put
        // the subject at NaN): one error each, and the animation ends at its
        // end value. A negative one repeats for ever, as it always did.
        float[] durations = { float.NaN, float.PositiveInfinity, float.NegativeInfinity };
        GameObject[] timed = new GameObject[durations.Length];
        completions = 0;
        for (int i = 0; i < durations.Length; ++i)
        {
            timed[i] = new GameObject("duration " + durations[i]);
            ExpectLog(LogType.Error, "the duration " + durations[i].ToString(System.Globalization.CultureInfo.InvariantCulture) + " is refused");
            PositionAnim.Do(timed[i], VALUE_MODE.By, new Vector3(2, 0, 0), EaseCurves.Linear, durations[i], 0f, null, OnDone);
        }
        yield return Frames(2);
        for (int i = 0; i < durations.Length; ++i)
            CheckEqual(new Vector3(2, 0, 0), timed[i].transform.localPosition, "duration " + durations[i] + ": the subject ends at its end value");
        CheckEqual((long)durations.Length, (long)completions, "each completes once");

        // Ends whose difference overflows a float, or beyond the largest
        // pose value (where a later ordinary call overflows), are refused
        // with one error (the subject stays); ends within it run, and a
        // curve's overshoot past them is bounded: no pose on the way is
        // infinite or NaN. Columns: case, kind, begin, destination, curve,
        // refused.
        object[][] huge = {
            new object[] { "position -3e38 to 3e38", "position", new Vector3(-3e38f, 0, 0), new Vector3(3e38f, 0, 0), (EaseFunction)EaseCurves.Linear, true },
            new object[] { "position to +inf", "position", Vector3.zero, new Vector3(0, float.PositiveInfinity, 0), (EaseFunction)EaseCurves.Linear, true },
            new object[] { "scale 3e38 to -3e38", "scale", new Vector3(3e38f, 1, 1), new Vector3(-3e38f, 1, 1), (EaseFunction)EaseCurves.QuadraticIn, true },
            new object[] { "position 0 to 3e38, elastic", "position", Vector3.zero, new Vector3(3e38f, 0, 0), (EaseFunction)EaseCurves.ElasticOut, true },
            new object[] { "scale 1 to 3e9, back", "scale", Vector3.one, new Vector3(3e9f, 3e9f, 3e9f), (EaseFunction)EaseCurves.BackOut, true },
            new object[] { "position 0 to 1e8, elastic", "position", Vector3.zero, new Vector3(1e8f, 0, 0), (EaseFunction)EaseCurves.ElasticOut, false },
            new object[] { "scale 1 to -1e8, back", "scale", Vector3.one, new Vector3(-1e8f, -1e8f, -1e8f), (EaseFunction)EaseCurves.BackOut, false },
        };
        GameObject[] hugeSubjects = new GameObject[huge.Length];
        for (int i = 0; i < huge.Length; ++i)
        {
            GameObject subject = hugeSubjects[i] = new GameObject((string)huge[i][0]);
            if ((bool)huge[i][5])
                ExpectLog(LogType.Error, "of \"" + (string)huge[i][0] + "\": from");
            if ((string)huge[i][1] == "position")
                PositionAnim.Do(subject, VALUE_MODE.FromTo, (Vector3)huge[i][2], (Vector3)huge[i][3], (EaseFunction)huge[i][4], 0.3f, 0f, null, null);
            else
                ScaleAnim.Do(subject, VALUE_MODE.FromTo, (Vector3)huge[i][2], (Vector3)huge[i][3], (EaseFunction)huge[i][4], 0.3f, 0f, null, null);
        }
        int[] unsound = new int[huge.Length];
        for (int f = 0; f < 25; ++f)
        {
            yield return null;
            for (int i = 0; i < huge.Length; ++i)
            {
                Vector3 p = hugeSubjects[i].transform.localPosition, sc = hugeSubjects[i].transform.localScale;
                if (!Finite(p) || !Finite(sc))
                    ++unsound[i];
            }
        }
        for (int i = 0; i < huge.Length; ++i)
        {
            string name = (string)huge[i][0];
            bool refused = (bool)huge[i][5];
            bool scale = (string)huge[i][1] == "scale";
            Vector3 pose = scale ? hugeSubjects[i].transform.localScale : hugeSubjects[i].transform.localPosition;
            CheckEqual(0L, (long)unsound[i], name + ": no pose on the way is infinite or NaN");
            Vector3 expected = refused ? (scale ? Vector3.one : Vector3.zero) : (Vector3)huge[i][3];
            Check(pose.x == expected.x && pose.y == expected.y && pose.z == expected.z,
                  name + (refused ? ": the subject stays" : ": it ends on its destination") + ", " + pose.x + " " + pose.y + " " + pose.z);
        }
    }

    static bool Finite(Vector3 v)
    {
        return !float.IsNaN(v.x) && !float.IsInfinity(v.x) && !float.IsNaN(v.y) && !float.IsInfinity(v.y) && !float.IsNaN(v.z) && !float.IsInfinity(v.z);
    }

    static void Kill(GameObject go)
    {
        Destroy(go);
    }
}
