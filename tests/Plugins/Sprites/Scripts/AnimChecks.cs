using System;
using System.Collections.Generic;
using VexelEngine;

namespace SpriteChecks
{
    // Run-time frame animations, the animation stepper in the running player
    // (one step per frame of the fixed clock, at time scale 0) and the
    // settings mirror.
    public class AnimChecks : SceneCheck
    {
        StepSprite pingPong, paused, hidden, first, second, third, thrower, tail, late, inactive, afterRestart, whileAway;

        StepSprite Make(string spriteName)
        {
            GameObject go = new GameObject(spriteName);
            go.transform.position = new Vector3(0f, 0f, -40f);
            return (StepSprite)go.AddComponent(typeof(StepSprite));
        }

        static SpriteRuntimeAnimation Frames(int count, bool pingPong, int extraLoops)
        {
            SpriteRuntimeAnimation a = new SpriteRuntimeAnimation();
            a.BuildFlowFrames(new Vector2(0f, 0.75f), new Vector2(0.25f, 0.25f), count);
            a.pingPong = pingPong;
            a.extraLoops = extraLoops;
            // A little faster than the 60 Hz clock: one frame due per frame.
            a.frameRate = 61f;
            return a;
        }

        void Start()
        {
            CountErrors();
            Time.timeScale = 0f;
            tail = Make("Tail");
            thrower = Make("Thrower");
            third = Make("Third");
            second = Make("Second");
            first = Make("First");
            hidden = Make("Hidden");
            paused = Make("Paused");
            pingPong = Make("PingPong");
            late = Make("Late");
            afterRestart = Make("After restart");
            inactive = Make("Inactive");
            inactive.gameObject.active = false;
            whileAway = Make("While away");
        }

        void Update()
        {
            StepSprite.checkFrame = ++frame;
            switch (frame)
            {
                case 1:
                    Step("step table", StepTable);
                    Step("builders", Builders);
                    Step("mirror", MirrorChecks);
                    StartPlaying();
                    break;
                case 4:
                    paused.enabled = false;
                    hidden.Hide(true);
                    break;
                case 5:
                    hidden.Hide(false);
                    break;
                case 6:
                    paused.enabled = true;
                    break;
                case 10:
                    Destroy(SpriteAnimationStepper.Instance.gameObject);
                    break;
                case 11:
                    afterRestart.Play(Frames(8, false, -1));
                    break;

                case 16:
                    Step("stepping", SteppingResults);
                    Time.timeScale = 1f;
                    break;
                case 17:
                    // A registration while the stepper's object is inactive:
                    // the loop starts when the object is active again.
                    SpriteAnimationStepper.Instance.gameObject.active = false;
                    whileAway.Play(Frames(8, false, -1));
                    break;
                case 18:
                    SpriteAnimationStepper.Instance.gameObject.active = true;
                    break;
                case 21:
                    Expect(whileAway.steps >= 2 && whileAway.frames.Contains(20),
                           "a sprite registered while the stepper's object was inactive is stepped once it is active again: " + Join(whileAway.frames));
                    Report();
                    break;
            }
        }

        void StartPlaying()
        {
            tail.Play(Frames(8, false, -1));
            thrower.Play(Frames(8, false, -1));
            thrower.onStep = delegate(StepSprite s) { if (StepSprite.checkFrame == 4) throw new InvalidOperationException("a game's finished handler failed (expected)"); };
            third.Play(Frames(8, false, -1));
            second.Play(Frames(8, false, -1));
            first.Play(Frames(8, false, -1));
            first.onStep = delegate(StepSprite s)
            {
                if (StepSprite.checkFrame == 3)
                    late.Play(Frames(8, false, -1));
                if (StepSprite.checkFrame == 5)
                    second.PauseAnim();
            };
            hidden.Play(Frames(8, false, -1));
            paused.Play(Frames(8, false, -1));
            pingPong.Play(Frames(4, true, 0));
            pingPong.animFinishedDelegate = delegate(SpriteBase s) { };
            inactive.Play(Frames(4, false, 0));
            Expect(!inactive.stepping, "a sprite on an inactive object is not registered");
            Expect(SpriteAnimationStepper.IsRunning, "the first registration starts the stepper");
        }

        static string Join(List<int> values)
        {
            return string.Join(",", values.ConvertAll(v => v.ToString()).ToArray());
        }

        bool Consecutive(List<int> frames)
        {
            for (int i = 1; i < frames.Count; ++i)
                if (frames[i] != frames[i - 1] + 1)
                    return false;
            return true;
        }

