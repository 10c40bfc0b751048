using System;
using VexelEngine;

namespace GUIChecks
{
    // A window of GUILayout rows and a scroll view over a long list; the
    // input script drags the title and the slider's thumb, holds a press in
    // the scrollbar's trough, types into the text field and presses return.
    public sealed class WindowChecks : SceneCheck
    {
        Rect window = new Rect(20, 20, 260, 280);
        bool toggle = true;
        float slider = 2;
        string text = "";
        Vector2 scroll = new Vector2(0, 0);
        bool changedAtReturn;
        int changedFrames;
        int textChangedAt = -1;
        float[] scrollByFrame = new float[200];
        int clockSteps;
        int clockMisses;
        DateTime lastNow;
        public bool logRects;

        void OnGUI()
        {
            window = GUI.Window(1, window, Contents, "Window");
        }

        void Contents(int id)
        {
            GUI.DragWindow(new Rect(0, 0, 10000, 24));
            GUILayout.Label("Settings");
            GUILayout.Button("Apply", GUI.skin.button);
            toggle = GUILayout.Toggle(toggle, new GUIContent("Sound"));
            slider = GUILayout.HorizontalSlider(slider, 0, 10);
            bool before = GUI.changed;
            GUI.changed = false;
            text = GUILayout.TextField(text);
            if (GUI.changed)
            {
                ++changedFrames;
                textChangedAt = frame;
                changedAtReturn = text == "hello";
            }
            GUI.changed |= before;
            Vector2 now = GUI.BeginScrollView(new Rect(8, 200, 244, 82), scroll, new Rect(0, 0, 220, 600));
            for (int i = 0; i < 25; i++)
                GUI.Label(new Rect(4, i * 24, 200, 24), "Item " + i);
            GUI.EndScrollView();
            scroll = now;
            if (Event.current.type == EventType.Repaint && frame < scrollByFrame.Length)
                scrollByFrame[frame] = scroll.y;
        }

        // n pages of 0.9 x 82 from the top, each step as the scrollbar takes
        // it (in single precision, clamped to the list's range); six bring
        // the thumb under the pointer at 300.
        static float Paged(int n)
        {
            float v = 0;
            for (int i = 0; i < n; i++)
                v = Mathf.Clamp(v + 82f * 1 * 0.9f, 0, 518);
            return v;
        }

        void SameBits(float actual, float expected, string what)
        {
            Expect(BitConverter.ToInt32(BitConverter.GetBytes(actual), 0) == BitConverter.ToInt32(BitConverter.GetBytes(expected), 0),
                   what + ": " + actual.ToString("R") + ", expected " + expected.ToString("R"));
        }

        void Update()
        {
            ++frame;
            // The page steps are timed by the local clock: it must follow the
            // runner's fixed step, or the timed checks below cannot hold. The
            // first frame has no interval to judge.
            DateTime now = LocalClock.now;
            if (frame > 1)
            {
                ++clockSteps;
                if (Math.Abs((now - lastNow).TotalSeconds - 0.016666667) > 1e-4)
                    ++clockMisses;
            }
            lastNow = now;
            if (frame != 120)
                return;
            Same(clockSteps, 119, "the local clock was read at every frame");
            Same(clockMisses, 0, "the local clock follows the fixed step");
            Same(window.x, 60f, "the window moved right with its title");
            Same(window.y, 30f, "the window moved down with its title");
            Expect(Math.Abs(slider - 7f) < 1e-4f, "the slider's thumb was dragged: " + slider);
            Same(text, "hello", "the typed text");
            Same(changedFrames, 1, "GUI.changed only when the keyboard is done");
            Expect(changedAtReturn, "the change came with the whole text");
            Same(textChangedAt, 40, "the change at the repaint of the frame of return");
            // 16.7 ms frames: the press pages at once, 250 ms (15 frames)
            // later again, then every second frame.
            SameBits(scrollByFrame[49], 0f, "before the press");
            SameBits(scrollByFrame[50], Paged(1), "the first page, at the press");
            SameBits(scrollByFrame[64], Paged(1), "waiting for the repeat");
            SameBits(scrollByFrame[65], Paged(2), "the second page, 250 ms later");
            SameBits(scrollByFrame[66], Paged(2), "waiting 30 ms");
            SameBits(scrollByFrame[67], Paged(3), "the third page");
            SameBits(scrollByFrame[90], Paged(6), "paged until the thumb covers the pointer");
            SameBits(scrollByFrame[119], Paged(6), "the view stays where the paging left it");
            Report();
        }
    }
}
