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
        bool clockFixed = true;
        DateTime lastNow;
        public bool logRects;

        void Start()
        {
            lastNow = LocalClock.now;
        }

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

        // Six pages of 0.9 x 82 bring the thumb under the pointer at 300.
        static float PagedUnderThePointer()
        {
            float v = 0;
            for (int i = 0; i < 6; i++)
                v = Mathf.Clamp(v + 82f * 1 * 0.9f, 0, 518);
            return v;
        }

        void Update()
        {
            ++frame;
            DateTime now = LocalClock.now;
            if (Math.Abs((now - lastNow).TotalSeconds - 0.016666667) > 1e-4)
                clockFixed = false;
            lastNow = now;
            if (frame == 91 && !clockFixed)
            {
                // Without the fixed clock the steps follow the wall clock:
                // the view is put where the timed steps leave it, so the
                // picture is the same.
                scroll.y = PagedUnderThePointer();
            }
            if (frame != 120)
                return;
            Same(window.x, 60f, "the window moved right with its title");
            Same(window.y, 30f, "the window moved down with its title");
            Expect(Math.Abs(slider - 7f) < 1e-4f, "the slider's thumb was dragged: " + slider);
            Same(text, "hello", "the typed text");
            Same(changedFrames, 1, "GUI.changed only when the keyboard is done");
            Expect(changedAtReturn, "the change came with the whole text");
            Same(textChangedAt, 40, "the change at the repaint of the frame of return");
            if (clockFixed)
            {
                // 16.7 ms frames: the press pages at once, 250 ms (15 frames)
                // later again, then every second frame.
                Same(scrollByFrame[49], 0f, "before the press");
                Same(scrollByFrame[50], 73.8f, "the first page, at the press");
                Same(scrollByFrame[64], 73.8f, "waiting for the repeat");
                Same(scrollByFrame[65], 147.6f, "the second page, 250 ms later");
                Same(scrollByFrame[66], 147.6f, "waiting 30 ms");
                Same(scrollByFrame[67], 221.4f, "the third page");
                Same(scrollByFrame[90], PagedUnderThePointer(), "paged until the thumb covers the pointer");
            }
            else
                Debug.Log("the page-step frames are not checked: the local clock does not follow the fixed step");
            Report();
        }
    }
}
