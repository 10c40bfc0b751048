using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using System.Reflection;
using VexelEngine;

// The kit's whole scripting surface, found by reflection. The level hands
// the check the names of the kit's public types (the build writes them from
// the kit's own sources, and makes every kit component class a script of
// the level); every public method, constructor, property and field of each
// is called or set with each hostile value of its parameter's type in turn,
// the others plain: instance methods and setters on a kit object of the
// class that has started, instance fields before the object wakes (as a
// level's data sets them), static members as they are. Frames run after
// each batch; a case fails on a non-finite vertex, texture coordinate,
// pose, colour or volume on its object, an exception that escapes or is
// logged, an error logged at every frame, or a call or frame over a second.
// Then the frame-rate and screen-place setters' own rules are checked.
public class KitSweepCheck : SurfaceSweep
{
    // The kit's public types by full name (nested ones with '+').
    public string[] surface;
    public Material atlas;
    public TextAsset font;
    public Material fontMaterial;

    Assembly m_Kit;
    readonly List<Type> m_Types = new List<Type>();
    readonly Dictionary<Type, Type> m_Hosts = new Dictionary<Type, Type>();
    readonly Dictionary<Type, Component> m_Singletons = new Dictionary<Type, Component>();
    GameObject m_Destroyed;
    // Static fields set by the batch's cases, put back after its frames.
    readonly List<KeyValuePair<FieldInfo, object>> m_StaticsToRestore = new List<KeyValuePair<FieldInfo, object>>();
    int m_Members;

    protected override Assembly SurfaceAssembly
    {
        get { return typeof(SpriteRoot).Assembly; }
    }

    protected override bool SettleBeforeCalls
    {
        get { return true; }
    }

    protected override void PrepareTarget(GameObject go)
    {
        go.AddComponent(typeof(AudioSource));
    }

    // The kit's managed sprites draw through their manager's skinned mesh.
    protected override string Unsound(GameObject go)
    {
        string unsound = base.Unsound(go);
        if (unsound != null || !go)
            return unsound;
        foreach (Component c in go.GetComponentsInChildren(typeof(SkinnedMeshRenderer), true))
        {
            SkinnedMeshRenderer skinned = (SkinnedMeshRenderer)c;
            if (skinned.sharedMesh != null)
            {
                string mesh = UnsoundMesh(skinned.sharedMesh);
                if (mesh != null)
                    return "the skinned mesh of \"" + c.name + "\": " + mesh;
            }
        }
        return null;
    }

    protected override void AfterBatch()
    {
        foreach (KeyValuePair<FieldInfo, object> kept in m_StaticsToRestore)
            kept.Key.SetValue(null, kept.Value);
        m_StaticsToRestore.Clear();
        foreach (Action restore in m_Restores)
            restore();
        m_Restores.Clear();
    }

    // ---- the surface ----

    static bool IsDelegate(Type t)
    {
        return typeof(Delegate).IsAssignableFrom(t);
    }

    static bool IsComponent(Type t)
    {
        return typeof(Component).IsAssignableFrom(t);
    }

    // A concrete kit class to stand for t: t itself when it can be made,
    // else the first kit class that derives from it (or implements it).
    Type HostOf(Type t)
    {
        Type host;
        if (m_Hosts.TryGetValue(t, out host))
            return host;
        host = null;
        if (Makeable(t))
            host = t;
        else
        {
            foreach (Type k in m_Types)
            {
                if (k != t && t.IsAssignableFrom(k) && Makeable(k))
                {
                    host = k;
                    break;
                }
            }
        }
        m_Hosts[t] = host;
        return host;
    }

    bool Makeable(Type t)
    {
        if (t.IsAbstract || t.IsInterface || t.IsGenericTypeDefinition || IsDelegate(t))
            return false;
        if (IsComponent(t))
            return t.Assembly == m_Kit && typeof(MonoBehaviour).IsAssignableFrom(t);
        return t.IsValueType || t.GetConstructors().Length > 0;
    }

    // A kit class with a static Instance of its own type is the level's one
    // of it.
    static bool IsSingleton(Type t)
    {
        PropertyInfo p = t.GetProperty("Instance", BindingFlags.Public | BindingFlags.Static);
        return p != null && p.PropertyType == t && IsComponent(t);
    }

