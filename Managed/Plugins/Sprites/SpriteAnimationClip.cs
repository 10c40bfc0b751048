using System;

// An animation as authored for a sprite: its frames in stored form and how
// it plays.
[Serializable]
public class SpriteAnimationClip
{
    public string name;
    public string[] framePaths = new string[0];
    public string[] frameGUIDs = new string[0];
    public SpriteFrameData[] frames = new SpriteFrameData[0];
    public int loopCycles;
    public bool loopReverse;
    public float framerate = 15f;
    public ANIM_END_MODE onAnimEnd = ANIM_END_MODE.KEEP_LAST_FRAME;

    public SpriteAnimationClip()
    {
        BuildFrames();
    }

    public SpriteAnimationClip(string name)
    {
        this.name = name;
        BuildFrames();
    }

    public void BuildFrames()
    {
        if (framePaths == null)
            framePaths = new string[0];
        if (frameGUIDs == null)
            frameGUIDs = new string[0];
        if (frames == null || frames.Length != frameGUIDs.Length)
        {
            int count = Math.Max(frameGUIDs.Length, framePaths.Length);
            frames = new SpriteFrameData[count];
            for (int i = 0; i < count; ++i)
                frames[i] = new SpriteFrameData();
        }
    }

    public void Copy(SpriteAnimationClip source)
    {
        if (KitValues.Missing(source, "Animation clip", name, "clip to copy"))
            return;
        name = source.name;
        loopCycles = source.loopCycles;
        loopReverse = source.loopReverse;
        framerate = source.framerate;
        onAnimEnd = source.onAnimEnd;
        framePaths = source.framePaths != null ? (string[])source.framePaths.Clone() : new string[0];
        frameGUIDs = source.frameGUIDs != null ? (string[])source.frameGUIDs.Clone() : new string[0];
        SpriteFrameData[] from = source.frames ?? new SpriteFrameData[0];
        frames = new SpriteFrameData[from.Length];
        for (int i = 0; i < from.Length; ++i)
            frames[i] = new SpriteFrameData(from[i]);
    }
}
