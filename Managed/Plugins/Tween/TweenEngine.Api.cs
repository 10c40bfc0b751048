using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using VexelEngine;

// The entry points: each completes an argument table for its kind and
// launches it. Tables are normalised first (keys lower-cased, integers and
// doubles made floats), so callers may write keys in any case.
public partial class TweenEngine
{
    // The game object that carries the camera fade texture, or none.
    public static GameObject fadeObject;

    public static Hashtable MakeArgumentTable(params object[] args)
    {
        int n = args == null ? 0 : args.Length;
        if (n % 2 != 0)
        {
            Debug.LogError(TweenTexts.ErrorOddArgumentCount);
            return null;
        }
        Hashtable table = new Hashtable(n / 2);
        for (int i = 0; i < n - 1; i += 2)
            table.Add(args[i], args[i + 1]);
        return table;
    }

    // Returns a lower-cased copy of the table; the caller's own table keeps
    // its keys but has its integers and doubles turned into floats. Two keys
    // differing only in letter case raise ArgumentException, and the
    // caller's table is left as it was.
    //
    // Every launch comes through here, and a scene may launch thousands in
    // one frame: the copy is the one object of it the tween keeps, so the
    // walk boxes no entry, keeps a key already in lower case as it is, and
    // sizes the copy for the keys added after it, which would otherwise make
    // it grow once.
    public static Hashtable NormalizeArgumentTypes(Hashtable args)
    {
        string clash;
        Hashtable result = NormalizeArgumentTypes(args, out clash);
        if (result == null)
            throw new ArgumentException(clash);
        return result;
    }

    // As above; keys differing only in letter case make no table (null) and
    // the clash as text, the caller's table untouched.
    static Hashtable NormalizeArgumentTypes(Hashtable args, out string clash)
    {
        clash = null;
        if (args == null)
            return new TweenArgumentTable(0);
        Hashtable result = new TweenArgumentTable(args.Count + KeysAddedAtLaunch);
        List<object> converted = null;
        IDictionaryEnumerator entry = args.GetEnumerator();
        while (entry.MoveNext())
        {
            object value = entry.Value;
            if (value != null)
            {
                Type type = value.GetType();
                if (type == typeof(int))
                    value = (float)(int)value;
                else if (type == typeof(double))
                    value = (float)(double)value;
                if (!ReferenceEquals(value, entry.Value))
                {
                    if (converted == null)
                        converted = new List<object>();
                    converted.Add(entry.Key);
                    converted.Add(value);
                }
            }
            string key = LowerCaseKey(entry.Key);
            if (result.ContainsKey(key))
            {
                clash = "\"" + entry.Key + "\" and another key differ only in letter case";
                return null;
            }
            result.Add(key, value);
        }
        // The caller's table is written after the walk, which a write would
        // end.
        if (converted != null)
            for (int i = 0; i < converted.Count; i += 2)
                args[converted[i]] = converted[i + 1];
        return result;
    }

    // The keys an entry point and the launch add to a normalised table (kind,
    // method, ease, id, target), and room for one more an entry point adds.
    const int KeysAddedAtLaunch = 6;

    // The key's text in lower case: the same string when it is already.
    static string LowerCaseKey(object key)
    {
        string text = key.ToString();
        for (int i = 0; i < text.Length; i++)
        {
            char c = text[i];
            if ((c >= 'A' && c <= 'Z') || c > '\x7f')
                return text.ToLowerInvariant();
        }
        return text;
    }

    // A table written by hand goes through the same check as every entry
    // point's: a destroyed object, a missing table or an option that does
    // not fit is one error and nothing runs.
    public static void Launch(GameObject target, Hashtable args)
    {
        Hashtable table = AdmitLaunch(target, args, KindOf(args));
        if (table == null)
            return;
        LaunchAdmitted(target, table);
    }

    // The kind a hand-written table names, its key in any case.
    static string KindOf(Hashtable args)
    {
        if (args == null)
            return null;
        foreach (DictionaryEntry entry in args)
            if (entry.Key != null && string.Equals(entry.Key.ToString(), TweenKeys.Kind, StringComparison.OrdinalIgnoreCase))
                return entry.Value as string;
        return null;
    }