    Component Singleton(Type t)
    {
        Component c;
        if (m_Singletons.TryGetValue(t, out c) && c)
            return c;
        c = (Component)t.GetProperty("Instance", BindingFlags.Public | BindingFlags.Static).GetValue(null, null);
        if (!c)
            c = MakeHost(t, null, null, null);
        m_Singletons[t] = c;
        return c;
    }

    // A kit object of class t, set up as a level would have it (a renderer
    // with the atlas or the font, a size), waking after before (if any) has
    // set it; under parent when given.
    Component MakeHost(Type t, Transform parent, Action<Component> before, string name)
    {
        GameObject go = new GameObject(name ?? "sweep " + t.Name);
        go.active = false;
        if (parent != null)
            go.transform.parent = parent;
        go.transform.localPosition = new Vector3(0.1f, 0.2f, 1f);
        if (typeof(SpriteManager).IsAssignableFrom(t))
        {
            go.AddComponent("SkinnedMeshRenderer");
            go.renderer.sharedMaterial = atlas;
        }
        else if (typeof(SpriteText).IsAssignableFrom(t) || typeof(SpriteRoot).IsAssignableFrom(t))
        {
            go.AddComponent(typeof(MeshFilter));
            go.AddComponent(KitTexts.MeshRendererType);
            go.renderer.sharedMaterial = typeof(SpriteText).IsAssignableFrom(t) ? fontMaterial : atlas;
        }
        Component c = go.AddComponent(t);
        if (c == null)
        {
            Check(false, "the sweep makes a " + t.Name);
            return null;
        }
        SpriteText text = c as SpriteText;
        if (text != null)
            text.font = font;
        SpriteRoot sprite = c as SpriteRoot;
        if (sprite != null && sprite.width == 0f)
            sprite.width = sprite.height = 0.5f;
        if (before != null)
            before(c);
        go.active = true;
        return c;
    }

    // A plain kit object: by its constructor without parameters, else by
    // its first with plain arguments.
    object MakePlainInstance(Type t)
    {
        Type host = HostOf(t);
        if (host == null || IsComponent(host))
            return null;
        if (host.IsValueType || host.GetConstructor(Type.EmptyTypes) != null)
            return Activator.CreateInstance(host);
        ConstructorInfo ctor = host.GetConstructors()[0];
        ParameterInfo[] ps = ctor.GetParameters();
        object[] args = new object[ps.Length];
        for (int i = 0; i < ps.Length; i++)
            args[i] = Plain(ps[i].ParameterType, null, 1);
        return ctor.Invoke(args);
    }

    // A destroyed kit object of a class that stands for t.
    object Destroyed(Type t)
    {
        if (t == typeof(GameObject) || t == typeof(object))
            return m_Destroyed;
        Type host = IsComponent(t) ? HostOf(t) : null;
        if (host == null || IsSingleton(host))
        {
            if (t.IsAssignableFrom(typeof(Transform)))
            {
                GameObject go = new GameObject("destroyed");
                Transform tr = go.transform;
                DestroyImmediate(go);
                return tr;
            }
            return null;
        }
        Component c = MakeHost(host, null, null, "destroyed " + host.Name);
        if (c == null)
            return null;
        DestroyImmediate(c.gameObject);
        return c;
    }

    // Every float of a plain kit object or struct set to v (ints to i), one
    // level deep: what a script or a damaged level could hand over.
    static object Poisoned(Type t, object instance, float v, int i)
    {
        if (instance == null)
            return null;
        foreach (FieldInfo f in t.GetFields(BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.Instance))
        {
            if (f.IsInitOnly)
                continue;
            Type ft = f.FieldType;
            if (ft == typeof(float))
                f.SetValue(instance, v);
            else if (ft == typeof(int) && i != 0)
                f.SetValue(instance, i);
            else if (ft == typeof(Vector2))
                f.SetValue(instance, new Vector2(v, v));
            else if (ft == typeof(Vector3))
                f.SetValue(instance, new Vector3(v, v, v));
            else if (ft == typeof(Color))
                f.SetValue(instance, new Color(v, v, v, v));
            else if (ft == typeof(Rect))
                f.SetValue(instance, new Rect(v, v, v, v));
        }
        return instance;
    }

