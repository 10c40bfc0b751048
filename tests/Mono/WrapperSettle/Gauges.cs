using System;
using System.Collections;
using System.Collections.Generic;
using VexelEngine;

// What the rows make their objects in: one callback, named by the check,
// makes a crowd of game objects, more than would ever be worth settling,
// and counts those of them that left the young generation before it
// returned.
public static class Crowd
{
    public const int Size = 2100;

    public static string armed;
    public static string ranIn;
    public static int movedWithin = -1;
    public static readonly List<GameObject> made = new List<GameObject>();

    public static void MakeIn(string callback)
    {
        if (armed != callback)
            return;
        armed = null;
        ranIn = callback;
        for (int i = 0; i < Size; i++)
            made.Add(new GameObject("crowd"));
        movedWithin = 0;
        foreach (GameObject go in made)
            if (GC.GetGeneration(go) > 0)
                movedWithin++;
    }

    public static void Clear()
    {
        foreach (GameObject go in made)
            if (go)
                VexelEngine.Object.Destroy(go);
        made.Clear();
        ranIn = null;
        movedWithin = -1;
    }
}

// The rig's three scripts: each has two fields the rig's clip animates alike,
// and makes the crowd in whichever callback is armed. Neither reads the
// other while it does (a script frame's locals pin what they point at).
public class GaugeA : MonoBehaviour
{
    public float x;
    public float y;

    void Awake() { Crowd.MakeIn("Awake"); }
    void Start() { Crowd.MakeIn("Start"); }
    void Update() { Crowd.MakeIn("Update"); }
    void OnValidate() { Crowd.MakeIn("OnValidate"); }
    void OnDisable() { Crowd.MakeIn("OnDisable"); }
    void OnDestroy() { Crowd.MakeIn("OnDestroy"); }
    void Make() { Crowd.MakeIn("a message"); }

    public IEnumerator Stepping()
    {
        while (true)
        {
            Crowd.MakeIn("a coroutine step");
            yield return null;
        }
    }
}

public class GaugeB : MonoBehaviour
{
    public float x;
    public float y;

    void OnValidate() { Crowd.MakeIn("OnValidate"); }
}

public class GaugeC : MonoBehaviour
{
    public float x;
    public float y;

    void OnValidate() { Crowd.MakeIn("OnValidate"); }
}

// Made and dropped by the check: its finalizer, on the collector's thread,
// makes the crowd.
public class Litter
{
    ~Litter()
    {
        Crowd.MakeIn("a finalizer");
    }
}
