using System;
using System.Runtime.CompilerServices;
using VexelEngine;

// What an animated sprite does when its animation finishes.
public enum ANIM_END_MODE
{
    KEEP_LAST_FRAME = 0,
    RESTORE_STATIC = 1,
    PLAY_PRIMARY_ANIM = 2,
    HIDE_SPRITE = 3,
    DEACTIVATE_OBJECT = 4,
    DESTROY_OBJECT = 5
}

// The play state of one frame animation of one sprite: its frames, the
// settings copied from its clip, and the cursor that walks the frames.
public class SpriteRuntimeAnimation
{
    protected SPRITE_FRAME[] frameList = new SPRITE_FRAME[0];
    public string animName;
    protected int position = -1;
    protected int direction = 1;
    protected int loopsDone;
    protected bool playsBackward;
    protected float passSeconds;
    public int extraLoops;
    public bool pingPong;
    public float frameRate = 15f;
    public int listIndex = -1;
    public ANIM_END_MODE endMode = ANIM_END_MODE.KEEP_LAST_FRAME;

    public SpriteRuntimeAnimation()
    {
    }

    public SpriteRuntimeAnimation(SpriteRuntimeAnimation source)
    {
        if (KitValues.Missing(source, "Sprite animation", "", "animation to copy"))
            return;
        frameList = new SPRITE_FRAME[source.frameList.Length];
        source.frameList.CopyTo(frameList, 0);
        animName = source.animName;
        extraLoops = source.extraLoops;
        pingPong = source.pingPong;
        frameRate = source.frameRate;
        endMode = source.endMode;
        position = source.position;
        direction = source.direction;
        loopsDone = source.loopsDone;
        playsBackward = source.playsBackward;
        passSeconds = source.passSeconds;
        UpdatePassSeconds();
    }

    public SpriteRuntimeAnimation Clone()
    {
        return new SpriteRuntimeAnimation(this);
    }

    public void CopyFrom(SpriteAnimationClip clip, int index)
    {
        if (clip == null || clip.frames == null)
            return;
        frameList = new SPRITE_FRAME[clip.frames.Length];
        listIndex = index;
        animName = clip.name;
        extraLoops = clip.loopCycles;
        pingPong = clip.loopReverse;
        frameRate = clip.framerate;
        endMode = clip.onAnimEnd;
        try
        {
            for (int i = 0; i < clip.frames.Length; ++i)
                frameList[i] = clip.frames[i].ToStruct();
        }
        catch (Exception e)
        {
            Debug.LogError("Animation \"" + clip.name + "\": a frame could not be read: " + e.Message);
        }
        UpdatePassSeconds();
    }

    // ---- frame lists ----

    public void ReplaceFrames(SPRITE_FRAME[] frames)
    {
        if (frames == null)
            frames = new SPRITE_FRAME[0];
        frameList = frames;
        UpdatePassSeconds();
    }

    public void AppendFrames(SPRITE_FRAME[] frames)
    {
        int added = frames != null ? frames.Length : 0;
        SPRITE_FRAME[] all = new SPRITE_FRAME[frameList.Length + added];
        frameList.CopyTo(all, 0);
        if (added > 0)
            frames.CopyTo(all, frameList.Length);
        frameList = all;
        UpdatePassSeconds();
    }

    static SPRITE_FRAME CellFrame(float u, float v, Vector2 cell)
    {
        SPRITE_FRAME frame = new SPRITE_FRAME(0f);
        frame.uvs = Rect.MinMaxRect(u, v, u + cell.x, v + cell.y);
        return frame;
    }

    // The most frames one animation is cut into: a cell grid of a large
    // atlas cut to single texels has fewer; a count of billions was an array
    // the runtime could not make.
    public const int LargestFrameCount = 16384;

    // A count past the largest is bounded to it, with one error.
    int BoundFrameCount(int total)
    {
        if (total <= LargestFrameCount)
            return total;
        KitValues.Bounded("Sprite animation", animName ?? "", "frame count", total.ToString(System.Globalization.CultureInfo.InvariantCulture),
                          LargestFrameCount.ToString(System.Globalization.CultureInfo.InvariantCulture));
        return LargestFrameCount;
    }

    // A total below one makes an empty list: there is no frame 0 to set.
    public SPRITE_FRAME[] BuildGridFrames(Vector2 start, Vector2 cell, int columns, int rows, int total)
    {
        total = BoundFrameCount(total);
        if (total < 1)
        {
            frameList = new SPRITE_FRAME[0];
            UpdatePassSeconds();
            return frameList;
        }
        frameList = new SPRITE_FRAME[total];
        frameList[0] = CellFrame(start.x, start.y, cell);
        int made = 0;
        for (int row = 0; row < rows && made < total; ++row)
        {
            for (int column = 0; column < columns && made < total; ++column)
            {
                frameList[made] = CellFrame(start.x + cell.x * column, start.y - cell.y * row, cell);
                ++made;
            }
        }
        UpdatePassSeconds();
        return frameList;
    }

    public SPRITE_FRAME[] BuildFlowFrames(Vector2 start, Vector2 cell, int total)
    {
        total = BoundFrameCount(total);
        if (total < 1)
        {
            frameList = new SPRITE_FRAME[0];
            return frameList;
        }
        frameList = new SPRITE_FRAME[total];
        frameList[0] = CellFrame(start.x, start.y, cell);
        float x = start.x, y = start.y;
        for (int i = 1; i < total; ++i)
        {
            x += cell.x;
            if (x + cell.x > 1.01f)
            {
                x = 0f;
                y -= cell.y;
            }
            frameList[i] = CellFrame(x, y, cell);
        }
        return frameList;
    }

