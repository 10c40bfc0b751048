using System;
using System.Collections.Generic;
using VexelEngine;

namespace SpriteChecks
{
    // A frame-animated sprite that notes every play start (the zero step each
    // play makes) with its direction.
    public class RecordingSprite : AnimatedSprite
    {
        public static List<string> plays = new List<string>();

        public override bool AdvanceAnim(float seconds)
        {
            if (seconds == 0f && curAnim != null)
                plays.Add(name + (curAnim.Direction < 0 ? "<" : ">"));
            return base.AdvanceAnim(seconds);
        }
    }

    // Frame-animated, static-frame, animated pixel-rectangle and super sprites.
    public class PlaybackChecks : SceneCheck
    {
        public Material atlas;

        AnimatedSprite shown;
        AnimatedPixelRectSprite cells;
        SuperSprite super, pingPong, hider, early;
        RecordingSprite[] steps, ppSteps;
        int completions;
        SpriteBase delegateDuringStep;
        AnimatedSprite destroyed;
        int destroyedFinished;

        static SpriteAnimationClip Clip(string clipName, int frames, float rate, ANIM_END_MODE end)
        {
            SpriteAnimationClip clip = new SpriteAnimationClip(clipName);
            clip.framerate = rate;
            clip.onAnimEnd = end;
            clip.frames = new SpriteFrameData[frames];
            for (int i = 0; i < frames; ++i)
            {
                clip.frames[i] = new SpriteFrameData();
                clip.frames[i].uvs = new Rect((i % 4) * 0.25f, 0.75f - (i / 4 % 4) * 0.25f, 0.25f, 0.25f);
            }
            return clip;
        }

        T Sprite<T>(string spriteName, Vector3 at, params SpriteAnimationClip[] clips) where T : AnimatedSprite
        {
            GameObject go = new GameObject(spriteName);
            go.active = false;
            go.transform.position = at;
            go.AddComponent(typeof(MeshFilter));
            go.AddComponent(KitTexts.MeshRendererType);
            go.renderer.sharedMaterial = atlas;
            T s = (T)go.AddComponent(typeof(T));
            s.clips = clips;
            s.width = 1.5f;
            s.height = 1.5f;
            go.active = true;
            return s;
        }

        void Start()
        {
            CountErrors();
            shown = Sprite<AnimatedSprite>("Animated", new Vector3(-6f, -4.3f, 0f), Clip("spin", 16, 20f, ANIM_END_MODE.KEEP_LAST_FRAME));
            shown.clips[0].loopCycles = -1;
            shown.autoPlay = true;

            GameObject go = new GameObject("Cells");
            go.active = false;
            go.transform.position = new Vector3(-2f, -4.3f, 0f);
            go.AddComponent(typeof(MeshFilter));
            go.AddComponent(KitTexts.MeshRendererType);
            go.renderer.sharedMaterial = atlas;
            cells = (AnimatedPixelRectSprite)go.AddComponent(typeof(AnimatedPixelRectSprite));
            cells.width = cells.height = 1.5f;
            cells.pixelCorner = new Vector2(0f, 63f);
            cells.pixelSize = new Vector2(64f, 64f);
            CellGridSequence seq = new CellGridSequence();
            seq.seqName = "rows";
            seq.frameRate = 10f;
            seq.extraLoops = -1;
            seq.pingPong = true;
            foreach (int row in new int[] { 1, 2 })
            {
                CellGridAnimation part = new CellGridAnimation();
                part.gridOrigin = new Vector2(0f, row * 64f);
                part.cellSize = new Vector2(64f, 64f);
                part.columns = 4;
                part.rows = 1;
                part.cellCount = 4;
                seq.AddPart(part);
            }
            cells.sequences = new CellGridSequence[] { seq };
            cells.autoPlay = true;
            go.active = true;

            steps = MakeSteps("Step", 3, new Vector3(2f, -4.3f, 0f));
            super = MakeSuper("Super", steps, false);
            ppSteps = MakeSteps("Pong", 3, new Vector3(5.5f, -3.5f, -40f));
            pingPong = MakeSuper("Ping-pong", ppSteps, true);
            RecordingSprite[] long1 = MakeSteps("Long", 1, new Vector3(0f, 0f, -40f));
            long1[0].clips[0].loopCycles = -1;
            hider = MakeSuper("Hider", long1, false);
        }