        void SteppingResults()
        {
            Expect(Join(pingPong.positions) == "0,1,2,3,2,1,0", "ping-pong frames: " + Join(pingPong.positions));
            Expect(Consecutive(pingPong.frames), "one frame per player frame at time scale 0: " + Join(pingPong.frames));
            Expect(pingPong.finishCount == 1 && pingPong.finishedAt == pingPong.frames[pingPong.frames.Count - 1] + 1 && !pingPong.stepping,
                   "the end comes once, on the frame after the last, and unregisters (" + pingPong.finishedAt + ")");
            Expect(tail.frames.Contains(pingPong.finishedAt), "a sprite that finishes leaves the list and the pass goes on");

            // Disabled in frames 4 and 5: no steps then, the next frame on enabling.
            int before = paused.frames.IndexOf(3);
            Expect(before >= 0 && !paused.frames.Contains(4) && !paused.frames.Contains(5) && paused.frames.Contains(6),
                   "a disabled sprite is not stepped: " + Join(paused.frames));
            int resumed = paused.frames.IndexOf(6);
            Expect(resumed > 0 && paused.positions[resumed] == paused.positions[resumed - 1] + 1,
                   "enabling resumes on the next frame: " + Join(paused.positions));
            Expect(!hidden.stepping && !hidden.frames.Contains(5) && hidden.frames.Contains(3), "hiding pauses and showing does not resume: " + Join(hidden.frames));

            Expect(late.firstStepFrame == 4, "a sprite registered during a pass is first stepped in the next frame (" + late.firstStepFrame + ")");
            Expect(!second.frames.Contains(5) && third.frames.Contains(5),
                   "a step that removes the next sprite: that sprite is not stepped, the pass goes on (" + Join(second.frames) + " / " + Join(third.frames) + ")");
            ExpectErrors(2);
            Expect(errorsLogged == 1 && lastError.IndexOf("Thrower") >= 0 && lastError.IndexOf("a game's finished handler failed (expected)") >= 0,
                   "a step that throws is logged with its sprite: " + errorsLogged + " " + lastError);
            Expect(tail.frames.Contains(4) && thrower.frames.Contains(5), "the pass goes on after a throwing step, and so does the thrower");

            Expect(SpriteAnimationStepper.IsRunning, "a new stepper runs after the old was destroyed");

            Expect(afterRestart.steps >= 3 && tail.frames.Contains(14), "after the stepper was destroyed a new one steps new and old sprites: "
                   + afterRestart.steps + " / " + Join(tail.frames));

            // The last sprite linked to a sprite that does not animate: the
            // pass logs it and ends there, nothing escapes to the loop.
            SpriteRoot link = (SpriteRoot)new GameObject("Not animated").AddComponent(typeof(PlainSprite));
            tail.name = "Tail with a bad link (expected)";
            int errorsBefore = errorsLogged;
            bool escaped = false;
            SpriteRoot after = tail.m_Next;
            tail.m_Next = link;
            try
            {
                SpriteAnimationStepper.StepAll(0f);
            }
            catch (Exception)
            {
                escaped = true;
            }
            tail.m_Next = after;
            Expect(!escaped && errorsLogged == errorsBefore + 1 && lastError.IndexOf("Tail with a bad link") >= 0,
                   "a link that is not an animated sprite is logged and ends the pass: " + escaped + " " + lastError);
        }

        List<int> Run(SpriteRuntimeAnimation a, int limit)
        {
            List<int> seen = new List<int>();
            SPRITE_FRAME f = new SPRITE_FRAME(0f);
            for (int i = 0; i < limit && a.TryStepFrame(ref f); ++i)
                seen.Add(a.Position);
            return seen;
        }

        SpriteRuntimeAnimation Plain(int count, bool pp, int loops)
        {
            SpriteRuntimeAnimation a = new SpriteRuntimeAnimation();
            a.ReplaceFrames(new SPRITE_FRAME[count]);
            a.pingPong = pp;
            a.extraLoops = loops;
            return a;
        }