    List<object> Hostile(Type t)
    {
        if (t.IsByRef)
            t = t.GetElementType();
        List<object> values = new List<object>();
        if (t == typeof(char))
        {
            values.Add('\0');
            values.Add('\uD800');
            values.Add('\uFFFF');
            return values;
        }
        if (t == typeof(byte) || t == typeof(uint) || t == typeof(ushort) || t == typeof(ulong) || t == typeof(sbyte))
        {
            values.Add(Convert.ChangeType(0, t, CultureInfo.InvariantCulture));
            values.Add(t.GetField("MaxValue").GetValue(null));
            return values;
        }
        if (t == typeof(object))
        {
            values.Add(null);
            values.Add("5");
            values.Add(float.NaN);
            values.Add(new object());
            values.Add(m_Destroyed);
            values.Add(new Vector3(float.NaN, 0f, 0f));
            values.Add(int.MaxValue);
            return values;
        }
        if (t == typeof(GameObject))
        {
            values.Add(null);
            values.Add(m_Destroyed);
            return values;
        }
        if (t == typeof(Matrix4x4))
        {
            Matrix4x4 m = Matrix4x4.identity;
            m.m00 = float.NaN;
            values.Add(m);
            m.m00 = 3e38f;
            values.Add(m);
            return values;
        }
        if (t.IsArray && t.GetArrayRank() > 1)
        {
            values.Add(null);
            values.Add(Array.CreateInstance(t.GetElementType(), new int[t.GetArrayRank()]));
            return values;
        }
        List<object> known = HostileValues(t);
        bool plainStruct = t.IsValueType && !t.IsPrimitive && !t.IsEnum && known.Count == 0;
        if (plainStruct)
        {
            values.Add(Activator.CreateInstance(t));
            values.Add(Poisoned(t, Activator.CreateInstance(t), float.NaN, 0));
            values.Add(Poisoned(t, Activator.CreateInstance(t), 3e38f, int.MinValue));
            return values;
        }
        if (t.IsArray && t.GetArrayRank() == 1)
        {
            values.AddRange(known);
            Type e = t.GetElementType();
            if (e != typeof(Vector3) && e != typeof(Transform))
            {
                Array one = Array.CreateInstance(e, 1);
                List<object> element = e.IsArray ? new List<object>() : Hostile(e);
                // A null element, or a poisoned one of a struct or kit class.
                object bad = null;
                foreach (object v in element)
                    if (v != null)
                        bad = v;
                if (bad != null || !e.IsValueType)
                {
                    one.SetValue(bad, 0);
                    values.Add(one);
                }
            }
            return values;
        }
        if (t.IsValueType || t == typeof(string) || IsDelegate(t))
            return known;
        // A reference: null (from the base table), a destroyed object, and
        // for a plain kit class one whose numbers are not finite.
        values.AddRange(known);
        if (IsComponent(t) || t.IsInterface || typeof(VexelEngine.Object).IsAssignableFrom(t))
        {
            object gone = Destroyed(t);
            if (gone != null)
                values.Add(gone);
        }
        else if (t.Assembly == m_Kit)
        {
            object poisoned = Poisoned(HostOf(t) ?? t, MakePlainInstance(t), float.NaN, -1);
            if (poisoned != null)
                values.Add(poisoned);
        }
        return values;
    }

