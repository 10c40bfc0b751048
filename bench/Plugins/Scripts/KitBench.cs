using System;
using System.Text;
using VexelEngine;

namespace KitBench
{
    // Bytes the calling thread allocated per call of a bench class's path
    // (a static method without arguments), by the runtime's own counter
    // (reached by reflection: the compile profile does not declare it); -1
    // where the runtime has none. The path runs once before counting.
    public static class AllocationMeter
    {
        public static long BytesPerCall(Type owner, string path, int calls)
        {
            System.Reflection.MethodInfo counter = typeof(GC).GetMethod("GetAllocatedBytesForCurrentThread");
            if (counter == null)
                return -1;
            Func<long> allocated = (Func<long>)Delegate.CreateDelegate(typeof(Func<long>), counter);
            Action run = (Action)Delegate.CreateDelegate(typeof(Action), owner.GetMethod(path));
            run();
            long before = allocated();
            for (int i = 0; i < calls; ++i)
                run();
            return (allocated() - before) / calls;
        }
    }

    // What the kit benchmarks are given by the bench level.
    public class BenchAssets : MonoBehaviour
    {
        public Material atlas;
        public Material textMaterial;
        public TextAsset font;
    }

    public class BenchSprite : SpriteRoot
    {
        public override void SetState(int index) { }
        public override int GetStateIndex(string stateName) { return -1; }
        public override Vector2 GetDefaultPixelSize(Func<string, string> a, Func<string, Type, object> b) { return Vector2.zero; }
    }

    // An animated sprite whose step is the base's timing rules over a
    // run-time animation, drawing nothing.
    public class BenchStepSprite : SpriteBase
    {
        [NonSerialized] public SpriteRuntimeAnimation anim;

        // The frame-animated sprite's step without the drawing: negative
        // time is clamped by hand (the engine's Max is a call), and an
        // animation that has no next frame pauses the sprite.
        public override bool AdvanceAnim(float seconds)
        {
            if (seconds < 0f)
                seconds = 0f;
            frameTimeAccumulator += seconds;
            int steps = (int)(frameTimeAccumulator / secondsPerFrame);
            while (steps > 0)
            {
                if (!anim.TryStepFrame(ref currentFrame))
                {
                    pendingFrameSteps = steps;
                    PauseAnim();
                    return false;
                }
                --steps;
                frameTimeAccumulator -= secondsPerFrame;
            }
            pendingFrameSteps = steps;
            return true;
        }

        public override void SetState(int index) { }
        public override int GetStateIndex(string stateName) { return -1; }
        public override Vector2 GetDefaultPixelSize(Func<string, string> a, Func<string, Type, object> b) { return Vector2.zero; }
    }

    // The kit's paths and their plain baselines, each one call per iteration;
    // Prepare makes the objects, a player frame starts them.
    public static class SpriteBench
    {
        const int Count = 500;
        static BenchSprite[] sprites;
        static Mesh[] rawMeshes;
        static Vector3[][] rawCorners;
        static Color[][] rawColors;
        static SpriteText text;
        static Mesh rawTextMesh;
        static Vector3[] rawTextVertices;
        static Vector2[] rawTextUVs;
        static Color[] rawTextColors;
        static int[] rawTextTriangles;
        static string[] counters;
        static int counter;
        static float[] rawAccumulators;
        static int[] rawPositions;
        static BitmapFontDef font;
        static string line;
        static float[] rawAdvances;
        static SpriteManager manager;
        static PixelRectSprite[] managed;
        static Mesh rawColorMesh;
        static Color[] rawManagerColors;
        static int frame;

