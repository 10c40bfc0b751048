using System;
using System.Collections;
using System.Collections.Generic;
using VexelEngine;

// Transitions started on sprites and plain objects, transition lists, and
// the element panel drawn through a stand-in field drawer.
public class KitTransitionsCheck : SceneCheck
{
    int reports;
    List<int> runningAtReport = new List<int>();

    void OnReport(LumoTransition t)
    {
        ++reports;
        runningAtReport.Add(t.RunningCount);
    }

    static ProbeSprite MakeSprite(string name)
    {
        GameObject go = new GameObject(name);
        return (ProbeSprite)go.AddComponent(typeof(ProbeSprite));
    }

    LumoTransition Make(string name)
    {
        LumoTransition t = new LumoTransition(name);
        t.AddCompletionHandler(OnReport);
        return t;
    }

    protected override IEnumerator Run()
    {
        yield return StartCoroutine(Fades());
        yield return StartCoroutine(Completion());
        yield return StartCoroutine(Stopping());
        Editing();
        Lists();
        yield return StartCoroutine(Panel());
    }

    IEnumerator Fades()
    {
        ProbeSprite main = MakeSprite("main");
        ProbeSprite extraA = MakeSprite("extra A");
        ProbeSprite extraB = MakeSprite("extra B");
        LumoTransition t = Make("fade");
        TransitionElementSettings fade = t.AddElement(ANIM_TYPE.SpriteColor);
        fade.color1 = new Color(1, 1, 1, 0);
        fade.duration = 0.3f;
        t.MainSubject = main.gameObject;
        t.AddExtraTarget(extraA.gameObject);
        t.AddExtraTarget(extraB.gameObject);
        reports = 0;
        t.Start();
        CheckEqual(3L, (long)t.RunningCount, "one colour element on a subject and two extra targets runs three animations");
        CheckEqual(0L, (long)reports, "nothing reported yet");
        yield return Frames(10);
        Check(main.color.a < 1f && extraA.color.a < 1f && extraB.color.a < 1f, "all three fade");
        CheckEqual(0L, (long)reports, "still nothing reported half way");
        while (t.RunningCount > 0)
            yield return null;
        yield return Frames(3);
        CheckEqual(1L, (long)reports, "completion is reported once");
        CheckEqual(0f, main.color.a, "the main subject faded out");
        CheckEqual(0f, extraA.color.a, "the first extra target faded out");
        CheckEqual(0f, extraB.color.a, "the second extra target faded out");

        // A position element does not go to the extra targets.
        LumoTransition moves = Make("moves");
        moves.AddElement(ANIM_TYPE.Position).vector1 = new Vector3(0, 4, 0);
        moves.MainSubject = main.gameObject;
        moves.AddExtraTarget(extraA.gameObject);
        reports = 0;
        moves.Start();
        yield return Frames(2);
        CheckEqual(new Vector3(0, 4, 0), main.transform.localPosition, "a zero-length To move lands at once");
        CheckEqual(Vector3.zero, extraA.transform.localPosition, "and leaves the extra target");
        CheckEqual(1L, (long)reports, "and reports once");

        LumoTransition empty = Make("empty");
        empty.AddElement(ANIM_TYPE.Position);
        reports = 0;
        empty.Start();
        CheckEqual(0L, (long)reports, "no subject and no extra target: nothing starts, nothing is reported");
        empty.Pause();
        empty.Resume();
        empty.End();
        CheckEqual(0L, (long)reports, "pause, resume and end of a transition that never ran do nothing");

        LumoTransition refused = Make("refused");
        refused.AddElement(ANIM_TYPE.MaterialColor);
        refused.MainSubject = new GameObject("bare");
        reports = 0;
        refused.Start();
        CheckEqual(1L, (long)reports, "nothing could start: completion at once");
    }