    // The launch of a table an entry point has admitted (AdmitLaunch).
    static void LaunchAdmitted(GameObject target, Hashtable args)
    {
        if (!target || args == null)
        {
            Debug.LogError(!target ? TweenTexts.ErrorDestroyedTarget : TweenTexts.ErrorNoArgumentTable + target.name);
            return;
        }
        if (!args.Contains(TweenKeys.Id))
            args[TweenKeys.Id] = GenerateTweenId();
        if (!args.Contains(TweenKeys.Target))
            args[TweenKeys.Target] = target;
        runningTweens.Insert(0, args);
        ForgetConflictList();
        Hashtable previous = s_LaunchingTable;
        s_LaunchingTable = args;
        Component added = target.AddComponent(TweenTexts.ComponentClass);
        s_LaunchingTable = previous;
        // No component took the table (the engine refused the add): it must
        // not stay listed as a running tween.
        if (added == null)
        {
            runningTweens.Remove(args);
            return;
        }
        // An inactive object wakes its component only when it is activated:
        // until then the component keeps its own table (no new field: the
        // fields' layout is set for the running steps), as later launches on
        // the object put theirs in front of it. A component that woke has
        // taken its table already.
        TweenEngine tween = (TweenEngine)added;
        if (tween.argumentTable == null)
            tween.argumentTable = args;
        if (runningTweens.Contains(args))
            s_Owners[args] = tween;
    }

    // A from-entry puts its object at the start before the tween begins:
    // a start the tween's begin would refuse (beyond the largest pose value)
    // is refused here, with one error, before it is written.
    static bool FromIsPosable(Vector3 from, string what, GameObject target)
    {
        if (KitValues.Posable(from))
            return true;
        Debug.LogError(TweenTexts.ErrorUnsoundValue + from + " (beyond " + KitValues.Text(KitValues.LargestPoseValue) + ", " + what + " on \"" +
                       target.name + "\")");
        return false;
    }

    // One string per id: adding its letters one at a time made a string
    // per letter, the most of a launch's garbage.
    public static string GenerateTweenId()
    {
        char[] letters = s_IdLetters;
        for (int i = 0; i < TweenTexts.IdLength; i++)
            letters[i] = TweenTexts.IdAlphabet[VexelEngine.Random.Range(0, TweenTexts.IdAlphabet.Length)];
        return new string(letters, 0, TweenTexts.IdLength);
    }

    static readonly char[] s_IdLetters = new char[TweenTexts.IdLength];

    static void SetKind(Hashtable args, string kind, string method)
    {
        args[TweenKeys.Kind] = kind;
        args[TweenKeys.Method] = method;
    }

    static void DefaultEase(Hashtable args, EaseCurve ease)
    {
        if (!args.Contains(TweenKeys.EaseType))
            args.Add(TweenKeys.EaseType, BoxedEase(ease));
    }

    // Each curve's name boxed once: the entry points put one into every
    // table they launch, and a boxed enumeration value never changes.
    static object[] s_BoxedEases;

    static object BoxedEase(EaseCurve ease)
    {
        if (s_BoxedEases == null)
        {
            Array values = Enum.GetValues(typeof(EaseCurve));
            int largest = 0;
            foreach (EaseCurve value in values)
                largest = Math.Max(largest, (int)value);
            s_BoxedEases = new object[largest + 1];
            foreach (EaseCurve value in values)
                if ((int)value >= 0)
                    s_BoxedEases[(int)value] = value;
        }
        int index = (int)ease;
        return index >= 0 && index < s_BoxedEases.Length && s_BoxedEases[index] != null ? s_BoxedEases[index] : (object)ease;
    }

    // ---- value ----

    public static void StartValueTween(GameObject target, Hashtable args)
    {
        args = AdmitLaunch(target, args, TweenKinds.Value);
        if (args == null)
            return;
        if (!args.Contains(TweenKeys.From) || !args.Contains(TweenKeys.To) || !args.Contains(TweenKeys.OnUpdate))
        {
            Debug.LogError(TweenTexts.ErrorValueTweenArgumentsMissing);
            return;
        }
        args[TweenKeys.Kind] = TweenKinds.Value;
        object from = args[TweenKeys.From];
        string method;
        if (from is Vector2)
            method = TweenMethods.Vector2;
        else if (from is Vector3)
            method = TweenMethods.Vector3;
        else if (from is Rect)
            method = TweenMethods.Rect;
        else if (from is float)
            method = TweenMethods.Float;
        else if (from is Color)
            method = TweenMethods.Color;
        else
        {
            Debug.LogError(TweenTexts.ErrorValueTweenTypeUnsupported);
            return;
        }
        args[TweenKeys.Method] = method;
        DefaultEase(args, EaseCurve.Linear);
        LaunchAdmitted(target, args);
    }