        public static void Prepare()
        {
            BenchAssets assets = (BenchAssets)VexelEngine.Object.FindObjectOfType(typeof(BenchAssets));
            sprites = new BenchSprite[Count];
            rawMeshes = new Mesh[Count];
            rawCorners = new Vector3[Count][];
            rawColors = new Color[Count][];
            for (int i = 0; i < Count; ++i)
            {
                GameObject go = new GameObject("Sprite " + i);
                go.AddComponent(typeof(MeshFilter));
                go.AddComponent(KitTexts.MeshRendererType);
                go.renderer.sharedMaterial = assets.atlas;
                sprites[i] = (BenchSprite)go.AddComponent(typeof(BenchSprite));
                sprites[i].width = sprites[i].height = 1f;
                sprites[i].currentFrame.uvs = new Rect(0f, 0f, 0.25f, 0.25f);
                rawMeshes[i] = new Mesh();
                rawCorners[i] = new Vector3[4];
                rawColors[i] = new Color[4];
                // The channels a sprite's own mesh has.
                rawMeshes[i].vertices = rawCorners[i];
                rawMeshes[i].uv = new Vector2[4];
                rawMeshes[i].colors = rawColors[i];
                rawMeshes[i].triangles = new int[] { 0, 3, 1, 3, 2, 1 };
                rawMeshes[i].RecalculateNormals();
                // Drawn like a sprite's mesh: on a filter and a renderer.
                GameObject holder = new GameObject("Raw " + i);
                ((MeshFilter)holder.AddComponent(typeof(MeshFilter))).sharedMesh = rawMeshes[i];
                holder.AddComponent(KitTexts.MeshRendererType);
                holder.renderer.sharedMaterial = assets.atlas;
            }

            GameObject t = new GameObject("Counter");
            t.AddComponent(typeof(MeshFilter));
            t.AddComponent(KitTexts.MeshRendererType);
            t.renderer.sharedMaterial = assets.textMaterial;
            text = (SpriteText)t.AddComponent(typeof(SpriteText));
            text.SetFont(assets.font, assets.textMaterial);
            text.Text = "0000000000000000";
            counters = new string[64];
            for (int i = 0; i < counters.Length; ++i)
                counters[i] = (1234567890123456L + i * 7919L).ToString();
            rawTextMesh = new Mesh();
            GameObject textHolder = new GameObject("Raw text");
            ((MeshFilter)textHolder.AddComponent(typeof(MeshFilter))).sharedMesh = rawTextMesh;
            textHolder.AddComponent(KitTexts.MeshRendererType);
            textHolder.renderer.sharedMaterial = assets.textMaterial;
            rawTextVertices = (Vector3[])text.vertices.Clone();
            rawTextUVs = (Vector2[])text.uvs.Clone();
            rawTextColors = (Color[])text.meshColors.Clone();
            rawTextTriangles = (int[])text.triangles.Clone();

            rawAccumulators = new float[Count];
            rawPositions = new int[Count];
            for (int i = 0; i < Count; ++i)
            {
                GameObject go = new GameObject("Stepped " + i);
                BenchStepSprite s = (BenchStepSprite)go.AddComponent(typeof(BenchStepSprite));
                s.anim = new SpriteRuntimeAnimation();
                s.anim.BuildFlowFrames(new Vector2(0f, 0.75f), new Vector2(0.25f, 0.25f), 8);
                s.anim.extraLoops = -1;
                s.SetFrameRate(60f);
                s.AddToAnimatedList();
            }

            font = BitmapFontCache.GetFont(assets.font);
            line = "";
            while (line.Length < 64)
                line += "AVAWAToTaVeYoWaLTPAKerning ";
            line = line.Substring(0, 64);
            rawAdvances = new float[line.Length];
            for (int i = 0; i < line.Length; ++i)
                rawAdvances[i] = i == 0 ? font.GetGlyph(line[0]).xAdvance : font.GetAdvance(line[i - 1], line[i]);

            // A multi-line field's text: 10,000 characters wrapped at 20
            // units, one unbroken word and the same with a space every
            // seventh character.
            GameObject w = new GameObject("Wrapped");
            w.AddComponent(typeof(MeshFilter));
            w.AddComponent(KitTexts.MeshRendererType);
            w.renderer.sharedMaterial = assets.textMaterial;
            wrapped = (SpriteText)w.AddComponent(typeof(SpriteText));
            wrapped.SetFont(assets.font, assets.textMaterial);
            wrapped.parseColorTags = false;
            wrapped.maxWidth = 20f;
            StringBuilder unbrokenText = new StringBuilder();
            while (unbrokenText.Length < 10000)
                unbrokenText.Append("AVAWAToTaVeYoWaLTPAKerning");
            unbroken = unbrokenText.ToString(0, 10000);
            char[] spacedChars = unbroken.ToCharArray();
            for (int i = 6; i < spacedChars.Length; i += 7)
                spacedChars[i] = ' ';
            spaced = new string(spacedChars);
            // Narrower than any glyph: every character goes on a line of
            // its own, each one past the width.
            GameObject n = new GameObject("Narrow");
            n.AddComponent(typeof(MeshFilter));
            n.AddComponent(KitTexts.MeshRendererType);
            n.renderer.sharedMaterial = assets.textMaterial;
            narrow = (SpriteText)n.AddComponent(typeof(SpriteText));
            narrow.SetFont(assets.font, assets.textMaterial);
            narrow.parseColorTags = false;
            narrow.maxWidth = 0.01f;

            GameObject m = new GameObject("Manager");
            m.active = false;
            m.AddComponent("SkinnedMeshRenderer");
            m.renderer.sharedMaterial = assets.atlas;
            manager = (SpriteManager)m.AddComponent(typeof(SpriteManager));
            manager.growBy = Count;
            m.active = true;
            managed = new PixelRectSprite[Count];
            for (int i = 0; i < Count; ++i)
            {
                GameObject go = new GameObject("Managed " + i);
                go.active = false;
                PixelRectSprite p = (PixelRectSprite)go.AddComponent(typeof(PixelRectSprite));
                p.managed = true;
                p.manager = manager;
                p.width = p.height = 0.5f;
                p.pixelSize = new Vector2(64f, 64f);
                go.active = true;
                managed[i] = p;
            }
            rawColorMesh = new Mesh();
            rawManagerColors = new Color[Count * 4];
            rawColorMesh.vertices = new Vector3[Count * 4];
        }