    public SPRITE_FRAME[] BuildFlowFrames(Vector2 start, Vector2 cell, int columns, int rows, int total)
    {
        return BuildFlowFrames(start, cell, total);
    }

    // ---- playing ----

    public void Rewind()
    {
        position = -1;
        direction = 1;
        loopsDone = 0;
        playsBackward = false;
    }

    public void RewindToEnd()
    {
        direction = -1;
        position = frameList.Length;
        loopsDone = 0;
        playsBackward = true;
    }

    public void SetDirection(int dir)
    {
        if (dir < 0)
        {
            direction = -1;
            playsBackward = true;
        }
        else
        {
            direction = 1;
        }
    }

    // Every sprite's step calls this once per frame shown: the step inside
    // the list is inlined into the caller, the ends of the list are not.
    [MethodImpl(MethodImplOptions.AggressiveInlining)]
    public bool TryStepFrame(ref SPRITE_FRAME frame)
    {
        SPRITE_FRAME[] frames = frameList;
        int following = position + direction;
        if ((uint)following < (uint)frames.Length)
        {
            position = following;
            // As five 8-byte words: see SPRITE_FRAME.
            VexelRaw.RawCopy.Copy40(ref frame, ref frames[following]);
            return true;
        }
        return StepPastEnd(ref frame);
    }

    // Past either end of the list (or an empty list): turn, repeat or end.
    bool StepPastEnd(ref SPRITE_FRAME frame)
    {
        int n = frameList.Length;
        if (n < 1)
            return false;
        if (direction > 0 && pingPong)
        {
            direction = -1;
            position = Mathf.Clamp(position - 1, 0, n - 1);
            frame = frameList[position];
            return true;
        }
        if (extraLoops != -1 && loopsDone + 1 > extraLoops)
            return false;
        ++loopsDone;
        if (pingPong)
        {
            direction = -direction;
            position = Mathf.Clamp(position + direction, 0, n - 1);
        }
        else
        {
            position = playsBackward ? n - 1 : 0;
        }
        frame = frameList[position];
        return true;
    }

    public void JumpToFrame(int index)
    {
        if (index >= 0 && index < frameList.Length)
            position = index;
    }

    public void SetProgress(float t)
    {
        int n = frameList.Length;
        if (n < 1)
        {
            position = -1;
            return;
        }
        t = Mathf.Clamp01(t);
        if (extraLoops < 1)
        {
            SetPassProgress(t);
            return;
        }
        float cycle = 1f / (extraLoops + 1);
        loopsDone = Mathf.FloorToInt(t / cycle);
        float within = (t - loopsDone * cycle) / cycle;
        if (pingPong)
        {
            if (within < 0.5f)
            {
                position = (int)((n - 1) * (within / 0.5f));
                direction = 1;
            }
            else
            {
                position = (n - 1) - (int)((n - 1) * ((within - 0.5f) / 0.5f));
                direction = -1;
            }
        }
        else
        {
            position = (int)((n - 1) * within);
        }
    }

    public void SetPassProgress(float fraction)
    {
        if (frameList.Length < 1)
        {
            position = -1;
            return;
        }
        position = (int)((frameList.Length - 1) * fraction);
    }

    // ---- queries ----

    // Past the last frame (right after RewindToEnd) the last frame shows;
    // an empty list shows the default frame.
    public SPRITE_FRAME GetShownFrame()
    {
        int n = frameList.Length;
        if (n == 0)
            return new SPRITE_FRAME(0f);
        if (position < 0)
            return frameList[0];
        return frameList[position < n ? position : n - 1];
    }

    // A frame outside the list is the nearest end's (an empty list's, a
    // frame of nothing), with one error.
    public SPRITE_FRAME GetFrameAt(int index)
    {
        if ((uint)index < (uint)frameList.Length)
            return frameList[index];
        KitValues.Bounded("Sprite animation", animName ?? "", "frame index", index.ToString(System.Globalization.CultureInfo.InvariantCulture),
                          frameList.Length == 0 ? "no frame" : "the frame at " + (index < 0 ? 0 : frameList.Length - 1));
        if (frameList.Length == 0)
            return new SPRITE_FRAME(0f);
        return frameList[index < 0 ? 0 : frameList.Length - 1];
    }

    public int FrameCount { get { return frameList.Length; } }
    public int Position { get { return position; } }
    public int Direction { get { return direction; } }
    public float PassSeconds { get { return passSeconds; } }
    public int LoopsDone { get { return loopsDone; } }
    public bool PlaysBackward { get { return playsBackward; } }

    public void UpdatePassSeconds()
    {
        passSeconds = (1f / frameRate) * frameList.Length;
    }

    public float GetTotalSeconds()
    {
        if (extraLoops < 0)
            return -1f;
        float d = pingPong ? passSeconds * 2f : passSeconds;
        return d + extraLoops * d;
    }

    public int GetTotalFrameSteps()
    {
        if (extraLoops == -1)
            return -1;
        int steps = frameList.Length + frameList.Length * extraLoops;
        return pingPong ? steps * 2 : steps;
    }
}
