using System;
using System.Collections;
using System.Globalization;
using VexelEngine;

// Scales the screen positions of the kit elements on its object to the
// device's screen once, in its first frame. The axes scale apart: layouts are
// made for the reference size and stretched, not fitted.
public class ScreenPositionScaler : MonoBehaviour
{
    public bool active = true;
    public bool pending = true;
    public Vector2 referenceSize = new Vector2(640, 960);

    void Update()
    {
        if (pending && active)
        {
            Scale(Screen.width, Screen.height);
            pending = false;
        }
    }

    public static Vector3 ScaledPosition(Vector3 p, float width, float height, Vector2 reference)
    {
        return new Vector3(p.x * (width / reference.x), p.y * (height / reference.y), p.z);
    }

    public void Scale(int width, int height)
    {
        SpriteText text = GetComponent(GameConstants.SpriteTextClass) as SpriteText;
        if (text != null && text.screenPlaced)
        {
            text.screenPos = ScaledPosition(text.screenPos, width, height, referenceSize);
            text.ReapplyScreenPosition();
        }
        ScaleSprite(GetComponent(GameConstants.KitSpriteClass) as SpriteRoot, width, height);
        ScaleSprite(GetComponent(GameConstants.MenuButtonClass) as SpriteRoot, width, height);
    }

    void ScaleSprite(SpriteRoot sprite, int width, int height)
    {
        if (sprite == null || !sprite.screenPositionSet)
            return;
        sprite.screenPosition = ScaledPosition(sprite.screenPosition, width, height, referenceSize);
        sprite.ReapplyScreenPosition();
    }
}

// Moves its object once along the named tween path, from its end to its
// start, in 20 seconds.
public class PathTweenMover : MonoBehaviour
{
    public Vector3[] path;

    void Start()
    {
        path = TweenPath.GetPathReversed(GameConstants.MoverPathName);
        TweenEngine.StartMoveTween(gameObject, TweenEngine.MakeArgumentTable(
            TweenKeys.Path, path, TweenKeys.Duration, 20, TweenKeys.FaceTravelDirection, true,
            TweenKeys.MoveToPathStart, true, TweenKeys.LookAhead, 0.2, TweenKeys.Delay, -0.01f));
    }
}

// Destroys its object a while after it starts.
public class TimedSelfDestruct : MonoBehaviour
{
    public float delay;

    void Start()
    {
        StartCoroutine(GameConstants.DestroyAfterRoutine, delay);
    }

    public IEnumerator DestroyAfter(float seconds)
    {
        yield return new WaitForSeconds(seconds);
        Destroy(gameObject);
    }
}

// Keeps its object alive when another level loads.
public class KeepAcrossLevels : MonoBehaviour
{
    void Start()
    {
        DontDestroyOnLoad(gameObject);
    }
}

// Puts a GUI texture's inset at the centre of the screen.
public class CentredGuiTexture : MonoBehaviour
{
    public GUITexture texture;

    void Start()
    {
        texture.pixelInset = CentreInset(Screen.width, Screen.height);
    }

    // Halved as integers first: an odd size rounds down.
    public static Rect CentreInset(int width, int height)
    {
        return new Rect(width / 2, height / 2, 0, 0);
    }
}

// Plays a sprite sheet by moving the material's texture window over a grid
// of frames.
public class SheetAnimator : MonoBehaviour
{
    public Material material;
    public Vector2 grid;
    public float framesPerSecond = 1.0f;

    void Update()
    {
        ShowAt(Time.time);
    }

    // The frame shown at a time: index, column and row.
    public static void FrameAt(double time, float fps, Vector2 grid, out double index, out double column, out double row)
    {
        double total = grid.x * grid.y;
        index = Math.Round((time * fps) % total);
        column = Math.Round(index % grid.x);
        row = Math.Floor(index / grid.x);
    }

    public void ShowAt(double time)
    {
        double index, column, row;
        FrameAt(time, framesPerSecond, grid, out index, out column, out row);
        material.mainTextureScale = new Vector2(1 / grid.x, 1 / grid.y);
        material.mainTextureOffset = OffsetFor(material.mainTextureScale, column, row, grid.y);
    }

    // The window's corner for a frame; rows count down from the top of the
    // sheet, and a small nudge keeps the left edge off the previous frame.
    public static Vector2 OffsetFor(Vector2 scale, double column, double row, float rows)
    {
        return new Vector2((float)(scale.x * column + 0.005), (float)(scale.y * (Math.Round(rows) - row)));
    }
}

// Shows the frame rate in a kit text, updated every interval.
public class FrameRateLabel : MonoBehaviour
{
    public SpriteText text;
    public float interval = 0.2f;
    public float timeLeft;

    void Start()
    {
        timeLeft = interval;
    }

    void Update()
    {
        timeLeft -= Time.deltaTime;
        if (timeLeft <= 0)
        {
            timeLeft = interval;
            text.Text = string.Format(CultureInfo.InvariantCulture, GameConstants.FrameRateFormat, 1 / Time.smoothDeltaTime);
        }
    }
}

// An emitter and how many seconds to run it ahead.
[Serializable]
public class PrewarmEntry
{
    public ParticleEmitter emitter;
    public float seconds;
}

// Runs particle emitters ahead by whole seconds when the scene starts, so
// that they show a full stream from the first frame.
public class ParticlePrewarm : MonoBehaviour
{
    public PrewarmEntry[] entries = new PrewarmEntry[0];

    void Start()
    {
        foreach (PrewarmEntry entry in entries)
        {
            int steps = StepCount(entry.seconds);
            for (int j = 0; j < steps; j++)
                entry.emitter.Simulate(1.0f);
        }
    }

    // One-second steps while fewer than the seconds: 2.5 s take three.
    public static int StepCount(float seconds)
    {
        int n = 0;
        for (int j = 0; (float)j < seconds; j++)
            n++;
        return n;
    }
}

// Plays one of its clips at its position, one at a time per object.
public class RandomSoundAtPosition : MonoBehaviour
{
    public AudioClip[] clips = new AudioClip[0];

    public void PlayRandomSound()
    {
        GameServices.Sounds.PlayRandomOnceAt(gameObject.GetInstanceID().ToString(CultureInfo.InvariantCulture), clips, transform.position);
    }
}