        // ---- sprite root: SetSize and SetColor on every own-mesh sprite ----
        public static void SpritesSizeAndColor()
        {
            ++frame;
            Color c = new Color(1f, (frame & 255) / 255f, 0.5f, 1f);
            float size = 1f + (frame & 7) * 0.125f;
            for (int i = 0; i < Count; ++i)
            {
                sprites[i].SetSize(size, size);
                sprites[i].SetColor(c);
            }
        }

        // The same four corners and colours set on meshes from ready arrays.
        public static void RawSizeAndColor()
        {
            ++frame;
            Color c = new Color(1f, (frame & 255) / 255f, 0.5f, 1f);
            float size = 1f + (frame & 7) * 0.125f;
            for (int i = 0; i < Count; ++i)
            {
                Vector3[] v = rawCorners[i];
                v[0] = new Vector3(-0.5f * size, 0.5f * size, 0f);
                v[1] = new Vector3(-0.5f * size, -0.5f * size, 0f);
                v[2] = new Vector3(0.5f * size, -0.5f * size, 0f);
                v[3] = new Vector3(0.5f * size, 0.5f * size, 0f);
                rawMeshes[i].vertices = v;
                rawMeshes[i].RecalculateBounds();
                Color[] col = rawColors[i];
                col[0] = col[1] = col[2] = col[3] = c;
                rawMeshes[i].colors = col;
            }
        }

        // ---- mesh text: a changing 16-character counter ----
        public static void TextCounter()
        {
            text.Text = counters[counter++ & 63];
        }

        public static void RawTextMesh()
        {
            rawTextMesh.Clear();
            rawTextMesh.vertices = rawTextVertices;
            rawTextMesh.uv = rawTextUVs;
            rawTextMesh.colors = rawTextColors;
            rawTextMesh.triangles = rawTextTriangles;
        }

        // ---- stepper: one pass over 500 animating sprites ----
        public static void StepperPass()
        {
            SpriteAnimationStepper.StepAll(1f / 60f);
        }

        public static void RawCounters()
        {
            const float spf = 1f / 60f;
            for (int i = 0; i < Count; ++i)
            {
                rawAccumulators[i] += 1f / 60f;
                int steps = (int)(rawAccumulators[i] / spf);
                while (steps-- > 0)
                {
                    rawPositions[i] = (rawPositions[i] + 1) & 7;
                    rawAccumulators[i] -= spf;
                }
            }
        }

        // ---- mesh text: wrapping 10,000 characters ----
        static SpriteText wrapped, narrow;
        static string unbroken, spaced;

        public static void WrapUnbroken()
        {
            wrapped.ProcessString(unbroken);
        }

        public static void WrapSpaced()
        {
            wrapped.ProcessString(spaced);
        }

        public static void WrapNarrow()
        {
            narrow.ProcessString(unbroken);
        }

        public static int WrappedLines()
        {
            return wrapped.GetLineCount();
        }

        public static int NarrowLines()
        {
            return narrow.GetLineCount();
        }

        // ---- bitmap font: the width of a 64-character kerned line ----
        public static float width;

