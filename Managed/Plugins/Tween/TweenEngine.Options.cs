using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using VexelEngine;

// The one place a table's options are judged, before anything of it is
// read: every known key against the type it is declared to hold, numbers,
// vectors and colours as finite, objects as not destroyed, paths as long
// enough to make a curve. A table that fails is one error naming the key
// and its value, and the tween is not started (the follow steps take no
// step): nothing downstream casts an option it has not seen checked.
public partial class TweenEngine
{
    enum OptionType
    {
        // A float; NaN, the infinities and overlong values are bounded
        // later with a warning (duration, delay, speed).
        Seconds,
        // A finite float.
        Number,
        Flag,
        Text,
        // The enumeration itself, its name or its number.
        EnumName,
        Vector,
        // A finite Vector3 or a transform that still exists.
        VectorOrTransform,
        Color,
        Points,
        Source,
        Clip,
        GameObject,
        // A Vector3 for the transform kinds, a float for the colour kind.
        Amount,
        // The value tween's ends: one of the types it runs, finite.
        Value,
    }

    static Dictionary<string, OptionType> s_OptionTypes;

    static Dictionary<string, OptionType> OptionTypes()
    {
        if (s_OptionTypes != null)
            return s_OptionTypes;
        Dictionary<string, OptionType> t = new Dictionary<string, OptionType>();
        t[TweenKeys.Target] = OptionType.GameObject;
        t[TweenKeys.Id] = OptionType.Text;
        t[TweenKeys.Kind] = OptionType.Text;
        t[TweenKeys.Method] = OptionType.Text;
        t[TweenKeys.Duration] = OptionType.Seconds;
        t[TweenKeys.Delay] = OptionType.Seconds;
        t[TweenKeys.Speed] = OptionType.Seconds;
        t[TweenKeys.ColorProperty] = OptionType.EnumName;
        t[TweenKeys.LoopKind] = OptionType.EnumName;
        t[TweenKeys.EaseType] = OptionType.EnumName;
        t[TweenKeys.Space] = OptionType.EnumName;
        foreach (string flag in new string[] { TweenKeys.IsLocal, TweenKeys.UseRealTime, TweenKeys.ChildCopy, TweenKeys.IncludeChildren,
                                               TweenKeys.MoveToPathStart, TweenKeys.FaceTravelDirection })
            t[flag] = OptionType.Flag;
        foreach (string callback in new string[] { TweenKeys.OnStart, TweenKeys.OnUpdate, TweenKeys.OnComplete })
        {
            t[callback] = OptionType.Text;
            t[callback + TweenKeys.TargetSuffix] = OptionType.GameObject;
        }
        t[TweenKeys.Axis] = OptionType.Text;
        foreach (string number in new string[] { TweenKeys.LookTime, TweenKeys.LookAhead, TweenKeys.Alpha, TweenKeys.R, TweenKeys.G,
                                                 TweenKeys.B, TweenKeys.A, TweenKeys.Volume, TweenKeys.Pitch, TweenKeys.X, TweenKeys.Y,
                                                 TweenKeys.Z })
            t[number] = OptionType.Number;
        t[TweenKeys.LookTarget] = OptionType.VectorOrTransform;
        t[TweenKeys.LookUp] = OptionType.Vector;
        t[TweenKeys.Position] = OptionType.VectorOrTransform;
        t[TweenKeys.Rotation] = OptionType.VectorOrTransform;
        t[TweenKeys.Scale] = OptionType.VectorOrTransform;
        t[TweenKeys.Color] = OptionType.Color;
        t[TweenKeys.Path] = OptionType.Points;
        t[TweenKeys.AudioSource] = OptionType.Source;
        t[TweenKeys.AudioClip] = OptionType.Clip;
        t[TweenKeys.Amount] = OptionType.Amount;
        t[TweenKeys.From] = OptionType.Value;
        t[TweenKeys.To] = OptionType.Value;
        s_OptionTypes = t;
        return t;
    }

    static bool FiniteVector(Vector3 v)
    {
        return KitValues.Finite(v);
    }

    static bool FiniteColor(Color c)
    {
        return KitValues.Finite(c);
    }