        RecordingSprite[] MakeSteps(string prefix, int count, Vector3 at)
        {
            RecordingSprite[] made = new RecordingSprite[count];
            for (int i = 0; i < count; ++i)
            {
                made[i] = Sprite<RecordingSprite>(prefix + i, at + new Vector3(i * 0.4f, 0f, 0f), Clip("go", 2, 61f, ANIM_END_MODE.KEEP_LAST_FRAME));
                made[i].clips[0].frames[1].uvs = new Rect(0.25f * i, 0.25f, 0.25f, 0.25f);
            }
            return made;
        }

        SuperSprite MakeSuper(string superName, RecordingSprite[] parts, bool pp)
        {
            GameObject go = new GameObject(superName);
            go.active = false;
            SuperSprite s = (SuperSprite)go.AddComponent(typeof(SuperSprite));
            SuperSpriteAnim a = new SuperSpriteAnim();
            a.name = "run";
            a.pingPong = pp;
            List<SuperSpriteAnimElement> elements = new List<SuperSpriteAnimElement>();
            foreach (RecordingSprite r in parts)
            {
                SuperSpriteAnimElement e = new SuperSpriteAnimElement();
                e.sprite = r;
                e.animName = "go";
                elements.Add(e);
            }
            elements.Add(new SuperSpriteAnimElement());
            a.spriteAnims = elements.ToArray();
            s.animations = new SuperSpriteAnim[] { a };
            s.defaultAnim = 5;
            s.playDefaultOnStart = true;
            go.active = true;
            return s;
        }

        void Update()
        {
            ++frame;
            if (frame == 1)
            {
                Step("playback", Playback);
                Step("static frames", StaticFrames);
                RecordingSprite.plays.Clear();
                super.SetAnimCompleteDelegate(delegate { ++completions; });
                super.PlayAnim(0);
                delegateDuringStep = steps[0];
                Expect(steps[0].animFinishedDelegate != null, "a step's finished delegate is replaced while it is shown");
                // Made and played at once, before the engine starts it: the
                // engine's Start that follows leaves the playing step alone.
                RecordingSprite[] earlySteps = MakeSteps("Early", 1, new Vector3(0f, 0f, -40f));
                earlySteps[0].animations[0].extraLoops = -1;
                early = MakeSuper("Early", earlySteps, false);
                early.PlayAnim(0);
                hider.PlayAnim(0);
                hider.Hide(true);
                Expect(hider.IsHidden() && !hider.GetCurrentSprite().stepping, "hiding a super sprite hides its step and pauses it");
            }
            else if (frame == 3)
            {
                Expect(early.IsAnimating && !early.GetCurrentSprite().IsHidden && early.GetCurrentSprite().stepping,
                       "a super sprite played before its Start still plays after it");
            }
            else if (frame == 2)
            {
                hider.Hide(false);
                Expect(!hider.IsHidden() && hider.GetCurrentSprite().stepping, "showing it resumes");
            }
            else if (frame == 12)
            {
                string forward = string.Join(" ", RecordingSprite.plays.FindAll(p => p.StartsWith("Step")).ToArray());
                Expect(forward == "Step0> Step1> Step2>", "a super sprite plays its steps in turn: " + forward);
                Expect(completions == 1 && !super.IsAnimating, "and completes once (" + completions + ")");
                Expect(steps[0].animFinishedDelegate == null && steps[2].animFinishedDelegate == null, "steps left or ended have no finished delegate");
                Expect(!steps[2].IsHidden && steps[0].IsHidden, "the last step stays shown");
                RecordingSprite.plays.Clear();
                pingPong.PlayAnim("run");
            }
            else if (frame == 30)
            {
                string seen = string.Join(" ", RecordingSprite.plays.FindAll(p => p.StartsWith("Pong")).ToArray());
                Expect(seen == "Pong0> Pong1> Pong2> Pong2< Pong1< Pong0<", "ping-pong across steps: " + seen);
                Expect(!pingPong.IsAnimating, "and it ends there");
                Expect(destroyedFinished == 1 && destroyed == null, "a destroying end action calls the finished delegate once and the object goes (" + destroyedFinished + ")");
                // Two of this component's own, twenty-seven of the manager
                // checks' (every check hears every error).
                Expect(errorsLogged == 29, "only the expected errors were logged: " + errorsLogged + " " + lastError);
                Report();
            }
        }