        void StepTable()
        {
            SpriteRuntimeAnimation none = Plain(0, false, 0);
            Expect(Run(none, 10).Count == 0 && none.LoopsDone == 0, "no frames: the end at once, no repeat counted");
            Expect(Join(Run(Plain(1, false, 0), 10)) == "0", "one frame: 0, then the end");
            Expect(Join(Run(Plain(1, true, 0), 10)) == "0,0", "one frame ping-pong: 0, 0, then the end");
            Expect(Join(Run(Plain(4, true, 0), 20)) == "0,1,2,3,2,1,0", "four frames ping-pong");
            Expect(Join(Run(Plain(3, false, 1), 20)) == "0,1,2,0,1,2", "one repeat restarts at 0");
            SpriteRuntimeAnimation endless = Plain(3, false, -1);
            Expect(Run(endless, 100).Count == 100 && endless.GetTotalSeconds() == -1f && endless.GetTotalFrameSteps() == -1, "-1 never ends, totals -1");

            SpriteRuntimeAnimation back = Plain(3, false, 1);
            back.RewindToEnd();
            Expect(Join(Run(back, 20)) == "2,1,0,2,1,0", "backward: last frame first, a plain repeat restarts at the last");
            SpriteRuntimeAnimation turned = Plain(3, false, 1);
            turned.RewindToEnd();
            turned.SetDirection(1);
            Expect(turned.PlaysBackward && turned.Direction == 1, "SetDirection(1) after backward keeps playsBackward");
            Expect(Join(Run(turned, 20)) == "2", "and its repeat restarts at the last frame");

            // A step hands the whole frame over, field for field; it copies
            // the frame as 40 bytes, which the frame must stay.
            int frameBytes;
            unsafe
            {
                frameBytes = sizeof(SPRITE_FRAME);
            }
            Expect(frameBytes == 40, "a frame is the 40 bytes a step copies: " + frameBytes);
            SPRITE_FRAME[] marked = new SPRITE_FRAME[2];
            for (int i = 0; i < 2; ++i)
            {
                float b = 10f * i;
                marked[i].uvs = new Rect(b + 1f, b + 2f, b + 3f, b + 4f);
                marked[i].sizeScale = new Vector2(b + 5f, b + 6f);
                marked[i].topLeftShift = new Vector2(b + 7f, b + 8f);
                marked[i].bottomRightShift = new Vector2(b + 9f, -(b + 10f));
            }
            SpriteRuntimeAnimation copying = new SpriteRuntimeAnimation();
            copying.ReplaceFrames(marked);
            SPRITE_FRAME got = new SPRITE_FRAME(0f);
            bool copied = copying.TryStepFrame(ref got) && copying.TryStepFrame(ref got);
            Expect(copied && got.uvs == marked[1].uvs && got.sizeScale == marked[1].sizeScale
                   && got.topLeftShift == marked[1].topLeftShift && got.bottomRightShift == marked[1].bottomRightShift,
                   "a step copies every field of the frame: " + got.uvs + " " + got.sizeScale + " " + got.topLeftShift + " " + got.bottomRightShift);

            SpriteRuntimeAnimation thirty = Plain(30, false, 0);
            Near(thirty.PassSeconds, 2f, "30 frames at 15 per second");
            thirty.pingPong = true;
            thirty.extraLoops = 1;
            Near(thirty.GetTotalSeconds(), 8f, "ping-pong with one repeat: seconds");
            Expect(thirty.GetTotalFrameSteps() == 120, "ping-pong with one repeat: 120 steps");

            SpriteRuntimeAnimation copy = thirty.Clone();
            Expect(copy.FrameCount == 30 && copy.listIndex == -1 && copy.extraLoops == 1, "a clone copies frames and settings, not the list index");
            SpriteRuntimeAnimation jump = Plain(4, false, 0);
            jump.JumpToFrame(9);
            Expect(jump.Position == -1, "a jump outside the frames does nothing");
            SpriteAnimationClip clip = new SpriteAnimationClip("walk");
            clip.frames = new SpriteFrameData[] { new SpriteFrameData(), new SpriteFrameData() };
            clip.frames[1].uvs = new Rect(0.5f, 0f, 0.5f, 1f);
            clip.loopCycles = 2;
            clip.onAnimEnd = ANIM_END_MODE.HIDE_SPRITE;
            SpriteRuntimeAnimation fromClip = new SpriteRuntimeAnimation();
            fromClip.CopyFrom(clip, 3);
            Expect(fromClip.animName == "walk" && fromClip.listIndex == 3 && fromClip.extraLoops == 2 && fromClip.endMode == ANIM_END_MODE.HIDE_SPRITE
                   && fromClip.GetFrameAt(1).uvs.x == 0.5f, "a clip's settings and frames");
        }