    // ---- colour ----

    public static void StartColorTween(GameObject target, Color color, float duration)
    {
        StartColorTween(target, MakeArgumentTable("color", color, "duration", duration));
    }

    public static void StartColorTween(GameObject target, Hashtable args)
    {
        args = AdmitLaunch(target, args, TweenKinds.Color);
        if (args == null)
            return;
        LaunchChildCopies(target, args, false);
        DefaultEase(args, EaseCurve.Linear);
        SetKind(args, TweenKinds.Color, TweenMethods.To);
        LaunchAdmitted(target, args);
    }

    public static void StartColorFromTween(GameObject target, Color color, float duration)
    {
        StartColorFromTween(target, MakeArgumentTable("color", color, "duration", duration));
    }

    public static void StartColorFromTween(GameObject target, Hashtable args)
    {
        args = AdmitLaunch(target, args, TweenKinds.Color);
        if (args == null)
            return;
        LaunchChildCopies(target, args, true);
        DefaultEase(args, EaseCurve.Linear);
        Color current;
        ColorSource source = ReadColorSource(target, out current);
        Color start;
        if (args.Contains(TweenKeys.Color))
            start = (Color)args[TweenKeys.Color];
        else
        {
            start = current;
            if (args.Contains(TweenKeys.R))
                start.r = (float)args[TweenKeys.R];
            if (args.Contains(TweenKeys.G))
                start.g = (float)args[TweenKeys.G];
            if (args.Contains(TweenKeys.B))
                start.b = (float)args[TweenKeys.B];
            if (args.Contains(TweenKeys.A))
                start.a = (float)args[TweenKeys.A];
        }
        if (args.Contains(TweenKeys.Amount))
        {
            start.a = (float)args[TweenKeys.Amount];
            args.Remove(TweenKeys.Amount);
        }
        else if (args.Contains(TweenKeys.Alpha))
        {
            start.a = (float)args[TweenKeys.Alpha];
            args.Remove(TweenKeys.Alpha);
        }
        WriteColorSource(target, source, start);
        args[TweenKeys.Color] = current;
        SetKind(args, TweenKinds.Color, TweenMethods.To);
        LaunchAdmitted(target, args);
    }

    // One copy of the table per direct child, marked as a child copy (which
    // silences its callbacks), passed to the same entry point: so the whole
    // subtree gets one tween per object.
    static void LaunchChildCopies(GameObject target, Hashtable args, bool from)
    {
        if (args.Contains(TweenKeys.IncludeChildren) && !(bool)args[TweenKeys.IncludeChildren])
            return;
        foreach (Transform child in target.transform)
        {
            // An inactive child would hold its copy, counted, until it is
            // activated, long after its parent's tween ended; it is not
            // drawn, and is left as it is.
            if (!child.gameObject.active)
                continue;
            Hashtable copy = (Hashtable)args.Clone();
            copy[TweenKeys.ChildCopy] = true;
            if (from)
                StartColorFromTween(child.gameObject, copy);
            else
                StartColorTween(child.gameObject, copy);
        }
    }

    public static void StartFadeTween(GameObject target, float alpha, float duration)
    {
        StartFadeTween(target, MakeArgumentTable("alpha", alpha, "duration", duration));
    }

    public static void StartFadeTween(GameObject target, Hashtable args)
    {
        StartColorTween(target, args);
    }

    public static void StartFadeFromTween(GameObject target, float alpha, float duration)
    {
        StartFadeFromTween(target, MakeArgumentTable("alpha", alpha, "duration", duration));
    }

    public static void StartFadeFromTween(GameObject target, Hashtable args)
    {
        StartColorFromTween(target, args);
    }