        void Playback()
        {
            AnimatedSprite s = Sprite<AnimatedSprite>("Playback", new Vector3(0f, 0f, -40f), Clip("walk", 4, 15f, ANIM_END_MODE.KEEP_LAST_FRAME),
                                                      Clip("Twelve", 12, 10f, ANIM_END_MODE.KEEP_LAST_FRAME), Clip("still", 3, 0f, ANIM_END_MODE.KEEP_LAST_FRAME),
                                                      Clip("primary", 2, 15f, ANIM_END_MODE.PLAY_PRIMARY_ANIM));
            int finished = 0;
            s.animFinishedDelegate = delegate { ++finished; };
            s.PlayAnim(0);
            Expect(s.curAnim.Position == 0 && s.stepping, "4 frames at 15: frame 0 at play, registered");
            s.AdvanceAnim(0.067f);
            Expect(s.curAnim.Position == 1, "frame 1 after 0.067 s");
            s.AdvanceAnim(-1f);
            Expect(s.curAnim.Position == 1, "a negative step advances nothing");
            s.AdvanceAnim(0.25f);
            Expect(s.currentFrame.uvs.x == 0.75f && s.drawnUVs.x == 0.75f && finished == 1 && !s.stepping && s.curAnim == null,
                   "frame 3 shown after 0.25 s more, then the end forgets the animation: " + s.currentFrame.uvs.x);

            s.PlayAnim("Twelve");
            s.AdvanceAnim(0.25f);
            Expect(s.curAnim.Position == 2, "12 at 10, 0.25 s: the third frame");
            Near(s.frameTimeAccumulator, 0.05f, "0.05 s left");

            finished = 0;
            s.PlayAnim(2);
            Expect(finished == 1 && !s.stepping, "rate 0: the delegate first, never registered");
            s.PlayAnimBackward(2);
            Expect(s.animations[2].frameRate == 0.0001f, "backward play stores rate 0.0001");

            finished = 0;
            s.primaryAnim = 0;
            s.PlayAnim(3);
            s.AdvanceAnim(1f);
            Expect(finished == 1 && s.curAnim == s.animations[0] && s.curAnim.Position == 0, "the primary-animation end: the delegate once, primary from 0");

            ExpectErrors(2);
            int before = errorsLogged;
            SpriteRuntimeAnimation current = s.curAnim;
            s.PlayAnim(9);
            Expect(errorsLogged == before + 1 && lastError.IndexOf("9") >= 0 && s.curAnim == current, "an index past the end: an error, the current kept");
            Expect(s.GetStateIndex("TWELVE") == 1 && s.GetAnim("TWELVE") == null && s.GetAnim("Twelve") == s.animations[1], "states ignore case, GetAnim does not");
            s.PlayAnim("walk");
            int position = s.curAnim.Position;
            s.AdvanceAnim(0.067f);
            s.DoAnim("walk");
            Expect(s.curAnim.Position == position + 1, "DoAnim on the running animation changes nothing");
            s.HaltAnim();
            Expect(!s.stepping && s.curAnim.Position == -1, "halting rewinds");

            destroyed = Sprite<AnimatedSprite>("Destroyed", new Vector3(0f, 0f, -40f), Clip("end", 2, 15f, ANIM_END_MODE.DESTROY_OBJECT));
            destroyed.animFinishedDelegate = delegate { ++destroyedFinished; };
            destroyed.PlayAnim(0);
            destroyed.AdvanceAnim(1f);
            Expect(destroyed.deleted && !destroyed.stepping, "the destroying end action ran the destroy handling");

            // Cell-grid sequences on the animated pixel rectangle.
            Expect(cells.curSequence != null && cells.stepping && cells.GetStateIndex("ROWS") == 0, "the animated pixel rectangle plays its sequence");
            before = errorsLogged;
            cells.PlayAnim(3);
            Expect(errorsLogged == before + 1 && cells.curSequence == cells.sequences[0], "an index past its sequences: an error, the current kept");

            // One part of four cells that loops for ever plays round and
            // round, forwards and backwards, and never finishes.
            foreach (bool backward in new bool[] { false, true })
            {
                GameObject go = new GameObject(backward ? "Endless backward" : "Endless");
                go.active = false;
                go.transform.position = new Vector3(0f, 0f, -40f);
                go.AddComponent(typeof(MeshFilter));
                go.AddComponent(KitTexts.MeshRendererType);
                go.renderer.sharedMaterial = atlas;
                AnimatedPixelRectSprite endless = (AnimatedPixelRectSprite)go.AddComponent(typeof(AnimatedPixelRectSprite));
                endless.width = endless.height = 1.5f;
                endless.pixelSize = new Vector2(64f, 64f);
                CellGridSequence seq = new CellGridSequence();
                seq.seqName = "endless";
                seq.frameRate = 4f;
                CellGridAnimation part = new CellGridAnimation();
                part.cellSize = new Vector2(64f, 64f);
                part.columns = 4;
                part.rows = 1;
                part.cellCount = 4;
                part.extraLoops = -1;
                seq.AddPart(part);
                endless.sequences = new CellGridSequence[] { seq };
                go.active = true;
                int endlessFinished = 0;
                endless.animFinishedDelegate = delegate { ++endlessFinished; };
                if (backward)
                    endless.PlayAnimBackward(0);
                else
                    endless.PlayAnim(0);
                List<string> shownCells = new List<string>();
                shownCells.Add(seq.CurrentPart.Position.ToString());
                for (int k = 0; k < 9; ++k)
                {
                    endless.AdvanceAnim(0.25f);
                    shownCells.Add(seq.CurrentPart.Position.ToString());
                }
                string order = string.Join(" ", shownCells.ToArray());
                string expected = backward ? "3 2 1 0 3 2 1 0 3 2" : "0 1 2 3 0 1 2 3 0 1";
                Expect(order == expected && endless.stepping && endlessFinished == 0,
                       (backward ? "backward" : "forward") + ", a part that loops for ever plays its four cells round: " + order + ", expected " + expected
                       + "; stepped " + endless.stepping + ", finished " + endlessFinished);
            }
        }