        void Builders()
        {
            SpriteRuntimeAnimation a = new SpriteRuntimeAnimation();
            SPRITE_FRAME[] flow = a.BuildFlowFrames(new Vector2(0f, 0.75f), new Vector2(0.25f, 0.25f), 6);
            float[] us = { 0f, 0.25f, 0.5f, 0.75f, 0f, 0.25f };
            float[] vs = { 0.75f, 0.75f, 0.75f, 0.75f, 0.5f, 0.5f };
            for (int i = 0; i < 6; ++i)
                Near(flow[i].uvs, new Rect(us[i], vs[i], 0.25f, 0.25f), "flow frame " + i);
            Expect(flow[5].sizeScale.x == 0.5f, "built frames carry the default offsets");
            SPRITE_FRAME[] grid = a.BuildGridFrames(new Vector2(0.25f, 0.5f), new Vector2(0.25f, 0.25f), 2, 2, 5);
            Near(grid[3].uvs, new Rect(0.5f, 0.25f, 0.25f, 0.25f), "grid frame 3: second row, second column");
            Expect(grid[4].uvs.width == 0f, "grid frames past columns x rows stay zero");
            Expect(a.BuildGridFrames(Vector2.zero, Vector2.one, 1, 1, 0).Length == 0 && a.BuildFlowFrames(Vector2.zero, Vector2.one, -3).Length == 0,
                   "a total below one builds an empty list");
            a.SetProgress(0.5f);
            Expect(a.Position == -1, "progress on an empty list: position -1");
            Expect(a.GetShownFrame().sizeScale.x == 0.5f, "an empty list shows the default frame");

            SpriteRuntimeAnimation p = Plain(5, false, 1);
            p.SetProgress(0.75f);
            Expect(p.LoopsDone == 1 && p.Position == 2, "progress 0.75 over two passes: second pass, frame 2 (" + p.LoopsDone + ", " + p.Position + ")");
            p.pingPong = true;
            p.SetProgress(0.375f);
            Expect(p.LoopsDone == 0 && p.Position == 2 && p.Direction == -1, "ping-pong progress: on the way back (" + p.Position + ")");
            p.SetProgress(2f);
            Expect(p.LoopsDone == 2 && p.Position == 0, "progress past 1 clamps to 1 (" + p.LoopsDone + ", " + p.Position + ")");
            SpriteRuntimeAnimation q = Plain(5, false, 0);
            q.SetProgress(0.5f);
            Expect(q.Position == 2, "a single pass: pass progress");
            q.RewindToEnd();
            Expect(q.GetShownFrame().Equals(q.GetFrameAt(4)), "one past the end shows the last frame");
        }

        void MirrorChecks()
        {
            PlainSprite s = (PlainSprite)new GameObject("Mirrored").AddComponent(typeof(PlainSprite));
            s.transform.position = new Vector3(0f, 0f, -40f);
            SpriteRootMirror m = new SpriteRootMirror();
            m.Mirror(s);
            Expect(!m.DidChange(s), "a fresh mirror sees no change");
            s.sizeFromTexels = true;
            m.Validate(s);
            Expect(s.sizeFromFrame, "pixel-perfect turns on following the frame");
            Expect(m.DidChange(s), "and that is a change");
            m.Mirror(s);

            s.viewCamera = Camera.main;
            m.Mirror(s);
            s.screenSize = new Vector2(480f, 320f);
            s.screenPlacement.horizontal = SpriteRoot.HORIZONTAL_REF.FROM_RIGHT;
            Expect(!m.DidChange(s) && m.screenPlacement.horizontal == SpriteRoot.HORIZONTAL_REF.FROM_LEFT,
                   "a placement change without a screen position is neither applied nor copied");
            s.screenPositionSet = true;
            s.screenPosition = new Vector3(10f, 20f, 5f);
            Expect(!m.DidChange(s), "a screen-position change re-places but is no change");
            Near(Camera.main.WorldToScreenPoint(s.transform.position), new Vector3(470f, 300f, 5f), 0.01f, "the mirror re-placed the sprite");
            Expect(m.screenPositionSet && m.screenPosition == s.screenPosition && m.screenPlacement.horizontal == SpriteRoot.HORIZONTAL_REF.FROM_RIGHT,
                   "the mirror took the new position and placement");

            s.managed = true;
            Expect(m.DidChange(s), "managed false to true is a change");
            Expect(s.managed && s.MeshRecord == null && s.renderer == null && s.GetComponent(typeof(MeshFilter)) == null,
                   "and drops mesh, renderer and filter at once");
            m.Mirror(s);
            s.drawOrder = 4;
            s.managed = false;
            Expect(m.DidChange(s) && s.MeshRecord is OwnMeshQuad, "managed true to false makes an own quad again");
            m.Mirror(s);
            s.drawOrder = 4;
            m.drawOrder = 0;
            Expect(m.DidChange(s) && s.drawOrder == 0, "an own-mesh sprite's draw order goes back to 0");
        }
    }
}