    public static void StartCameraFadeTween(float amount, float duration)
    {
        if (!fadeObject)
        {
            Debug.LogError(TweenTexts.ErrorNoCameraFade);
            return;
        }
        StartCameraFadeTween(MakeArgumentTable("amount", amount, "duration", duration));
    }

    public static void StartCameraFadeTween(Hashtable args)
    {
        if (!fadeObject)
        {
            Debug.LogError(TweenTexts.ErrorNoCameraFade);
            return;
        }
        StartColorTween(fadeObject, args);
    }

    public static void StartCameraFadeFromTween(float amount, float duration)
    {
        if (!fadeObject)
        {
            Debug.LogError(TweenTexts.ErrorNoCameraFade);
            return;
        }
        StartCameraFadeFromTween(MakeArgumentTable("amount", amount, "duration", duration));
    }

    public static void StartCameraFadeFromTween(Hashtable args)
    {
        if (!fadeObject)
        {
            Debug.LogError(TweenTexts.ErrorNoCameraFade);
            return;
        }
        StartColorFromTween(fadeObject, args);
    }

    // ---- audio ----

    public static void StartAudioTween(GameObject target, float volume, float pitch, float duration)
    {
        StartAudioTween(target, MakeArgumentTable("volume", volume, "pitch", pitch, "duration", duration));
    }

    public static void StartAudioTween(GameObject target, Hashtable args)
    {
        args = AdmitLaunch(target, args, TweenKinds.Audio);
        if (args == null)
            return;
        DefaultEase(args, EaseCurve.Linear);
        SetKind(args, TweenKinds.Audio, TweenMethods.To);
        LaunchAdmitted(target, args);
    }

    public static void StartAudioFromTween(GameObject target, float volume, float pitch, float duration)
    {
        StartAudioFromTween(target, MakeArgumentTable("volume", volume, "pitch", pitch, "duration", duration));
    }

    public static void StartAudioFromTween(GameObject target, Hashtable args)
    {
        args = AdmitLaunch(target, args, TweenKinds.Audio);
        if (args == null)
            return;
        AudioSource source = null;
        if (args.Contains(TweenKeys.AudioSource))
            source = (AudioSource)args[TweenKeys.AudioSource];
        else
            source = (AudioSource)target.GetComponent(typeof(AudioSource));
        if (source == null)
        {
            Debug.LogError(TweenTexts.ErrorNoAudioSource);
            return;
        }
        float volume = source.volume;
        float pitch = source.pitch;
        source.volume = args.Contains(TweenKeys.Volume) ? (float)args[TweenKeys.Volume] : volume;
        source.pitch = args.Contains(TweenKeys.Pitch) ? (float)args[TweenKeys.Pitch] : pitch;
        args[TweenKeys.Volume] = volume;
        args[TweenKeys.Pitch] = pitch;
        DefaultEase(args, EaseCurve.Linear);
        SetKind(args, TweenKinds.Audio, TweenMethods.To);
        LaunchAdmitted(target, args);
    }

    public static void StartClipShot(GameObject target, AudioClip audioClip, float delay)
    {
        StartClipShot(target, MakeArgumentTable("audioclip", audioClip, "delay", delay));
    }

    public static void StartClipShot(GameObject target, Hashtable args)
    {
        args = AdmitLaunch(target, args, TweenKinds.ClipShot);
        if (args == null)
            return;
        args[TweenKeys.Kind] = TweenKinds.ClipShot;
        LaunchAdmitted(target, args);
    }

    // ---- look ----

    public static void StartLookTween(GameObject target, Vector3 lookTarget, float duration)
    {
        StartLookTween(target, MakeArgumentTable("looktarget", lookTarget, "duration", duration));
    }

    public static void StartLookTween(GameObject target, Hashtable args)
    {
        args = AdmitLaunch(target, args, TweenKinds.Look);
        if (args == null)
            return;
        Transform looked = args[TweenKeys.LookTarget] as Transform;
        if (looked != null)
        {
            args[TweenKeys.Position] = looked.position;
            args[TweenKeys.Rotation] = looked.eulerAngles;
        }
        SetKind(args, TweenKinds.Look, TweenMethods.To);
        LaunchAdmitted(target, args);
    }