    object Plain(Type t, GameObject target, int depth)
    {
        if (t.IsByRef)
            t = t.GetElementType();
        if (t == typeof(float))
            return 0.5f;
        if (t == typeof(double))
            return 0.5;
        if (t == typeof(bool))
            return false;
        if (t == typeof(char))
            return 'a';
        if (t == typeof(string))
            return "Sweep text";
        if (t.IsPrimitive)
            return Convert.ChangeType(1, t, CultureInfo.InvariantCulture);
        if (t.IsEnum)
        {
            Array defined = Enum.GetValues(t);
            return defined.Length > 0 ? defined.GetValue(0) : Activator.CreateInstance(t);
        }
        if (t == typeof(Vector2))
            return new Vector2(0.5f, 0.5f);
        if (t == typeof(Vector3))
            return new Vector3(0.5f, 0.5f, 0f);
        if (t == typeof(Color))
            return new Color(1f, 0.5f, 0.25f, 1f);
        if (t == typeof(Rect))
            return new Rect(0f, 0f, 0.25f, 0.25f);
        if (t == typeof(Quaternion))
            return Quaternion.identity;
        if (t == typeof(Matrix4x4))
            return Matrix4x4.identity;
        if (t.IsValueType)
            return Activator.CreateInstance(t);
        if (t == typeof(object))
            return "Sweep text";
        if (t.IsArray)
            return Array.CreateInstance(t.GetElementType(), new int[t.GetArrayRank()]);
        if (IsDelegate(t))
            return null;
        if (t == typeof(GameObject))
            return target;
        if (t == typeof(Transform) || t == typeof(Component))
            return target != null ? target.transform : null;
        if (t == typeof(Camera))
            return Camera.main;
        if (t == typeof(Material))
            return atlas;
        if (t == typeof(Texture) || t == typeof(Texture2D))
            return atlas != null ? atlas.mainTexture : null;
        if (t == typeof(TextAsset))
            return font;
        if (t == typeof(Mesh))
            return new Mesh();
        if (t == typeof(AudioSource))
        {
            if (target == null)
                return null;
            Component source = target.GetComponent(typeof(AudioSource));
            return source != null ? source : target.AddComponent(typeof(AudioSource));
        }
        if (t == typeof(MonoBehaviour) || t == typeof(Behaviour))
            t = typeof(PixelRectSprite);
        // A kit object (or one of a class implementing the interface), made
        // under the case's object so that the case judges it too.
        if ((IsComponent(t) || t.IsInterface) && depth == 0)
        {
            Type host = HostOf(t);
            if (host == null || !IsComponent(host))
                return null;
            if (IsSingleton(host))
                return Singleton(host);
            return MakeHost(host, target != null ? target.transform : null, null, "plain " + host.Name);
        }
        if (t.Assembly == m_Kit && depth == 0)
            return MakePlainInstance(t);
        if (t == typeof(TextAsset))
            return font;
        return null;
    }

    object[] Arguments(ParameterInfo[] ps, GameObject target)
    {
        object[] args = new object[ps.Length];
        for (int j = 0; j < ps.Length; j++)
            args[j] = Plain(ps[j].ParameterType, target, 0);
        return args;
    }

    // The object an instance member is called on, made for the case.
    object Receiver(Type host, GameObject target)
    {
        if (IsComponent(host))
            return target != null ? target.GetComponent(host) : null;
        return host.IsValueType ? Activator.CreateInstance(host) : MakePlainInstance(host);
    }

    Func<GameObject> Maker(Type host, Action<Component> before)
    {
        if (host == null || !IsComponent(host))
            return delegate { return MakeTarget("plain case"); };
        if (IsSingleton(host))
            return delegate { return Singleton(host).gameObject; };
        return delegate
        {
            Component c = MakeHost(host, null, before, null);
            if (c != null && c.GetComponent(typeof(AudioSource)) == null)
                c.gameObject.AddComponent(typeof(AudioSource));
            return c != null ? c.gameObject : null;
        };
    }

    SweepCase NewCase(string label, Type host, Action<Component> before)
    {
        SweepCase c = new SweepCase();
        c.label = label;
        c.tweensEnd = false;
        c.make = Maker(host, before);
        c.keepTarget = host != null && IsSingleton(host);
        c.global = c.keepTarget;
        return c;
    }

