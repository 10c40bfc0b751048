using System;
using System.Collections;
using VexelEngine;

namespace TweenBench
{
    // Takes a value tween's eased value, as a game script would.
    public class ValueReceiver : MonoBehaviour
    {
        public float value;

        void OnBenchValue(object v)
        {
            value = (float)v;
        }
    }

    // A behaviour with empty frame messages, as many as there are tweens:
    // what the engine spends calling one component per tween, whatever
    // the component does.
    public class EmptySteps : MonoBehaviour
    {
        void Update()
        {
        }

        void LateUpdate()
        {
        }
    }

    // The hand-written baselines: one behaviour doing the same work as the
    // tweens of a group every frame.
    public class HandEased : MonoBehaviour
    {
        public int kind;
        public float elapsed;
        public float duration = 1000f;
        public float[] values;
        public Transform[] movers;
        public Vector3[] moveStarts;
        public Vector3[] moveEnds;
        public Material[][] materials;
        public Color[][] colorStarts;

        void Update()
        {
            float progress = elapsed / duration;
            if (kind == 0)
            {
                for (int i = 0; i < values.Length; i++)
                    values[i] = TweenEngine.Linear(0f, 10f + i, progress);
            }
            else if (kind == 1)
            {
                for (int i = 0; i < movers.Length; i++)
                {
                    Vector3 s = moveStarts[i], e = moveEnds[i];
                    movers[i].position = new Vector3(TweenEngine.ExpoOut(s.x, e.x, progress), TweenEngine.ExpoOut(s.y, e.y, progress),
                                                     TweenEngine.ExpoOut(s.z, e.z, progress));
                }
            }
            else
            {
                Color red = new Color(1f, 0f, 0f, 1f);
                for (int i = 0; i < materials.Length; i++)
                {
                    Material[] row = materials[i];
                    for (int m = 0; m < row.Length; m++)
                    {
                        Color s = colorStarts[i][m];
                        row[m].color = new Color(TweenEngine.Linear(s.r, red.r, progress), TweenEngine.Linear(s.g, red.g, progress),
                                                 TweenEngine.Linear(s.b, red.b, progress), TweenEngine.Linear(s.a, red.a, progress));
                    }
                }
            }
            elapsed += Time.deltaTime;
        }
    }

    // Groups: 0 value tweens (500), 1 move-to tweens (500), 2 colour tweens
    // on three-material renderers (200). Mode g*2+1 runs group g's tweens,
    // g*2+2 its baseline, 0 nothing. The switch happens before a timed frame.
    public static class Bench
    {
        const int Values = 500;
        const int Moves = 500;
        const int Colors = 200;
        static GameObject[][] tweened = new GameObject[3][];
        static HandEased[] hands = new HandEased[3];
        static EmptySteps[] empties;
        static Func<long> allocated;

        static HandEased Hand(int kind)
        {
            HandEased hand = (HandEased)new GameObject("hand").AddComponent(typeof(HandEased));
            hand.kind = kind;
            hand.enabled = false;
            return hand;
        }

        public static void Prepare()
        {
            tweened[0] = new GameObject[Values];
            for (int i = 0; i < Values; i++)
            {
                GameObject go = new GameObject("value");
                go.AddComponent(typeof(ValueReceiver));
                TweenEngine.StartValueTween(go, TweenEngine.MakeArgumentTable("from", 0f, "to", 10f + i, "duration", 1000f,
                                                                              "loopkind", "loop", "onupdate", "OnBenchValue"));
                tweened[0][i] = go;
            }
            hands[0] = Hand(0);
            hands[0].values = new float[Values];

            tweened[1] = new GameObject[Moves];
            HandEased moveHand = Hand(1);
            moveHand.movers = new Transform[Moves];
            moveHand.moveStarts = new Vector3[Moves];
            moveHand.moveEnds = new Vector3[Moves];
            for (int i = 0; i < Moves; i++)
            {
                GameObject go = new GameObject("mover");
                go.transform.position = new Vector3(i, 0, 0);
                Vector3 end = new Vector3(i, 10, i);
                TweenEngine.StartMoveTween(go, TweenEngine.MakeArgumentTable("position", end, "duration", 1000f, "loopkind", "loop"));
                tweened[1][i] = go;
                GameObject twin = new GameObject("hand mover");
                twin.transform.position = new Vector3(i, 0, 0);
                moveHand.movers[i] = twin.transform;
                moveHand.moveStarts[i] = twin.transform.position;
                moveHand.moveEnds[i] = end;
            }
            hands[1] = moveHand;

            GameObject template = GameObject.Find("Three Materials");
            tweened[2] = new GameObject[Colors];
            HandEased colorHand = Hand(2);
            colorHand.materials = new Material[Colors][];
            colorHand.colorStarts = new Color[Colors][];
            for (int i = 0; i < Colors; i++)
            {
                GameObject go = (GameObject)VexelEngine.Object.Instantiate(template);
                TweenEngine.StartColorTween(go, TweenEngine.MakeArgumentTable("color", Color.red, "duration", 1000f, "loopkind", "loop"));
                tweened[2][i] = go;
                GameObject twin = (GameObject)VexelEngine.Object.Instantiate(template);
                colorHand.materials[i] = twin.renderer.materials;
                colorHand.colorStarts[i] = new Color[colorHand.materials[i].Length];
                for (int m = 0; m < colorHand.materials[i].Length; m++)
                    colorHand.colorStarts[i][m] = colorHand.materials[i][m].color;
            }
            hands[2] = colorHand;
            template.active = false;

            empties = new EmptySteps[Values];
            for (int i = 0; i < Values; i++)
                empties[i] = (EmptySteps)new GameObject("empty").AddComponent(typeof(EmptySteps));

            System.Reflection.MethodInfo counter = typeof(GC).GetMethod("GetAllocatedBytesForCurrentThread");
            if (counter != null)
                allocated = (Func<long>)Delegate.CreateDelegate(typeof(Func<long>), counter);
            SetMode(0);
        }

