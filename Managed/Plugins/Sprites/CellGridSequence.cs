using VexelEngine;

// A frame animation cut from a grid of equal cells on the sprite's texture,
// given in texels from the texture's top-left.
[System.Serializable]
public class CellGridAnimation : SpriteRuntimeAnimation
{
    public Vector2 gridOrigin;
    public Vector2 cellSize;
    public int columns;
    public int rows;
    public int cellCount;

    public CellGridAnimation()
    {
    }

    public CellGridAnimation(CellGridAnimation source) : base(source)
    {
        // The base said so already.
        if (source == null)
            return;
        gridOrigin = source.gridOrigin;
        cellSize = source.cellSize;
        columns = source.columns;
        rows = source.rows;
        cellCount = source.cellCount;
    }

    public new CellGridAnimation Clone()
    {
        return new CellGridAnimation(this);
    }

    public SPRITE_FRAME[] BuildFrames(SpriteRoot sprite)
    {
        if (cellCount < 1)
            return null;
        Vector2 start = sprite.PixelPointToUV(gridOrigin);
        Vector2 cell = sprite.PixelSizeToUV(cellSize);
        return BuildGridFrames(start, cell, columns, rows, cellCount);
    }
}

// A named animation made of cell-grid parts played one after another, with
// repeats, ping-pong and an end mode of its own.
[System.Serializable]
public class CellGridSequence
{
    public string seqName;
    public CellGridAnimation[] parts = new CellGridAnimation[0];
    public int extraLoops;
    public bool pingPong;
    public float frameRate = 15f;
    public ANIM_END_MODE endMode = ANIM_END_MODE.KEEP_LAST_FRAME;
    public int listIndex;
    protected int current;
    protected int direction = 1;
    protected int loopsDone;
    protected float totalSeconds;
    protected int frameCounter = -1;

    public CellGridSequence()
    {
    }

    public CellGridSequence(CellGridSequence source)
    {
        if (KitValues.Missing(source, "Cell grid sequence", "", "sequence to copy"))
            return;
        seqName = source.seqName;
        extraLoops = source.extraLoops;
        pingPong = source.pingPong;
        frameRate = source.frameRate;
        endMode = source.endMode;
        current = source.current;
        direction = source.direction;
        loopsDone = source.loopsDone;
        totalSeconds = source.totalSeconds;
        // Missing parts (a script may have left holes) are left out.
        System.Collections.Generic.List<CellGridAnimation> copies = new System.Collections.Generic.List<CellGridAnimation>();
        if (source.parts != null)
            foreach (CellGridAnimation part in source.parts)
                if (part != null)
                    copies.Add(part.Clone());
        parts = copies.ToArray();
        UpdateTotalSeconds();
    }

    public CellGridSequence Clone()
    {
        return new CellGridSequence(this);
    }

    public CellGridAnimation[] BuildFrames(SpriteRoot sprite)
    {
        for (int i = 0; i < parts.Length; ++i)
            parts[i].BuildFrames(sprite);
        UpdateTotalSeconds();
        return parts;
    }

    public void AddPart(CellGridAnimation part)
    {
        if (KitValues.Missing(part, "Cell grid sequence", seqName ?? "", "part to add"))
            return;
        if (parts == null)
            parts = new CellGridAnimation[0];
        CellGridAnimation[] grown = new CellGridAnimation[parts.Length + 1];
        parts.CopyTo(grown, 0);
        grown[parts.Length] = part;
        parts = grown;
        UpdateTotalSeconds();
    }

    // Indices outside the parts, below zero too, are ignored.
    public void AppendFrames(int index, SPRITE_FRAME[] frames)
    {
        if (index < 0 || index >= parts.Length)
            return;
        parts[index].AppendFrames(frames);
        UpdateTotalSeconds();
    }

    public void ReplaceFrames(int index, SPRITE_FRAME[] frames)
    {
        if (index < 0 || index >= parts.Length)
            return;
        parts[index].ReplaceFrames(frames);
        UpdateTotalSeconds();
    }

    public void Rewind()
    {
        current = 0;
        direction = 1;
        loopsDone = 0;
        frameCounter = -1;
        for (int i = 0; i < parts.Length; ++i)
            parts[i].Rewind();
    }

    public void RewindToEnd()
    {
        for (int i = 0; i < parts.Length; ++i)
            parts[i].RewindToEnd();
        direction = -1;
        frameCounter = GetTotalFrameSteps() - 1;
        current = parts.Length - 1;
    }

    private void Enter(int k)
    {
        current = k;
        parts[k].Rewind();
        if (direction < 0)
            parts[k].RewindToEnd();
    }