    void AddMethodCases(List<SweepCase> cases, Type owner, MethodBase m)
    {
        ParameterInfo[] ps = m.GetParameters();
        foreach (ParameterInfo p in ps)
            if (p.ParameterType.IsPointer || p.ParameterType.ContainsGenericParameters)
                return;
        Type host = m.IsStatic ? null : (m.IsConstructor ? null : HostOf(owner));
        if (!m.IsStatic && !m.IsConstructor && host == null)
            return;
        m_Members++;
        string signature = Signature(m);
        if (ps.Length == 0)
        {
            SweepCase c = NewCase(signature, host, null);
            c.call = delegate(GameObject target) { Keep(c, Invoke(m, host, target, new object[0])); };
            cases.Add(c);
            return;
        }
        int added = cases.Count;
        for (int i = 0; i < ps.Length; i++)
        {
            if (ps[i].IsOut)
                continue;
            foreach (object hostile in Hostile(ps[i].ParameterType))
            {
                int index = i;
                object value = hostile;
                SweepCase c = NewCase(signature + " " + ps[i].Name + " = " + Describe(value), host, null);
                c.call = delegate(GameObject target)
                {
                    object[] args = Arguments(ps, target);
                    args[index] = value;
                    Keep(c, Invoke(m, host, target, args));
                };
                cases.Add(c);
            }
        }
        // Only out parameters: one plain call.
        if (cases.Count == added)
        {
            SweepCase c = NewCase(signature, host, null);
            c.call = delegate(GameObject target) { Keep(c, Invoke(m, host, target, Arguments(ps, target))); };
            cases.Add(c);
        }
    }

    object Invoke(MethodBase m, Type host, GameObject target, object[] args)
    {
        if (m.IsConstructor)
            return ((ConstructorInfo)m).Invoke(args);
        object receiver = m.IsStatic ? null : Receiver(host, target);
        if (!m.IsStatic && receiver == null)
            return null;
        return m.Invoke(receiver, args);
    }

    // An object the call made (a kit object's Create) is judged with the
    // case's own, unless it is that one or lies under it.
    static void Keep(SweepCase c, object result)
    {
        Component component = result as Component;
        GameObject go = component ? component.gameObject : result as GameObject;
        if (!go || go == c.target)
            return;
        for (Transform t = go.transform; t != null; t = t.parent)
            if (c.target && t == c.target.transform)
                return;
        if (!IsKept(go))
            c.made.Add(go);
    }

    // The level's own objects (its camera, the check, a kit singleton) are
    // not the call's to judge or destroy.
    static bool IsKept(GameObject go)
    {
        return go.GetComponent(typeof(Camera)) != null || go.GetComponent(typeof(SceneCheck)) != null || IsSingletonObject(go);
    }

    static bool IsSingletonObject(GameObject go)
    {
        foreach (Component c in go.GetComponents(typeof(MonoBehaviour)))
            if (c != null && IsSingleton(c.GetType()))
                return true;
        return false;
    }

    void AddFieldCases(List<SweepCase> cases, Type owner, FieldInfo f)
    {
        // A field kept out of the stored form is the object's own working
        // state, not one of its options.
        if (f.IsLiteral || f.IsInitOnly || (!f.IsStatic && f.IsNotSerialized))
            return;
        Type host = f.IsStatic ? null : HostOf(owner);
        // An instance field of a plain class or struct does nothing until
        // the object is handed over: the parameters' poisoned values do it.
        if (!f.IsStatic && (host == null || !IsComponent(host)))
            return;
        m_Members++;
        foreach (object hostile in Hostile(f.FieldType))
        {
            object value = hostile;
            string label = owner.Name + "." + f.Name + " = " + Describe(value);
            if (f.IsStatic)
            {
                SweepCase c = NewCase(label + " (static)", null, null);
                c.global = true;
                c.call = delegate(GameObject target)
                {
                    m_StaticsToRestore.Add(new KeyValuePair<FieldInfo, object>(f, f.GetValue(null)));
                    f.SetValue(null, value);
                };
                cases.Add(c);
            }
            else if (IsSingleton(host))
            {
                SweepCase c = NewCase(label + " (on the level's one)", host, null);
                c.call = delegate(GameObject target)
                {
                    Component one = Singleton(host);
                    object was = f.GetValue(one);
                    f.SetValue(one, value);
                    m_Restores.Add(delegate { if (one) f.SetValue(one, was); });
                };
                cases.Add(c);
            }
            else
            {
                // Set before the object wakes, as a level's data sets it.
                SweepCase c = NewCase(label + " (before it wakes)", host, delegate(Component made) { f.SetValue(made, value); });
                c.call = delegate(GameObject target) { };
                cases.Add(c);
                // And on one that has started, as a script sets it; the
                // frames read it.
                SweepCase after = NewCase(label + " (after it started)", host, null);
                after.call = delegate(GameObject target)
                {
                    Component one = target != null ? target.GetComponent(host) : null;
                    if (one != null)
                        f.SetValue(one, value);
                };
                cases.Add(after);
            }
        }
    }