    public static void StartLookFromTween(GameObject target, Vector3 lookTarget, float duration)
    {
        StartLookFromTween(target, MakeArgumentTable("looktarget", lookTarget, "duration", duration));
    }

    public static void StartLookFromTween(GameObject target, Hashtable args)
    {
        args = AdmitLaunch(target, args, TweenKinds.Look);
        if (args == null)
            return;
        object looked = args[TweenKeys.LookTarget];
        if (looked == null)
        {
            Debug.LogError(TweenTexts.ErrorNoLookTarget);
            return;
        }
        Transform transform = target.transform;
        Vector3 before = transform.eulerAngles;
        Vector3 up = args.Contains(TweenKeys.LookUp) ? (Vector3)args[TweenKeys.LookUp] : TweenDefaults.up;
        if ((looked is Transform || looked is Vector3) && !LookAtSoundly(transform, looked, up))
        {
            Debug.LogError(TweenTexts.ErrorUnsoundValue + "a look at " + looked + " from " + transform.position + " (look from \"" + target.name + "\")");
            return;
        }
        string axis = args[TweenKeys.Axis] as string;
        if (axis != null)
        {
            Vector3 after = transform.eulerAngles;
            switch (axis)
            {
                case "x":
                    after.y = before.y;
                    after.z = before.z;
                    break;
                case "y":
                    after.x = before.x;
                    after.z = before.z;
                    break;
                case "z":
                    after.x = before.x;
                    after.y = before.y;
                    break;
            }
            transform.eulerAngles = after;
        }
        args[TweenKeys.Rotation] = before;
        SetKind(args, TweenKinds.Rotate, TweenMethods.To);
        LaunchAdmitted(target, args);
    }

    // ---- move ----

    // A transform under the key stands for its pose: position, rotation and
    // scale are written as vectors in its place.
    static void ExpandTransform(Hashtable args, string key)
    {
        Transform t = args[key] as Transform;
        if (t == null)
            return;
        args[TweenKeys.Position] = new Vector3(t.position.x, t.position.y, t.position.z);
        args[TweenKeys.Rotation] = new Vector3(t.eulerAngles.x, t.eulerAngles.y, t.eulerAngles.z);
        args[TweenKeys.Scale] = new Vector3(t.localScale.x, t.localScale.y, t.localScale.z);
    }

    public static void StartMoveTween(GameObject target, Vector3 position, float duration)
    {
        StartMoveTween(target, MakeArgumentTable("position", position, "duration", duration));
    }

    public static void StartMoveTween(GameObject target, Hashtable args)
    {
        args = AdmitLaunch(target, args, TweenKinds.Move);
        if (args == null)
            return;
        ExpandTransform(args, TweenKeys.Position);
        SetKind(args, TweenKinds.Move, TweenMethods.To);
        LaunchAdmitted(target, args);
    }

    public static void StartMoveFromTween(GameObject target, Vector3 position, float duration)
    {
        StartMoveFromTween(target, MakeArgumentTable("position", position, "duration", duration));
    }

    public static void StartMoveFromTween(GameObject target, Hashtable args)
    {
        args = AdmitLaunch(target, args, KindMoveFrom);
        if (args == null)
            return;
        bool local = args.Contains(TweenKeys.IsLocal) ? (bool)args[TweenKeys.IsLocal] : TweenDefaults.isLocal;
        Transform transform = target.transform;
        if (!args.Contains(TweenKeys.Path))
        {
            Vector3 current = local ? transform.localPosition : transform.position;
            Vector3 from = current;
            if (args.Contains(TweenKeys.Position))
            {
                object given = args[TweenKeys.Position];
                if (given is Transform)
                    from = ((Transform)given).position;
                else if (given is Vector3)
                    from = (Vector3)given;
            }
            else
                from = ReplaceAxes(args, from);
            if (!FromIsPosable(from, "move from", target))
                return;
            if (local)
                transform.localPosition = from;
            else
                transform.position = from;
            args[TweenKeys.Position] = current;
        }
        else
        {
            Vector3[] points = PathPoints(args[TweenKeys.Path]);
            Vector3 here = transform.position;
            if (points.Length == 0 || points[points.Length - 1] != here)
            {
                Vector3[] extended = new Vector3[points.Length + 1];
                Array.Copy(points, extended, points.Length);
                extended[points.Length] = local ? transform.localPosition : here;
                points = extended;
            }
            foreach (Vector3 p in points)
                if (!FromIsPosable(p, "move from along a path", target))
                    return;
            if (local)
                transform.localPosition = points[0];
            else
                transform.position = points[0];
            args[TweenKeys.Path] = points;
        }
        SetKind(args, TweenKinds.Move, TweenMethods.To);
        LaunchAdmitted(target, args);
    }