    IEnumerator Completion()
    {
        GameObject go = new GameObject("mixed");
        LumoTransition t = Make("mixed");
        t.AddElement(ANIM_TYPE.Position).duration = 0.2f;
        TransitionElementSettings forever = t.AddElement(ANIM_TYPE.Scale);
        forever.duration = -0.5f;
        forever.mode = VALUE_MODE.FromTo;
        forever.vector1 = Vector3.one;
        forever.vector2 = new Vector3(2, 2, 2);
        t.MainSubject = go;
        reports = 0;
        runningAtReport.Clear();
        t.Start();
        yield return Frames(30);
        CheckEqual(1L, (long)reports, "finite and repeating: reported when the finite one completes");
        CheckEqual(1L, (long)runningAtReport[0], "while the repeating one runs on");
        CheckEqual(1L, (long)t.RunningCount, "and it still runs");
        t.End();
        CheckEqual(2L, (long)reports, "End reports again");
        CheckEqual(0L, (long)t.RunningCount, "and stops everything");
        CheckEqual(new Vector3(2, 2, 2), go.transform.localScale, "at the end state");

        LumoTransition only = Make("only repeating");
        TransitionElementSettings spin = only.AddElement(ANIM_TYPE.Rotation);
        spin.duration = -0.2f;
        spin.vector1 = new Vector3(0, 0, 90);
        only.MainSubject = go;
        reports = 0;
        only.Start();
        yield return Frames(40);
        CheckEqual(0L, (long)reports, "only repeating: never reported by itself");
        only.StopSafe();
        CheckEqual(1L, (long)reports, "StopSafe reports it");
        only.StopSafe();
        CheckEqual(1L, (long)reports, "a second StopSafe finds nothing and reports nothing");

        // Mended: a zero-length element behind a delay is finite and holds
        // completion back until it ran.
        LumoTransition held = Make("held");
        held.AddElement(ANIM_TYPE.Position).duration = 0.05f;
        TransitionElementSettings late = held.AddElement(ANIM_TYPE.Scale);
        late.delay = 0.4f;
        late.vector1 = new Vector3(3, 3, 3);
        held.MainSubject = go;
        reports = 0;
        held.Start();
        yield return Frames(12);
        CheckEqual(0L, (long)reports, "the first element done, the delayed zero-length one not: nothing reported");
        yield return Frames(20);
        CheckEqual(1L, (long)reports, "reported once both ran");
        CheckEqual(new Vector3(3, 3, 3), go.transform.localScale, "the delayed element applied");

        // Mended: an element kind that no animation has is skipped with an error.
        ExpectLog(LogType.Error, "unknown animation kind (17)");
        LumoTransition bad = Make("bad");
        bad.AddElement(ANIM_TYPE.Position).vector1 = new Vector3(9, 0, 0);
        bad.elementTypes = new ANIM_TYPE[] { (ANIM_TYPE)17, ANIM_TYPE.Position };
        bad.elementSettings = new TransitionElementSettings[] { new TransitionElementSettings(bad), bad.elementSettings[0] };
        bad.MainSubject = go;
        bad.Start();
        yield return Frames(2);
        CheckEqual(new Vector3(9, 0, 0), go.transform.localPosition, "the other elements still run");
    }

    IEnumerator Stopping()
    {
        GameObject go = new GameObject("stopping");
        LumoTransition t = Make("restart");
        TransitionElementSettings slow = t.AddElement(ANIM_TYPE.Position);
        slow.duration = 2f;
        slow.vector1 = new Vector3(10, 0, 0);
        t.MainSubject = go;
        reports = 0;
        runningAtReport.Clear();
        t.Start();
        yield return Frames(3);
        t.Start();
        CheckEqual(1L, (long)reports, "starting again reports the previous run first");
        CheckEqual(0L, (long)runningAtReport[0], "before the new animations start");
        CheckEqual(1L, (long)t.RunningCount, "then the new run");
        t.StopSafe();

        // StopSafe ends relative moves and leaves absolute ones where they are.
        LumoTransition by = Make("by");
        TransitionElementSettings byMove = by.AddElement(ANIM_TYPE.Position);
        byMove.mode = VALUE_MODE.By;
        byMove.duration = 1f;
        byMove.vector1 = new Vector3(4, 0, 0);
        go.transform.localPosition = Vector3.zero;
        by.MainSubject = go;
        by.Start();
        yield return Frames(20);
        by.StopSafe();
        CheckEqual(new Vector3(4, 0, 0), go.transform.localPosition, "StopSafe ends a By move");

        LumoTransition to = Make("to");
        TransitionElementSettings toMove = to.AddElement(ANIM_TYPE.Position);
        toMove.duration = 1f;
        toMove.vector1 = new Vector3(0, 0, 0);
        to.MainSubject = go;
        to.Start();
        yield return Frames(20);
        Vector3 where = go.transform.localPosition;
        to.StopSafe();
        CheckEqual(where, go.transform.localPosition, "and leaves a To move where it is");
        Check(where.x > 0f && where.x < 4f, "half way");

        // Pause and resume reach the element animations.
        LumoTransition p = Make("pause");
        p.AddElement(ANIM_TYPE.Position).duration = 1f;
        p.MainSubject = go;
        p.Start();
        p.Pause();
        Vector3 before = go.transform.localPosition;
        yield return Frames(5);
        CheckEqual(before, go.transform.localPosition, "a paused transition holds");
        p.Resume();
        yield return Frames(2);
        Check(go.transform.localPosition != before, "resumed it goes on");
        p.End();
    }

