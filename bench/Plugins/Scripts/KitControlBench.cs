using System;
using VexelEngine;

namespace KitBench
{
    // A button and a layer whose clips have a frame each, set before they wake.
    public class BenchButton : StateButton
    {
        public BenchButton()
        {
            stateClips = new SpriteAnimationClip[]
            {
                ControlBench.Clip(KitTexts.ButtonStateNames[0], 0f), ControlBench.Clip(KitTexts.ButtonStateNames[1], 0.25f),
                ControlBench.Clip(KitTexts.ButtonStateNames[2], 0.5f), ControlBench.Clip(KitTexts.ButtonStateNames[3], 0.75f)
            };
        }
    }

    public class BenchLayer : FrameAnimatedSprite
    {
        public SpriteAnimationClip[] clips = new SpriteAnimationClip[]
        {
            ControlBench.Clip(KitTexts.ButtonLayerNames[0], 0f), ControlBench.Clip(KitTexts.ButtonLayerNames[2], 0.5f)
        };

        public override SpriteAnimationClip[] Clips { get { return clips; } set { clips = value; } }
    }

    // A press through a state button, as the input manager delivers it: one
    // ray cast onto the button, then the press (state, layer, transition
    // start) and the release away; against the same two ray casts and the
    // two texture-coordinate writes done by hand.
    public static class ControlBench
    {
        static StateButton button;
        static Ray ray;
        static Mesh rawMesh;
        static Vector2[] rawUVs;
        static Vector2[] rawOtherUVs;
        static RaycastHit hit;
        static POINTER_INFO press;
        static POINTER_INFO release;

        public static SpriteAnimationClip Clip(string name, float u)
        {
            SpriteAnimationClip clip = new SpriteAnimationClip(name);
            SpriteFrameData frame = new SpriteFrameData();
            frame.uvs = new Rect(u, 0f, 0.25f, 0.25f);
            clip.frames = new SpriteFrameData[] { frame };
            return clip;
        }

        public static void Prepare()
        {
            GameObject layerObject = new GameObject("Bench layer");
            BenchLayer layer = (BenchLayer)layerObject.AddComponent(typeof(BenchLayer));
            layer.width = layer.height = 1f;

            GameObject go = new GameObject("Bench button");
            go.transform.position = new Vector3(0f, 0f, 5f);
            button = (StateButton)go.AddComponent(typeof(BenchButton));
            button.width = button.height = 1f;
            button.layerSprites = new SpriteRoot[] { layer };
            TransitionElementSettings grow = button.TransitionsOf(2).transitions[0].AddElement(ANIM_TYPE.Scale);
            grow.vector1 = Vector3.one;
            grow.duration = 0.1f;
            ray = new Ray(new Vector3(0f, 0f, 0f), Vector3.forward);
            press.eventKind = POINTER_INFO.EventKind.DOWN;
            press.kind = POINTER_INFO.PointerKind.KIND_TOUCH;
            release.eventKind = POINTER_INFO.EventKind.UP_OUTSIDE;
            release.kind = POINTER_INFO.PointerKind.KIND_TOUCH;

            rawMesh = new Mesh();
            rawMesh.vertices = new Vector3[4];
            rawMesh.uv = new Vector2[4];
            rawMesh.triangles = new int[] { 0, 3, 1, 3, 2, 1 };
            rawUVs = new Vector2[] { new Vector2(0.5f, 0.25f), new Vector2(0.5f, 0f), new Vector2(0.75f, 0f), new Vector2(0.75f, 0.25f) };
            rawOtherUVs = new Vector2[] { new Vector2(0f, 0.25f), new Vector2(0f, 0f), new Vector2(0.25f, 0f), new Vector2(0.25f, 0.25f) };
        }

        public static void Press()
        {
            Physics.Raycast(ray, out hit, 100f, -1);
            press.lastHit = hit;
            button.HandlePointer(press);
            Physics.Raycast(ray, out hit, 100f, -1);
            release.lastHit = hit;
            button.HandlePointer(release);
        }

        public static void RawPress()
        {
            Physics.Raycast(ray, out hit, 100f, -1);
            rawMesh.uv = rawUVs;
            Physics.Raycast(ray, out hit, 100f, -1);
            rawMesh.uv = rawOtherUVs;
        }

        // ---- a knob drag step ----
        static Slider slider;
        static POINTER_INFO drag;
        static Ray[] dragRays;
        static int dragStep;
        static int rawStep;
        static Plane rawPlane;
        static Mesh rawBar;
        static Vector3[] rawCorners;

        public static void PrepareSlider()
        {
            GameObject go = new GameObject("Bench slider");
            go.transform.position = new Vector3(0f, -20f, 5f);
            go.AddComponent(typeof(MeshFilter));
            go.AddComponent(KitTexts.MeshRendererType);
            slider = (Slider)go.AddComponent(typeof(Slider));
            slider.width = 10f;
            slider.height = 1f;
            slider.anchor = SpriteRoot.ANCHOR.MIDDLE_CENTER;
            slider.knobEndInset = 1f;
            slider.knobSize = new Vector2(1f, 1f);
            drag.eventKind = POINTER_INFO.EventKind.DRAG_MOVE;
            drag.kind = POINTER_INFO.PointerKind.KIND_MOUSE;
            dragRays = new Ray[] { new Ray(new Vector3(-2f, -20f, -5f), Vector3.forward), new Ray(new Vector3(2f, -20f, -5f), Vector3.forward) };
            rawPlane = new Plane(new Vector3(0f, 0f, -1f), new Vector3(0f, -20f, 4.9f));
            rawBar = new Mesh();
            rawCorners = new Vector3[4];
            rawBar.vertices = rawCorners;
            rawBar.uv = new Vector2[4];
            rawBar.triangles = new int[] { 0, 3, 1, 3, 2, 1 };
        }

        // Once the slider has started: the knob is pressed once.
        public static void PressKnob()
        {
            POINTER_INFO press = drag;
            press.eventKind = POINTER_INFO.EventKind.DOWN;
            press.currentRay = dragRays[0];
            slider.Knob.HandlePointer(press);
        }

        public static void KnobDrag()
        {
            drag.currentRay = dragRays[dragStep++ & 1];
            slider.Knob.HandlePointer(drag);
        }

        public static void RawDrag()
        {
            Ray ray = dragRays[rawStep++ & 1];
            float distance;
            rawPlane.Raycast(ray, out distance);
            float x = ray.origin.x + ray.direction.x * distance;
            rawCorners[2].x = rawCorners[3].x = x;
            rawBar.vertices = rawCorners;
            rawBar.uv = rawUVs;
        }

        public static float SliderValue()
        {
            return slider.Value;
        }

        public static bool Hits()
        {
            return Physics.Raycast(ray, out hit, 100f, -1) && hit.collider == button.collider;
        }

        public static long BytesPerCall(string path, int calls)
        {
            return AllocationMeter.BytesPerCall(typeof(ControlBench), path, calls);
        }
    }
}
