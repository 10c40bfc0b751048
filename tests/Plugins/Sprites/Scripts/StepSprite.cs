using System;
using System.Collections.Generic;
using VexelEngine;

namespace SpriteChecks
{
    // A test sprite whose step follows the animated base's timing rules:
    // whole frames out of the accumulated time, the end paused on the last
    // frame. It records each frame it shows with the check's frame number.
    public class StepSprite : SpriteBase
    {
        public static int checkFrame;
        [NonSerialized] public SpriteRuntimeAnimation anim;
        [NonSerialized] public List<int> positions = new List<int>();
        [NonSerialized] public List<int> frames = new List<int>();
        [NonSerialized] public int steps;
        [NonSerialized] public int firstStepFrame = -1;
        [NonSerialized] public int finishedAt = -1;
        [NonSerialized] public int finishCount;
        [NonSerialized] public Action<StepSprite> onStep;

        [NonSerialized] public CellGridSequence sequence;

        public void Play(CellGridSequence played)
        {
            sequence = played;
            sequence.Rewind();
            SetFrameRate(sequence.frameRate);
            frameTimeAccumulator = 0f;
            AddToAnimatedList();
        }

        public void Play(SpriteRuntimeAnimation animation)
        {
            anim = animation;
            anim.Rewind();
            SetFrameRate(anim.frameRate);
            frameTimeAccumulator = 0f;
            AddToAnimatedList();
        }

        public override bool AdvanceAnim(float seconds)
        {
            ++steps;
            if (firstStepFrame < 0)
                firstStepFrame = checkFrame;
            if (onStep != null)
                onStep(this);
            if (anim == null && sequence == null)
                return false;
            frameTimeAccumulator += Math.Max(0f, seconds);
            pendingFrameSteps = (int)(frameTimeAccumulator / secondsPerFrame);
            if (pendingFrameSteps < 1)
                return true;
            while (pendingFrameSteps > 0)
            {
                bool stepped = sequence != null ? sequence.TryStepFrame(ref currentFrame) : anim.TryStepFrame(ref currentFrame);
                if (!stepped)
                {
                    PauseAnim();
                    finishedAt = checkFrame;
                    ++finishCount;
                    if (animFinishedDelegate != null)
                        animFinishedDelegate(this);
                    return false;
                }
                positions.Add(sequence != null ? sequence.Current * 100 + sequence.CurrentPart.Position : anim.Position);
                frames.Add(checkFrame);
                --pendingFrameSteps;
                frameTimeAccumulator -= secondsPerFrame;
            }
            return true;
        }

        public override void SetState(int index) { }
        public override int GetStateIndex(string stateName) { return -1; }
        public override Vector2 GetDefaultPixelSize(Func<string, string> idToPath, Func<string, Type, object> loadAsset) { return Vector2.zero; }
    }
}