    void Editing()
    {
        LumoTransition t = new LumoTransition("edit");
        Check(!t.dirty, "a new transition is clean");
        CheckEqual(0L, (long)t.AddElement(), "the first element is number 0");
        Check(t.dirty, "adding marks it dirty");
        TransitionElementSettings s = t.elementSettings[0];
        CheckEqual((object)ANIM_TYPE.Position, (object)t.elementTypes[0], "a new element moves");
        CheckEqual((object)VALUE_MODE.To, (object)s.mode, "in mode To");
        CheckEqual((object)Color.white, (object)s.color1, "with white colours");
        CheckEqual("", s.clipName, "and no clip");
        Check(ReferenceEquals(t, s.Owner), "owned by its transition");
        t.dirty = false;
        t.SetElementType(1, ANIM_TYPE.Scale);
        Check(!t.dirty, "SetElementType at the element count does nothing");
        t.SetElementType(0, ANIM_TYPE.Position);
        Check(!t.dirty, "nor the same kind");
        t.SetElementType(0, ANIM_TYPE.Scale);
        Check(t.dirty, "a new kind marks it dirty");
        bool threw = false;
        try
        {
            t.DeleteElement(3);
        }
        catch (IndexOutOfRangeException)
        {
            threw = true;
        }
        Check(threw && t.elementTypes.Length == 1, "deleting a missing element raises and changes nothing");
        string[] names = t.GetElementNames();
        Check(names.Length == 1 && names[0].StartsWith("0") && names[0].Contains("Scale"), "element names show index and kind");
        t.DeleteElement(0);
        CheckEqual(0L, (long)t.elementTypes.Length, "deleted");

        // Scene data makes transitions and elements through their
        // parameterless constructors: the defaults are the same.
        LumoTransition loaded = (LumoTransition)Activator.CreateInstance(typeof(LumoTransition), true);
        Check(loaded.elementTypes != null && loaded.elementTypes.Length == 0 && loaded.ExtraTargets != null, "a transition made for scene data starts empty");
        TransitionElementSettings loadedElement = (TransitionElementSettings)Activator.CreateInstance(typeof(TransitionElementSettings), true);
        CheckEqual((object)Color.white, (object)loadedElement.color1, "an element made for scene data has the defaults");

        GameObject a = new GameObject("target");
        LumoTransition x = new LumoTransition("extra");
        x.AddExtraTarget(a);
        x.AddExtraTarget(a);
        x.RemoveExtraTarget(a);
        CheckEqual(1L, (long)x.ExtraTargets.Count, "removing a target added twice removes one");
    }

    static LumoTransition WithElements(string name, int count, bool dirty)
    {
        LumoTransition t = new LumoTransition(name);
        for (int i = 0; i < count; ++i)
            t.AddElement(ANIM_TYPE.Scale).delay = i + 1;
        t.dirty = dirty;
        return t;
    }

    void Lists()
    {
        TransitionList list = new TransitionList(new LumoTransition[] { WithElements("a", 0, false), WithElements("b", 2, false), WithElements("c", 0, true) });
        list.CopyToOthers(1);
        CheckEqual(2L, (long)list.transitions[0].elementTypes.Length, "CopyToOthers copies into a clean transition");
        CheckEqual(0L, (long)list.transitions[2].elementTypes.Length, "and skips a dirty one");
        Check(!ReferenceEquals(list.transitions[0].elementSettings[1], list.transitions[1].elementSettings[1]), "with settings of its own");
        CheckEqual(2f, list.transitions[0].elementSettings[1].delay, "copied");
        list.ForceCopyToOthers(1);
        CheckEqual(2L, (long)list.transitions[2].elementTypes.Length, "the forced form copies into a dirty one");
        Check(!list.transitions[0].dirty && !list.transitions[2].dirty, "and clears both flags");

        TransitionList fromEmpty = new TransitionList(new LumoTransition[] { WithElements("a", 0, false), WithElements("b", 1, true) });
        fromEmpty.CopyToOthers(0);
        CheckEqual(1L, (long)fromEmpty.transitions[1].elementTypes.Length, "copying from an empty transition does nothing");
        fromEmpty.ForceCopyToOthers(0);
        CheckEqual(0L, (long)fromEmpty.transitions[1].elementTypes.Length, "forced, it empties the others");
        Check(!fromEmpty.transitions[1].dirty, "and cleans them");
        list.CopyToOthers(7);

        TransitionList shorter = new TransitionList(new LumoTransition[] { WithElements("x", 0, true) });
        list.transitions[0].dirty = true;
        list.CopyTo(shorter, true);
        CheckEqual(2L, (long)shorter.transitions[0].elementTypes.Length, "CopyTo into a shorter list copies what fits");
        Check(shorter.transitions[0].dirty, "with the flags when asked");
        list.CopyTo(null);

        TransitionList clone = new TransitionList();
        list.CloneTo(clone);
        CheckEqual(3L, (long)clone.transitions.Length, "CloneTo makes as many transitions");
        Check(!ReferenceEquals(clone.transitions[1], list.transitions[1]), "new objects");
        CheckEqual("b", clone.transitions[1].name, "with the same names");
        clone.transitions[1].elementSettings[0].delay = 42f;
        CheckEqual(1f, list.transitions[1].elementSettings[0].delay, "editing the clone leaves the source");
        string[] names = list.GetNames();
        CheckEqual("a,b,c", string.Join(",", names), "GetNames");
    }