    readonly List<Action> m_Restores = new List<Action>();

    void AddPropertyCases(List<SweepCase> cases, Type owner, PropertyInfo p)
    {
        MethodInfo get = p.GetGetMethod();
        MethodInfo set = p.GetSetMethod();
        if (get != null)
            AddMethodCases(cases, owner, get);
        if (set != null)
            AddMethodCases(cases, owner, set);
    }

    List<SweepCase> Cases()
    {
        List<SweepCase> cases = new List<SweepCase>();
        const BindingFlags declared = BindingFlags.Public | BindingFlags.Static | BindingFlags.Instance | BindingFlags.DeclaredOnly;
        foreach (Type t in m_Types)
        {
            if (t.IsInterface || t.IsEnum || IsDelegate(t) || t.IsGenericTypeDefinition)
                continue;
            foreach (MethodInfo m in t.GetMethods(declared))
                if (!m.IsSpecialName && !m.IsGenericMethodDefinition)
                    AddMethodCases(cases, t, m);
            foreach (PropertyInfo p in t.GetProperties(declared))
                AddPropertyCases(cases, t, p);
            foreach (FieldInfo f in t.GetFields(declared))
                AddFieldCases(cases, t, f);
            if (!IsComponent(t) && !t.IsAbstract)
                foreach (ConstructorInfo ctor in t.GetConstructors())
                    if (ctor.GetParameters().Length > 0)
                        AddMethodCases(cases, t, ctor);
        }
        return cases;
    }

    protected override IEnumerator Run()
    {
        CaptureLogs();
        m_Kit = typeof(SpriteRoot).Assembly;
        m_Destroyed = new GameObject("destroyed");
        DestroyImmediate(m_Destroyed);
        if (!Check(surface != null && surface.Length > 0, "the level names the kit's types"))
            yield break;
        foreach (string name in surface)
        {
            Type t = m_Kit.GetType(name);
            if (Check(t != null, "the kit type " + name + " is in the kit's assembly"))
                m_Types.Add(t);
        }
        List<SweepCase> cases = Cases();
        Debug.Log("kit sweep: " + m_Types.Count + " types, " + m_Members + " members, " + cases.Count + " cases");
        // Only the cases whose label holds this text (to look at some again).
        string only = Environment.GetEnvironmentVariable("VEXEL_SWEEP_ONLY");
        if (!string.IsNullOrEmpty(only))
            cases = cases.FindAll(delegate(SweepCase c) { return c.label.Contains(only); });
        Check(m_Members > 500, "the sweep found the kit's members (" + m_Members + ")");
        yield return StartCoroutine(RunCases(cases, 1500, 6));
        // What the cases left (the level's one of each kind, put back as it
        // was) runs on without an exception.
        int before = exceptionsSeen;
        yield return Frames(5);
        CheckEqual((long)before, (long)exceptionsSeen, "no exception in the frames after the sweep");
        yield return StartCoroutine(Setters());
        ReportOverflow();
    }