    // Why the value does not fit the option's declared type; null when it
    // does. kind: the kind the entry point launches (the amount's type
    // depends on it).
    static string Misfit(OptionType type, object value, string kind)
    {
        switch (type)
        {
            case OptionType.Seconds:
                return value is float ? null : "must be a number";
            case OptionType.Number:
                if (!(value is float))
                    return "must be a number";
                return IsFinite((float)value) ? null : "must be a finite number";
            case OptionType.Flag:
                return value is bool ? null : "must be true or false";
            case OptionType.Text:
                return value is string ? null : "must be a text";
            case OptionType.EnumName:
                return value is string || value is float || (value != null && value.GetType().IsEnum) ? null : "must be a name from its list";
            case OptionType.Vector:
                if (!(value is Vector3))
                    return "must be a Vector3";
                return FiniteVector((Vector3)value) ? null : "must be a finite Vector3";
            case OptionType.VectorOrTransform:
                if (value is Vector3)
                    return FiniteVector((Vector3)value) ? null : "must be a finite Vector3";
                if (value is Transform)
                    return (Transform)value ? null : "names a transform that was destroyed";
                return "must be a Vector3 or a Transform";
            case OptionType.Color:
                if (!(value is Color))
                    return "must be a Color";
                return FiniteColor((Color)value) ? null : "must be a finite Color";
            case OptionType.Points:
                return PathMisfit(value, kind);
            case OptionType.Source:
                return value is AudioSource && (AudioSource)value ? null : "must be an AudioSource that exists";
            case OptionType.Clip:
                return value is AudioClip && (AudioClip)value ? null : "must be an AudioClip that exists";
            case OptionType.GameObject:
                return value is GameObject ? null : "must be a GameObject";
            case OptionType.Amount:
                if (kind == TweenKinds.Color || kind == TweenKinds.Audio)
                    return Misfit(OptionType.Number, value, kind);
                return Misfit(OptionType.Vector, value, kind);
            case OptionType.Value:
                if (value is float)
                    return IsFinite((float)value) ? null : "must be finite";
                if (value is Vector2)
                    return KitValues.Finite((Vector2)value) ? null : "must be finite";
                if (value is Vector3)
                    return FiniteVector((Vector3)value) ? null : "must be finite";
                if (value is Color)
                    return FiniteColor((Color)value) ? null : "must be finite";
                if (value is Rect)
                {
                    return KitValues.Finite((Rect)value) ? null : "must be finite";
                }
                return "must be a float, Vector2, Vector3, Color or Rect";
        }
        return null;
    }

    // A path is an array of finite points or of transforms that exist, two
    // at least (a move from a path adds the object's own position, so one
    // is enough there: the entry point says so by its kind "movefrom").
    static string PathMisfit(object value, string kind)
    {
        int least = kind == KindMoveFrom ? 1 : 2;
        Vector3[] points = value as Vector3[];
        if (points != null)
        {
            if (points.Length < least)
                return "needs " + least + " points at least, it has " + points.Length;
            foreach (Vector3 p in points)
                if (!FiniteVector(p))
                    return "holds a point that is not finite: " + p;
            return null;
        }
        Transform[] transforms = value as Transform[];
        if (transforms != null && (value.GetType() == typeof(Transform[])))
        {
            if (transforms.Length < least)
                return "needs " + least + " points at least, it has " + transforms.Length;
            foreach (Transform t in transforms)
                if (!t)
                    return "holds a transform that is missing or was destroyed";
            return null;
        }
        return "must be an array of Vector3 or of Transform";
    }

    // The pseudo-kind a move-from entry checks its table as.
    const string KindMoveFrom = "movefrom";

    // Null when every option fits; else the error, naming the first that
    // does not.
    static string CheckOptions(Hashtable args, string kind)
    {
        Dictionary<string, OptionType> types = OptionTypes();
        // Read through the enumerator's key and value: a walk by entries
        // boxes each one, on every launch.
        IDictionaryEnumerator entry = args.GetEnumerator();
        while (entry.MoveNext())
        {
            OptionType type;
            if (!types.TryGetValue((string)entry.Key, out type))
                continue;
            string misfit = Misfit(type, entry.Value, kind);
            if (misfit != null)
                return "\"" + entry.Key + "\" = " + Quoted(entry.Value) + " " + misfit;
        }
        if (kind == TweenKinds.Value && args.Contains(TweenKeys.From) && args.Contains(TweenKeys.To) &&
            args[TweenKeys.From].GetType() != args[TweenKeys.To].GetType())
            return "\"to\" = " + Quoted(args[TweenKeys.To]) + " must be of the type of \"from\" (" + args[TweenKeys.From].GetType().Name + ")";
        if (kind == TweenKinds.ClipShot && !args.Contains(TweenKeys.AudioClip))
            return "\"audioclip\" is missing: a clip shot plays one";
        return null;
    }

    // Where every entry point and follow step takes its target and table: a
    // destroyed (or missing) object, a missing table or an option that does
    // not fit is one clear error and nothing runs, rather than an exception
    // thrown into the caller or logged every frame. Returns the normalised
    // table, or null when the launch is refused.
    static Hashtable AdmitLaunch(GameObject target, Hashtable args, string kind)
    {
        if (!target)
        {
            Debug.LogError(TweenTexts.ErrorDestroyedTarget);
            return null;
        }
        if (args == null)
        {
            Debug.LogError(TweenTexts.ErrorNoArgumentTable + target.name);
            return null;
        }
        // Two keys of one name in different letter case would each be the
        // option: the table is refused, not thrown back at the caller.
        string clash;
        Hashtable table = NormalizeArgumentTypes(args, out clash);
        if (table == null)
        {
            Debug.LogError(TweenTexts.ErrorBadOption + clash + " (" + kind + " on \"" + target.name + "\").");
            return null;
        }
        string misfit = CheckOptions(table, kind);
        if (misfit != null)
        {
            Debug.LogError(TweenTexts.ErrorBadOption + misfit + " (" + kind + " on \"" + target.name + "\").");
            return null;
        }
        return table;
    }
}