    // A field drawer that answers from a table and counts what was asked;
    // like an editor's fields, an answer that differs sets GUI.changed.
    class FakeFields : IGUIHelper
    {
        public List<string> asked = new List<string>();
        public Dictionary<string, object> answers = new Dictionary<string, object>();

        object Answer(string label, object value)
        {
            asked.Add(label);
            object a;
            if (!answers.TryGetValue(label, out a))
                return value;
            if (!a.Equals(value))
                GUI.changed = true;
            return a;
        }

        public Enum EnumField(string label, Enum value) { return (Enum)Answer(label, value); }
        public Color ColorField(string label, Color value) { return (Color)Answer(label, value); }
        public Vector3 Vector3Field(string label, Vector3 value) { return (Vector3)Answer(label, value); }
        public float FloatField(string label, float value) { return (float)Answer(label, value); }
        public string TextField(string label, string value) { return (string)Answer(label, value); }
    }

    Action drawOnce;

    void OnGUI()
    {
        if (drawOnce == null)
            return;
        GUILayout.BeginHorizontal();
        drawOnce();
        GUILayout.EndHorizontal();
        if (Event.current.type == EventType.Repaint)
            drawOnce = null;
    }

    IEnumerator Draw(Action a)
    {
        drawOnce = a;
        while (drawOnce != null)
            yield return null;
    }

    IEnumerator Panel()
    {
        LumoTransition t = new LumoTransition("panel");
        TransitionElementSettings s = t.AddElement(ANIM_TYPE.PlayClip);
        t.dirty = false;
        FakeFields fields = new FakeFields();
        fields.answers["Weight"] = 1.5f;
        yield return StartCoroutine(Draw(() => s.DrawGUI(ANIM_TYPE.PlayClip, null, fields, true)));
        CheckEqual(1f, s.value1, "a clip weight of 1.5 is stored as 1");
        Check(t.dirty, "an edit marks the transition dirty");

        t.dirty = false;
        fields.answers.Clear();
        bool changedAfter = true;
        yield return StartCoroutine(Draw(() =>
        {
            GUI.changed = false;
            s.DrawGUI(ANIM_TYPE.PlayClip, null, fields, false);
            changedAfter = GUI.changed;
        }));
        Check(!t.dirty, "drawing without an edit keeps dirty as it was");
        Check(!changedAfter, "and GUI.changed as it was");

        TransitionElementSettings p = t.AddElement(ANIM_TYPE.Position);
        Func<VALUE_MODE, int> vectorFields = m =>
        {
            p.mode = m;
            fields.asked.Clear();
            p.DrawGUI(ANIM_TYPE.Position, null, fields, true);
            int n = 0;
            foreach (string label in fields.asked)
                if (label.StartsWith("Move") || label == "From" || label == "To")
                    ++n;
            return n;
        };
        int by = 0, to = 0, fromTo = 0;
        yield return StartCoroutine(Draw(() =>
        {
            by = vectorFields(VALUE_MODE.By);
            to = vectorFields(VALUE_MODE.To);
            fromTo = vectorFields(VALUE_MODE.FromTo);
        }));
        CheckEqual(1L, (long)by, "a By position shows one vector");
        CheckEqual(1L, (long)to, "a To position shows one vector");
        CheckEqual(2L, (long)fromTo, "a FromTo position shows two");
    }
}