        void StaticFrames()
        {
            GameObject go = new GameObject("Static");
            go.active = false;
            go.transform.position = new Vector3(0f, 0f, -40f);
            StaticFrameSprite s = (StaticFrameSprite)go.AddComponent(typeof(StaticFrameSprite));
            s.staticFrameData.uvs = new Rect(0.5f, 0.5f, 0.25f, 0.25f);
            s.autoPlay = true;
            go.active = true;
            s.InitUVs();
            Expect(!s.stepping && s.drawnUVs.x == 0.5f && s.currentFrame.uvs.y == 0.5f, "autoPlay without clips: its own frame, nothing plays");
            Texture2D tex = new Texture2D(128, 64, TextureFormat.RGBA32, false);
            Func<string, string> idToPath = id => "Textures/" + id;
            Func<string, Type, object> load = (path, type) => tex;
            Func<string, string> pathToId = path => "id-" + path;
            Expect(s.GetDefaultPixelSize(idToPath, load) == Vector2.zero, "no static texture: no natural size");
            s.staticTextureGUID = "static";
            Expect(s.GetDefaultPixelSize(idToPath, load) == new Vector2(128f, 64f), "128 x 64 at scale 0.5: 128 x 64");
            SpriteAnimationClip clip = new SpriteAnimationClip("three");
            clip.frameGUIDs = new string[] { "a", "b", "c" };
            clip.BuildFrames();
            s.clips = new SpriteAnimationClip[] { clip };
            s.GatherSourceTextures(idToPath, load, pathToId);
            Expect(s.SourceTextures.Length == 4 && s.SourceFrameData.Length == 4 && s.SourceFrameData[3] == s.staticFrameData,
                   "one clip of three: four textures, the static one last");
            s.primaryAnim = 2;
            Expect(s.DefaultClip() == null, "a primary animation past the clips: no default clip");
        }
    }
}