    // The points of a path argument: a copy of an array of vectors, or the
    // world positions of an array of transforms.
    static Vector3[] PathPoints(object path)
    {
        Transform[] transforms = path as Transform[];
        if (transforms != null)
        {
            Vector3[] positions = new Vector3[transforms.Length];
            for (int i = 0; i < transforms.Length; i++)
                positions[i] = transforms[i].position;
            return positions;
        }
        return (Vector3[])((Vector3[])path).Clone();
    }

    static Vector3 ReplaceAxes(Hashtable args, Vector3 v)
    {
        if (args.Contains(TweenKeys.X))
            v.x = (float)args[TweenKeys.X];
        if (args.Contains(TweenKeys.Y))
            v.y = (float)args[TweenKeys.Y];
        if (args.Contains(TweenKeys.Z))
            v.z = (float)args[TweenKeys.Z];
        return v;
    }

    public static void StartMoveAddTween(GameObject target, Vector3 amount, float duration)
    {
        StartMoveAddTween(target, MakeArgumentTable("amount", amount, "duration", duration));
    }

    public static void StartMoveAddTween(GameObject target, Hashtable args)
    {
        args = AdmitLaunch(target, args, TweenKinds.Move);
        if (args == null)
            return;
        SetKind(args, TweenKinds.Move, TweenMethods.Add);
        LaunchAdmitted(target, args);
    }

    public static void StartMoveByTween(GameObject target, Vector3 amount, float duration)
    {
        StartMoveByTween(target, MakeArgumentTable("amount", amount, "duration", duration));
    }

    public static void StartMoveByTween(GameObject target, Hashtable args)
    {
        args = AdmitLaunch(target, args, TweenKinds.Move);
        if (args == null)
            return;
        SetKind(args, TweenKinds.Move, TweenMethods.By);
        LaunchAdmitted(target, args);
    }

    // ---- scale ----

    public static void StartScaleTween(GameObject target, Vector3 scale, float duration)
    {
        StartScaleTween(target, MakeArgumentTable("scale", scale, "duration", duration));
    }

    public static void StartScaleTween(GameObject target, Hashtable args)
    {
        args = AdmitLaunch(target, args, TweenKinds.Scale);
        if (args == null)
            return;
        ExpandTransform(args, TweenKeys.Scale);
        SetKind(args, TweenKinds.Scale, TweenMethods.To);
        LaunchAdmitted(target, args);
    }

    public static void StartScaleFromTween(GameObject target, Vector3 scale, float duration)
    {
        StartScaleFromTween(target, MakeArgumentTable("scale", scale, "duration", duration));
    }

    public static void StartScaleFromTween(GameObject target, Hashtable args)
    {
        args = AdmitLaunch(target, args, TweenKinds.Scale);
        if (args == null)
            return;
        Transform transform = target.transform;
        Vector3 current = transform.localScale;
        Vector3 from = current;
        if (args.Contains(TweenKeys.Scale))
        {
            object given = args[TweenKeys.Scale];
            if (given is Transform)
                from = ((Transform)given).localScale;
            else if (given is Vector3)
                from = (Vector3)given;
        }
        else
            from = ReplaceAxes(args, from);
        if (!FromIsPosable(from, "scale from", target))
            return;
        transform.localScale = from;
        args[TweenKeys.Scale] = current;
        SetKind(args, TweenKinds.Scale, TweenMethods.To);
        LaunchAdmitted(target, args);
    }

    public static void StartScaleAddTween(GameObject target, Vector3 amount, float duration)
    {
        StartScaleAddTween(target, MakeArgumentTable("amount", amount, "duration", duration));
    }