        public static void FontWidth()
        {
            width = font.GetWidth(line);
        }

        public static void RawWidth()
        {
            float sum = 0f;
            for (int i = 0; i < rawAdvances.Length; ++i)
                sum += rawAdvances[i];
            width = sum;
        }

        // ---- sprite manager: 500 sprites recoloured, pushed once ----
        public static void ManagerRecolour()
        {
            ++frame;
            Color c = new Color((frame & 255) / 255f, 1f, 0.5f, 1f);
            for (int i = 0; i < Count; ++i)
                managed[i].SetColor(c);
            manager.PushMeshChanges();
        }

        public static void RawManagerColours()
        {
            ++frame;
            Color c = new Color((frame & 255) / 255f, 1f, 0.5f, 1f);
            for (int i = 0; i < rawManagerColors.Length; ++i)
                rawManagerColors[i] = c;
            rawColorMesh.colors = rawManagerColors;
        }

        // 500 managed sprites moved by their transforms: no upload.
        public static void ManagerMove()
        {
            ++frame;
            float x = (frame & 15) * 0.01f;
            for (int i = 0; i < Count; ++i)
                managed[i].transform.position = new Vector3(x, i * 0.01f, 0f);
            manager.PushMeshChanges();
        }

        // Calibrates the allocation counter: 1,000 bytes of array each call.
        public static byte[] sink;

        public static void AllocationProbe()
        {
            sink = new byte[1000];
        }

        public static long BytesPerCall(string path, int calls)
        {
            return AllocationMeter.BytesPerCall(typeof(SpriteBench), path, calls);
        }
    }

    // The input manager's dispatch frame: five touches over two UI cameras,
    // each ray cast once per camera (through the first onto a box without a
    // control, through the second onto nothing), against the same ten rays
    // cast by hand.
    public static class DispatchBench
    {
        static UIManager manager;
        static Ray[] rays;
        static RaycastHit hit;

        public static void Prepare()
        {
            GameObject box = new GameObject("Dispatch target");
            box.transform.position = new Vector3(100f, 0f, 0f);
            BoxCollider collider = (BoxCollider)box.AddComponent(typeof(BoxCollider));
            collider.size = new Vector3(4f, 4f, 0f);
            GameObject managerObject = new GameObject("UI manager");
            manager = (UIManager)managerObject.AddComponent(typeof(UIManager));
            manager.logNonUIHits = false;
        }

        static void Configure()
        {
            Camera[] cameras = new Camera[2];
            for (int c = 0; c < 2; ++c)
            {
                GameObject go = new GameObject("Dispatch camera " + c);
                cameras[c] = (Camera)go.AddComponent(typeof(Camera));
                cameras[c].enabled = false;
            }
            manager.cameraEntries = new UICameraSettings[] { new UICameraSettings(), new UICameraSettings() };
            manager.cameraEntries[0].camera = cameras[0];
            manager.cameraEntries[1].camera = cameras[1];
            manager.inputSource = UIManager.InputSource.TOUCH_INPUT;
            manager.pointerCapacity = manager.touchSlotCount = 5;
            manager.Start();
            manager.polledCount = 5;
            rays = new Ray[10];
            for (int p = 0; p < 5; ++p)
            {
                manager.polledSlots[p] = p;
                rays[p] = new Ray(new Vector3(100f + 0.1f * p, 0f, -10f), Vector3.forward);
                rays[5 + p] = new Ray(new Vector3(-100f, 0.1f * p, -10f), Vector3.forward);
                manager.pointerTable[0, p].currentRay = rays[p];
                manager.pointerTable[1, p].currentRay = rays[5 + p];
            }
        }

        public static void DispatchFrame()
        {
            if (rays == null)
                Configure();
            for (int p = 0; p < 5; ++p)
            {
                manager.pointerTable[0, p].eventKind = POINTER_INFO.EventKind.IDLE;
                manager.pointerTable[1, p].eventKind = POINTER_INFO.EventKind.IDLE;
            }
            manager.DeliverPointers();
        }

        public static void RawRaycasts()
        {
            if (rays == null)
                Configure();
            for (int i = 0; i < 10; ++i)
                Physics.Raycast(rays[i], out hit, float.PositiveInfinity, -1);
        }

        public static long BytesPerCall(string path, int calls)
        {
            return AllocationMeter.BytesPerCall(typeof(DispatchBench), path, calls);
        }
    }
}
