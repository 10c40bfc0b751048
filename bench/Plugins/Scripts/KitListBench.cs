using System;
using VexelEngine;

namespace KitBench
{
    // One coasting frame of a 200-item scrolling list (the carrier moved,
    // the visibility pass over the items in the window: showing, clipping
    // the edge ones, hiding the one that left) against a loop setting the
    // positions of 200 such rows by hand, as a list without a carrier would.
    public static class ListBench
    {
        static ScrollingList list;
        static Transform[] rawItems;
        static Vector3[] rawHome;
        static float direction = 1f;
        static float rawScroll;

        public static void Prepare()
        {
            GameObject go = new GameObject("Bench list");
            go.active = false;
            go.transform.position = new Vector3(0f, 40f, 5f);
            list = (ScrollingList)go.AddComponent(typeof(ScrollingList));
            list.axis = ScrollingList.LIST_AXIS.AXIS_VERTICAL;
            list.windowSize = new Vector2(2f, 2f);
            list.gapAtEnds = false;
            go.active = true;
            for (int i = 0; i < 200; ++i)
            {
                GameObject item = new GameObject("Bench item " + i);
                item.active = false;
                item.AddComponent(typeof(MeshFilter));
                item.AddComponent(KitTexts.MeshRendererType);
                ListItem li = (ListItem)item.AddComponent(typeof(ListItem));
                li.stateClips = new SpriteAnimationClip[]
                {
                    ControlBench.Clip(KitTexts.ButtonStateNames[0], 0f), ControlBench.Clip(KitTexts.ButtonStateNames[1], 0.25f),
                    ControlBench.Clip(KitTexts.ButtonStateNames[2], 0.5f), ControlBench.Clip(KitTexts.ButtonStateNames[3], 0.75f)
                };
                li.width = 1f;
                li.height = 0.2f;
                item.active = true;
                list.Append(li);
            }
            list.JumpTo(0.5f);

            // The same 200 rows as plain engine objects (quad, renderer,
            // trigger box), eleven of them active as in the list's window.
            rawItems = new Transform[200];
            rawHome = new Vector3[200];
            GameObject parent = new GameObject("Raw items");
            parent.transform.position = new Vector3(0f, -40f, 5f);
            for (int i = 0; i < 200; ++i)
            {
                GameObject item = new GameObject("Raw item " + i);
                item.AddComponent(typeof(MeshFilter));
                item.AddComponent(KitTexts.MeshRendererType);
                BoxCollider box = (BoxCollider)item.AddComponent(typeof(BoxCollider));
                box.size = new Vector3(1f, 0.2f, 0.001f);
                box.isTrigger = true;
                item.transform.parent = parent.transform;
                rawHome[i] = new Vector3(0f, 0.9f - 0.2f * i, 0f);
                rawItems[i] = item.transform;
                rawItems[i].localPosition = rawHome[i];
                item.active = i < 11;
            }
        }

        // Coasting at a steady speed (the bench clock stands still, so no
        // friction applies) back and forth across the middle of the list.
        public static void CoastFrame()
        {
            if (list.scrollFraction > 0.7f)
                direction = -1f;
            else if (list.scrollFraction < 0.3f)
                direction = 1f;
            list.inMotion = true;
            list.released = true;
            list.stepDelta = direction * 0.002f;
            list.Update();
        }

        public static void RawPositions()
        {
            rawScroll += 0.002f * 38f;
            if (rawScroll > 30f)
                rawScroll = 0f;
            Vector3 shift = new Vector3(0f, rawScroll, 0f);
            for (int i = 0; i < rawItems.Length; ++i)
                rawItems[i].localPosition = rawHome[i] + shift;
        }

        public static string Shown()
        {
            string s = "";
            for (int i = 0; i < list.shownEntries.Count; ++i)
                s += (i > 0 ? "," : "") + list.shownEntries[i].Index;
            return s;
        }

        public static long BytesPerCall(string path, int calls)
        {
            return AllocationMeter.BytesPerCall(typeof(ListBench), path, calls);
        }
    }
}