    public static void StartScaleAddTween(GameObject target, Hashtable args)
    {
        args = AdmitLaunch(target, args, TweenKinds.Scale);
        if (args == null)
            return;
        SetKind(args, TweenKinds.Scale, TweenMethods.Add);
        LaunchAdmitted(target, args);
    }

    public static void StartScaleByTween(GameObject target, Vector3 amount, float duration)
    {
        StartScaleByTween(target, MakeArgumentTable("amount", amount, "duration", duration));
    }

    public static void StartScaleByTween(GameObject target, Hashtable args)
    {
        args = AdmitLaunch(target, args, TweenKinds.Scale);
        if (args == null)
            return;
        SetKind(args, TweenKinds.Scale, TweenMethods.By);
        LaunchAdmitted(target, args);
    }

    // ---- rotate ----

    public static void StartRotateTween(GameObject target, Vector3 rotation, float duration)
    {
        StartRotateTween(target, MakeArgumentTable("rotation", rotation, "duration", duration));
    }

    public static void StartRotateTween(GameObject target, Hashtable args)
    {
        args = AdmitLaunch(target, args, TweenKinds.Rotate);
        if (args == null)
            return;
        ExpandTransform(args, TweenKeys.Rotation);
        SetKind(args, TweenKinds.Rotate, TweenMethods.To);
        LaunchAdmitted(target, args);
    }

    public static void StartRotateFromTween(GameObject target, Vector3 rotation, float duration)
    {
        StartRotateFromTween(target, MakeArgumentTable("rotation", rotation, "duration", duration));
    }

    public static void StartRotateFromTween(GameObject target, Hashtable args)
    {
        args = AdmitLaunch(target, args, TweenKinds.Rotate);
        if (args == null)
            return;
        bool local = args.Contains(TweenKeys.IsLocal) ? (bool)args[TweenKeys.IsLocal] : TweenDefaults.isLocal;
        Transform transform = target.transform;
        Vector3 current = local ? transform.localEulerAngles : transform.eulerAngles;
        Vector3 from = current;
        if (args.Contains(TweenKeys.Rotation))
        {
            object given = args[TweenKeys.Rotation];
            if (given is Transform)
                from = ((Transform)given).eulerAngles;
            else if (given is Vector3)
                from = (Vector3)given;
        }
        else
            from = ReplaceAxes(args, from);
        if (!FromIsPosable(from, "rotate from", target))
            return;
        if (local)
            transform.localEulerAngles = from;
        else
            transform.eulerAngles = from;
        args[TweenKeys.Rotation] = current;
        SetKind(args, TweenKinds.Rotate, TweenMethods.To);
        LaunchAdmitted(target, args);
    }

    public static void StartRotateAddTween(GameObject target, Vector3 amount, float duration)
    {
        StartRotateAddTween(target, MakeArgumentTable("amount", amount, "duration", duration));
    }

    public static void StartRotateAddTween(GameObject target, Hashtable args)
    {
        args = AdmitLaunch(target, args, TweenKinds.Rotate);
        if (args == null)
            return;
        SetKind(args, TweenKinds.Rotate, TweenMethods.Add);
        LaunchAdmitted(target, args);
    }

    public static void StartRotateByTween(GameObject target, Vector3 amount, float duration)
    {
        StartRotateByTween(target, MakeArgumentTable("amount", amount, "duration", duration));
    }

    public static void StartRotateByTween(GameObject target, Hashtable args)
    {
        args = AdmitLaunch(target, args, TweenKinds.Rotate);
        if (args == null)
            return;
        SetKind(args, TweenKinds.Rotate, TweenMethods.By);
        LaunchAdmitted(target, args);
    }

    // ---- shake and punch ----

    public static void StartPositionShake(GameObject target, Vector3 amount, float duration)
    {
        StartPositionShake(target, MakeArgumentTable("amount", amount, "duration", duration));
    }

    public static void StartPositionShake(GameObject target, Hashtable args)
    {
        args = AdmitLaunch(target, args, TweenKinds.Shake);
        if (args == null)
            return;
        SetKind(args, TweenKinds.Shake, TweenMethods.Position);
        LaunchAdmitted(target, args);
    }