    private bool AnyPartHasFrames()
    {
        for (int i = 0; i < parts.Length; ++i)
            if (parts[i].FrameCount > 0)
                return true;
        return false;
    }

    public bool TryStepFrame(ref SPRITE_FRAME frame)
    {
        int p = parts.Length;
        if (p < 1 || !AnyPartHasFrames())
            return false;
        if (current < 0 || current >= p)
            current = 0;
        if (parts[current].TryStepFrame(ref frame))
        {
            frameCounter += direction;
            return true;
        }
        // Parts without frames are passed over: at most one round of the
        // parts, since one of them has frames.
        for (int tries = 0; tries <= 2 * p; ++tries)
        {
            if (!MoveToNextPart())
                return false;
            if (parts[current].TryStepFrame(ref frame))
            {
                frameCounter += direction;
                return true;
            }
        }
        return false;
    }

    // The running part has finished: enter the next one; false when the
    // sequence itself has finished.
    private bool MoveToNextPart()
    {
        int p = parts.Length;
        int following = current + direction;
        if (following >= 0 && following < p)
        {
            Enter(following);
        }
        else if (direction > 0 && pingPong)
        {
            direction = -1;
            Enter(Mathf.Clamp(current - 1, 0, p - 1));
        }
        else if (extraLoops != -1 && loopsDone + 1 > extraLoops)
        {
            return false;
        }
        else
        {
            ++loopsDone;
            if (pingPong)
            {
                direction = -direction;
                Enter(Mathf.Clamp(current + direction, 0, p - 1));
            }
            else
            {
                // A repeat starts over from part 0, forward, also after a
                // backward play.
                frameCounter = -1;
                direction = 1;
                current = 0;
                parts[0].Rewind();
            }
        }
        return true;
    }

    public SPRITE_FRAME GetShownFrame()
    {
        if (parts.Length == 0)
            return new SPRITE_FRAME(0f);
        return parts[current < 0 ? 0 : current].GetShownFrame();
    }

    public CellGridAnimation CurrentPart { get { return parts.Length > 0 ? parts[current < 0 ? 0 : current] : null; } }
    public int Current { get { return current; } }
    public int Direction { get { return direction; } }
    public int LoopsDone { get { return loopsDone; } }
    public float TotalSeconds { get { return totalSeconds; } }
    public int FrameCounter { get { return frameCounter; } }

    public void UpdateTotalSeconds()
    {
        if (extraLoops < 0)
        {
            totalSeconds = -1f;
            return;
        }
        float sum = 0f;
        if (parts != null)
            for (int i = 0; i < parts.Length; ++i)
                if (parts[i] != null)
                    sum += parts[i].GetTotalSeconds();
        if (pingPong)
            sum *= 2f;
        totalSeconds = sum + extraLoops * sum;
    }

    public int GetTotalFrameSteps()
    {
        int sum = 0;
        for (int i = 0; i < parts.Length; ++i)
            sum += parts[i].GetTotalFrameSteps();
        return sum;
    }

    public void SetProgress(float t)
    {
        t = Mathf.Clamp01(t);
        if (extraLoops < 1)
        {
            SetPassProgress(t);
            return;
        }
        float cycle = 1f / (extraLoops + 1);
        loopsDone = Mathf.FloorToInt(t / cycle);
        SetPassProgress((t - loopsDone * cycle) / cycle);
    }

    public void SetPassProgress(float q)
    {
        int total = GetTotalFrameSteps();
        if (total <= 0)
            return;
        if (!pingPong || q < 0.5f)
        {
            float r = q;
            if (pingPong)
            {
                direction = 1;
                r = q * 2f;
            }
            int before = 0;
            for (int i = 0; i < parts.Length; ++i)
            {
                int steps = parts[i].GetTotalFrameSteps();
                float share = (float)steps / total;
                if (share >= r)
                {
                    current = i;
                    parts[i].SetProgress(share > 0f ? r / share : 0f);
                    frameCounter = before + (int)(steps * (share > 0f ? r / share : 0f));
                    return;
                }
                r -= share;
                before += steps;
            }
        }
        else
        {
            direction = -1;
            float r = (q - 0.5f) / 0.5f;
            int after = 0;
            for (int i = parts.Length - 1; i >= 0; --i)
            {
                int steps = parts[i].GetTotalFrameSteps();
                float share = (float)steps / total;
                if (share >= r)
                {
                    current = i;
                    float within = share > 0f ? 1f - r / share : 1f;
                    parts[i].SetProgress(within);
                    parts[i].SetDirection(-1);
                    frameCounter = total - after - (int)(steps * (1f - within)) - 1;
                    return;
                }
                r -= share;
                after += steps;
            }
        }
    }
}