    // A looping sequence's frame rate and a sprite's place on screen: each
    // hostile value is refused or bounded with one error, and nothing is
    // left at NaN.
    IEnumerator Setters()
    {
        GameObject go = new GameObject("animated");
        AnimatedPixelRectSprite sprite = (AnimatedPixelRectSprite)go.AddComponent(typeof(AnimatedPixelRectSprite));
        if (!Check(sprite != null, "an animated sprite is made"))
            yield break;
        float before = sprite.secondsPerFrame;
        sprite.SetFrameRate(20f);
        CheckEqual(0.05f, sprite.secondsPerFrame, "20 frames a second");
        foreach (float rate in HostileFloats)
        {
            float kept = sprite.secondsPerFrame;
            int errors = errorsSeen;
            sprite.SetFrameRate(rate);
            CheckEqual((long)errors + 1, (long)errorsSeen, "frame rate " + rate + ": one error");
            bool bounded = rate > KitValues.HighestFrameRate && !float.IsInfinity(rate);
            CheckEqual(bounded ? 1f / KitValues.HighestFrameRate : kept, sprite.secondsPerFrame, "frame rate " + rate);
        }
        Check(before == 0f || before > 0f, "a sprite never played has a frame time");

        GameObject camGo = new GameObject("camera");
        Camera cam = (Camera)camGo.AddComponent(typeof(Camera));
        sprite.viewCamera = cam;
        sprite.transform.position = new Vector3(1f, 2f, 3f);
        foreach (Vector3 p in new Vector3[] { new Vector3(float.NaN, 10f, 5f), new Vector3(3e38f, 10f, 5f), new Vector3(10f, float.NegativeInfinity, 5f) })
        {
            Vector3 was = sprite.transform.position;
            int errors = errorsSeen;
            sprite.SetScreenPosition(p);
            CheckEqual((long)errors + 1, (long)errorsSeen, "screen position " + p + ": one error");
            Check(Finite(sprite.transform.position), "screen position " + p + " leaves the sprite at a finite place");
            CheckEqual(was, sprite.transform.position, "screen position " + p + " leaves the sprite where it was");
        }
        yield return null;
        Destroy(go);
        Destroy(camGo);
        yield return StartCoroutine(SaidOnce());
    }

    // What was clamped or ignored without a word says so now: each of these
    // is one error, and what it reached stays sound.
    IEnumerator SaidOnce()
    {
        SpriteText text = (SpriteText)MakeHost(typeof(SpriteText), null, null, "said once text");
        PixelRectSprite sprite = (PixelRectSprite)MakeHost(typeof(PixelRectSprite), null, null, "said once sprite");
        TextInputField field = (TextInputField)MakeHost(typeof(TextInputField), null, null, "said once field");
        yield return null;
        object[][] cases = {
            new object[] { "a maximum width of NaN", (Action)delegate { text.maxWidth = float.NaN; text.Text = "wrapped words here"; } },
            new object[] { "a colour tag of NaN", (Action)delegate { text.Text = "RGBA(NaN,0,0,1)tagged"; } },
            new object[] { "a tab size past the widest", (Action)delegate { text.tabSize = int.MaxValue; text.text = "plain"; text.Init(); } },
            new object[] { "a text anchor that is none", (Action)delegate { text.SetAnchor((SpriteText.Anchor)99); } },
            new object[] { "a text alignment that is none", (Action)delegate { text.SetAlignment((SpriteText.Alignment)(-1)); } },
            new object[] { "a sprite anchor that is none", (Action)delegate { sprite.SetAnchor((SpriteRoot.ANCHOR)99); } },
            new object[] { "a sprite plane that is none", (Action)delegate { sprite.SetPlane((SpriteRoot.PLANE)7); } },
            new object[] { "a truncation fraction of NaN", (Action)delegate { sprite.TruncateFractionA(float.NaN); } },
            new object[] { "a truncation fraction of 2", (Action)delegate { sprite.TruncateFractionB(2f); } },
            new object[] { "a texel size of NaN", (Action)delegate { sprite.SetPixelSize(new Vector2(float.NaN, 4f)); } },
            new object[] { "a texel corner of infinity", (Action)delegate { sprite.SetPixelCorner(new Vector2(0f, float.PositiveInfinity)); } },
            new object[] { "a text inset of NaN", (Action)delegate { field.SetTextInset(new Vector2(float.NaN, 0f)); } },
            new object[] { "a sprite colour of NaN", (Action)delegate { sprite.SetColor(new Color(float.NaN, 0f, 0f, 1f)); } },
            new object[] { "a text colour of infinity", (Action)delegate { text.SetColor(new Color(0f, float.PositiveInfinity, 0f, 1f)); } },
        };
        foreach (object[] c in cases)
        {
            int errors = errorsSeen;
            ((Action)c[1])();
            CheckEqual((long)errors + 1, (long)errorsSeen, (string)c[0] + ": one error");
        }
        yield return null;
        foreach (Component c in new Component[] { text, sprite, field })
            Check(Unsound(c.gameObject) == null, c.name + " stays sound: " + Unsound(c.gameObject));
        Destroy(text.gameObject);
        Destroy(sprite.gameObject);
        Destroy(field.gameObject);
    }
}
