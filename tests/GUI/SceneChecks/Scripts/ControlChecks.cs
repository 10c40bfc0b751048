using System;
using VexelEngine;

namespace GUIChecks
{
    // Every basic control with the built-in skin, a few layout rectangles,
    // and a toggle that the input script presses at frame 10 and releases
    // at frame 12.
    public sealed class ControlChecks : SceneCheck
    {
        public Texture2D picture;

        static readonly Rect kToggle = new Rect(20, 150, 160, 24);
        bool toggle;
        int flippedAt = -1;
        bool changedAtFlip;
        int onDrawnAt = -1;
        int toolbar = 1;
        int grid = 2;
        Rect[] layoutRects = new Rect[3];
        bool layoutRead;
        bool skinChecked;

        void OnGUI()
        {
            if (!skinChecked)
            {
                skinChecked = true;
                GUISkin skin = GUI.skin;
                Expect(skin != null, "the built-in skin is current");
                Same(skin.name, "GameSkin", "the built-in skin's name");
                Expect(skin.button.normal.background != null, "the button style has its image");
                Same(skin.button.name, "button", "slot names are set");
                Expect(skin.font != null, "the skin has its font");
            }

            GUI.Box(new Rect(10, 10, 220, 130), "Box");
            GUI.Label(new Rect(20, 40, 200, 24), "Label");
            GUI.Button(new Rect(20, 70, 90, 28), "Button");
            bool now = GUI.Toggle(kToggle, toggle, "Toggle");
            if (now != toggle)
            {
                flippedAt = frame;
                changedAtFlip = GUI.changed;
                toggle = now;
            }
            if (toggle && Event.current.type == EventType.Repaint && onDrawnAt < 0)
                onDrawnAt = frame;
            toolbar = GUI.Toolbar(new Rect(20, 185, 210, 28), toolbar, new string[] { "One", "Two", "Three" });
            grid = GUI.SelectionGrid(new Rect(20, 220, 210, 96), grid, new string[] { "A", "B", "C", "D", "E" }, 2);

            Rect r = new Rect(250, 10, 100, 50);
            GUI.DrawTexture(r, picture);
            GUI.DrawTexture(new Rect(250, 70, 100, 50), picture, ScaleMode.ScaleAndCrop);
            GUI.DrawTexture(new Rect(250, 130, 100, 50), picture, ScaleMode.ScaleToFit);
            GUI.DrawTexture(new Rect(360, 10, 50, 100), picture, ScaleMode.ScaleToFit, false);

            // Three laid-out rectangles, stacked from the top left.
            Rect a = GUILayoutUtility.GetRect(new GUIContent("Laid out"), GUI.skin.button);
            Rect b = GUILayoutUtility.GetRect(40, 20, GUI.skin.box);
            Rect c = GUILayoutUtility.GetRect(new GUIContent("x"), GUI.skin.label);
            if (Event.current.type == EventType.Repaint && !layoutRead)
            {
                layoutRead = true;
                layoutRects[0] = a;
                layoutRects[1] = b;
                layoutRects[2] = c;
            }
        }

        void Update()
        {
            ++frame;
            if (frame != 30)
                return;
            // Frames count Updates: the input of the twelfth frame is
            // dispatched before its Update, its repaint after.
            Same(flippedAt, 11, "the toggle flips at the release");
            Expect(changedAtFlip, "GUI.changed is set when the toggle flips");
            Same(onDrawnAt, 12, "the repaint of that frame draws it on");
            Expect(toggle, "the toggle stays on");
            Expect(layoutRead, "the layout rectangles were read");
            Expect(layoutRects[0].width > 0 && layoutRects[0].height > 0, "a measured rectangle: " + layoutRects[0]);
            Expect(layoutRects[1].y >= layoutRects[0].y + layoutRects[0].height, "the second lies below the first");
            Expect(layoutRects[2].y >= layoutRects[1].y + layoutRects[1].height, "the third lies below the second");
            // The top level adopts its children's margins.
            Same(layoutRects[0].x, 0f, "the first starts at the left edge");
            Report();
        }
    }
}