    public static void StartScaleShake(GameObject target, Vector3 amount, float duration)
    {
        StartScaleShake(target, MakeArgumentTable("amount", amount, "duration", duration));
    }

    public static void StartScaleShake(GameObject target, Hashtable args)
    {
        args = AdmitLaunch(target, args, TweenKinds.Shake);
        if (args == null)
            return;
        SetKind(args, TweenKinds.Shake, TweenMethods.Scale);
        LaunchAdmitted(target, args);
    }

    public static void StartRotationShake(GameObject target, Vector3 amount, float duration)
    {
        StartRotationShake(target, MakeArgumentTable("amount", amount, "duration", duration));
    }

    public static void StartRotationShake(GameObject target, Hashtable args)
    {
        args = AdmitLaunch(target, args, TweenKinds.Shake);
        if (args == null)
            return;
        SetKind(args, TweenKinds.Shake, TweenMethods.Rotation);
        LaunchAdmitted(target, args);
    }

    public static void StartPositionPunch(GameObject target, Vector3 amount, float duration)
    {
        StartPositionPunch(target, MakeArgumentTable("amount", amount, "duration", duration));
    }

    public static void StartPositionPunch(GameObject target, Hashtable args)
    {
        args = AdmitLaunch(target, args, TweenKinds.Punch);
        if (args == null)
            return;
        args[TweenKeys.EaseType] = BoxedEase(EaseCurve.Punch);
        SetKind(args, TweenKinds.Punch, TweenMethods.Position);
        LaunchAdmitted(target, args);
    }

    public static void StartRotationPunch(GameObject target, Vector3 amount, float duration)
    {
        StartRotationPunch(target, MakeArgumentTable("amount", amount, "duration", duration));
    }

    public static void StartRotationPunch(GameObject target, Hashtable args)
    {
        args = AdmitLaunch(target, args, TweenKinds.Punch);
        if (args == null)
            return;
        args[TweenKeys.EaseType] = BoxedEase(EaseCurve.Punch);
        SetKind(args, TweenKinds.Punch, TweenMethods.Rotation);
        LaunchAdmitted(target, args);
    }

    public static void StartScalePunch(GameObject target, Vector3 amount, float duration)
    {
        StartScalePunch(target, MakeArgumentTable("amount", amount, "duration", duration));
    }

    public static void StartScalePunch(GameObject target, Hashtable args)
    {
        args = AdmitLaunch(target, args, TweenKinds.Punch);
        if (args == null)
            return;
        args[TweenKeys.EaseType] = BoxedEase(EaseCurve.Punch);
        SetKind(args, TweenKinds.Punch, TweenMethods.Scale);
        LaunchAdmitted(target, args);
    }

    // ---- colour sources ----

    enum ColorSource
    {
        None,
        GuiTexture,
        GuiText,
        Renderer,
        Light,
    }

    // The object's current colour from the first of: GUI texture, GUI text
    // material, renderer material, light; (0, 0, 0, 0) with none.
    static ColorSource ReadColorSource(GameObject target, out Color color)
    {
        GUITexture texture = (GUITexture)target.GetComponent(typeof(GUITexture));
        if (texture != null)
        {
            color = texture.color;
            return ColorSource.GuiTexture;
        }
        GUIText text = (GUIText)target.GetComponent(typeof(GUIText));
        if (text != null)
        {
            color = text.material.color;
            return ColorSource.GuiText;
        }
        Renderer renderer = target.renderer;
        if (renderer != null)
        {
            color = renderer.material.color;
            return ColorSource.Renderer;
        }
        Light light = target.light;
        if (light != null)
        {
            color = light.color;
            return ColorSource.Light;
        }
        color = new Color(0f, 0f, 0f, 0f);
        return ColorSource.None;
    }

    static void WriteColorSource(GameObject target, ColorSource source, Color color)
    {
        switch (source)
        {
            case ColorSource.GuiTexture:
                ((GUITexture)target.GetComponent(typeof(GUITexture))).color = color;
                break;
            case ColorSource.GuiText:
                ((GUIText)target.GetComponent(typeof(GUIText))).material.color = color;
                break;
            case ColorSource.Renderer:
                target.renderer.material.color = color;
                break;
            case ColorSource.Light:
                target.light.color = color;
                break;
        }
    }
}