        public static void SetMode(int mode)
        {
            for (int g = 0; g < 3; g++)
            {
                bool run = mode == g * 2 + 1;
                foreach (GameObject go in tweened[g])
                {
                    if (run)
                        TweenEngine.Resume(go);
                    else
                        TweenEngine.Pause(go);
                }
                hands[g].enabled = mode == g * 2 + 2;
            }
            // Mode 7: 500 components with empty frame messages, the floor.
            foreach (EmptySteps e in empties)
                e.enabled = mode == 7;
        }

        public static long AllocatedBytes()
        {
            return allocated == null ? -1 : allocated();
        }

        public static int Running()
        {
            return TweenEngine.Count();
        }

        // Many value tweens launched at once, on one object or on as many
        // objects: their first frame is the one the tweens begin in, where
        // each checks the object's other tweens for conflicts.
        static GameObject[] s_Many;

        public static void LaunchMany(int count, bool oneObject)
        {
            s_Many = new GameObject[oneObject ? 1 : count];
            for (int i = 0; i < s_Many.Length; i++)
            {
                s_Many[i] = new GameObject("many");
                s_Many[i].AddComponent(typeof(ValueReceiver));
            }
            for (int i = 0; i < count; i++)
                TweenEngine.StartValueTween(s_Many[oneObject ? 0 : i], TweenEngine.MakeArgumentTable("from", 0f, "to", 1f + i, "duration", 1000f,
                                                                                                  "onupdate", "OnBenchValue"));
        }

        // N value tweens launched on one object, one after another: each
        // launch must cost the same whatever the object already holds.
        static GameObject s_One;

        public static void LaunchOnOne(int count)
        {
            s_One = new GameObject("one");
            s_One.AddComponent(typeof(ValueReceiver));
            long tableBytes = 0, launchBytes = 0;
            for (int i = 0; i < count; i++)
            {
                long before = AllocatedBytes();
                Hashtable table = TweenEngine.MakeArgumentTable("from", 0f, "to", 1f + i, "duration", 1000f, "onupdate", "OnBenchValue");
                long made = AllocatedBytes();
                TweenEngine.StartValueTween(s_One, table);
                long launched = AllocatedBytes();
                tableBytes += made - before;
                launchBytes += launched - made;
            }
            s_TableBytesPerLaunch = count > 0 ? (double)tableBytes / count : 0.0;
            s_LaunchBytesPerLaunch = count > 0 ? (double)launchBytes / count : 0.0;
        }

        // The managed bytes the last LaunchOnOne allocated per launch: in
        // the caller's table, and in the entry point (the tween's own table
        // and component, and whatever garbage the launch leaves).
        static double s_TableBytesPerLaunch;
        static double s_LaunchBytesPerLaunch;

        public static double TableBytesPerLaunch()
        {
            return s_TableBytesPerLaunch;
        }

        public static double LaunchBytesPerLaunch()
        {
            return s_LaunchBytesPerLaunch;
        }

        // The object goes with its tweens (stopping each first would take
        // each out of the object's component list, one walk of it per tween).
        public static void EndOne()
        {
            VexelEngine.Object.Destroy(s_One);
            s_One = null;
        }

        // N plain behaviours added to one object: the engine's own cost of
        // adding a component, the floor of a tween launch.
        public static void AddPlain(int count)
        {
            s_One = new GameObject("plain");
            for (int i = 0; i < count; i++)
                s_One.AddComponent(typeof(EmptySteps));
        }

        public static void EndPlain()
        {
            VexelEngine.Object.Destroy(s_One);
            s_One = null;
        }

        // N move tweens on N objects of the same duration: they begin in
        // one frame and end in one frame, each end taking its table out of
        // the running list.
        static GameObject[] s_Ending;

        public static void LaunchEnding(int count, float duration)
        {
            s_Ending = new GameObject[count];
            for (int i = 0; i < count; i++)
            {
                s_Ending[i] = new GameObject("ending");
                TweenEngine.StartMoveTween(s_Ending[i], TweenEngine.MakeArgumentTable("position", new Vector3(i, 1f, 0f), "duration", duration,
                                                                                    "easetype", "linear"));
            }
        }

        public static void EndEnding()
        {
            foreach (GameObject go in s_Ending)
                VexelEngine.Object.Destroy(go);
            s_Ending = null;
        }

        // N value tweens of one short duration on one object: they end in
        // one frame, each taking its component away.
        public static void LaunchEndingOnOne(int count, float duration)
        {
            s_One = new GameObject("ending on one");
            s_One.AddComponent(typeof(ValueReceiver));
            for (int i = 0; i < count; i++)
                TweenEngine.StartValueTween(s_One, TweenEngine.MakeArgumentTable("from", 0f, "to", 1f + i, "duration", duration,
                                                                              "onupdate", "OnBenchValue"));
        }

        // Every tween of the one object stopped by one call.
        public static void StopOne()
        {
            TweenEngine.Stop(s_One);
        }

        public static int RunningOnOne()
        {
            return TweenEngine.Count(s_One);
        }

        // Every tween of the scene stopped by one call: the bench's own
        // groups too, so its row runs after theirs.
        public static void StopEverything()
        {
            TweenEngine.Stop();
        }

        public static void EndMany()
        {
            foreach (GameObject go in s_Many)
            {
                TweenEngine.Stop(go);
                VexelEngine.Object.Destroy(go);
            }
            s_Many = null;
        }
    }
}
