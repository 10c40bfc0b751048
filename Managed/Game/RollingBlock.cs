using VexelEngine;

// A cube obstacle on a world chunk's cell grid that tips over onto a
// neighbouring cell on every bar of the race music, climbing or descending
// one height step at most. It carries a breakable part.
public class RollingBlock : MonoBehaviour
{
    public Transform block;
    public Transform pivot;
    public SmashBlock smashPart;
    public AudioClip rollClip;
    public WorldChunk chunk;
    public int level;
    public Vector3 axis = Vector3.zero;
    public bool rolling;
    public Vector3 finalLocalPosition = Vector3.zero;
    public Quaternion finalRotation = Quaternion.identity;
    public Vector3 cell = Vector3.zero;
    public float cellSize = 1;

    void OnEnable()
    {
        GameEvents.MusicBar += OnMusicBar;
    }

    void OnDisable()
    {
        GameEvents.MusicBar -= OnMusicBar;
    }

    // The chunk's announcement to its contents.
    public void RegisterWithChunk(WorldChunk chunk)
    {
        SetChunk(chunk);
    }

    // Its rolls draw from a stream of its own, seeded from the track's when
    // it is placed: a bar is raised when the music reaches it, which a frame
    // may put before or after a chunk is laid out in it, and a roll drawn
    // from the track's stream would then change what is laid out after.
    RandomStream m_Rolls;

    void SeedRolls()
    {
        uint seed = GameRandom.track.NextSeed();
        if (m_Rolls == null)
            m_Rolls = new RandomStream(seed);
        else
            m_Rolls.Seed(seed);
    }

    public void SetChunk(WorldChunk chunk)
    {
        SeedRolls();
        this.chunk = chunk;
        // Chunks made in code carry no reference to their block; without
        // one the chunk would never place it.
        chunk.rollingBlock = this;
    }

    public void SetScale(float s)
    {
        cellSize = 1;
        transform.localScale = new Vector3(s, s, s);
    }

    public virtual void Place()
    {
        rolling = false;
        SeedRolls();
        int x = Mathf.RoundToInt(GameRandom.track.Range(0, chunk.widthCells));
        int z = Mathf.RoundToInt(GameRandom.track.Range(0, chunk.depthCells));
        level = (int)chunk.HeightAt(x, z);
        float half = cellSize / 2;
        block.localPosition = new Vector3(x, level, z) + new Vector3(half, half, half);
        pivot.localPosition = block.localPosition;
        block.rotation = Quaternion.identity;
        FindCell();
        smashPart.Restore();
    }

    // A roll runs from the bar that started it, at 125 degrees a second of
    // game time: the first step after the bar takes the time since the bar
    // (not the frame's, which may have begun before it or ended long
    // after), and a roll whose time is up by the next bar has ended then,
    // though no frame has shown its end yet. Judged by the frames, a long
    // frame left a climb still rolling at the next bar, which it then
    // ignored, and the block stood elsewhere from then on.
    const float kRollSpeed = 125;
    double m_RollStart;
    float m_RollAngle;
    bool m_RollStepped;

    void FinishRoll()
    {
        GameServices.Sounds.PlayOnceAttached(block.gameObject.GetInstanceID() + GameConstants.RollSoundText + GameRandom.value, rollClip, block);
        block.localPosition = finalLocalPosition;
        block.rotation = finalRotation;
        rolling = false;
        FindCell();
    }

    void FindCell()
    {
        Vector3 p = block.localPosition;
        float half = cellSize / 2;
        cell = new Vector3(Mathf.Round((p.x - half) / cellSize), Mathf.Round((p.y - half) / cellSize), Mathf.Round((p.z - half) / cellSize));
    }

    public void OnMusicBar()
    {
        if (m_Rolls == null)
            SeedRolls();
        if (rolling && m_RollStart + m_RollAngle / kRollSpeed <= GameEvents.musicBarTime)
            FinishRoll();
        int d = m_Rolls.Range(0, 4);
        int x = (int)cell.x, z = (int)cell.z;
        if (d == 0)
            x -= 1;
        else if (d == 1)
            x += 1;
        else if (d == 2)
            z += 1;
        else
            z -= 1;
        ChunkCell target = chunk.CellAt(x, z);
        if (target != null)
            RollTo(d, target.height);
    }

    public void RollTo(int d, int targetLevel)
    {
        if (rolling || System.Math.Abs(targetLevel - level) >= 2)
            return;
        float angle = 90;
        if (targetLevel > level)
        {
            cell += new Vector3(0, 1, 0);
            angle = 180;
        }
        if (targetLevel < level)
            angle = 180;
        level = targetLevel;
        Vector3 position = block.localPosition;
        Quaternion rotation = block.rotation;
        Vector3 corner = cell * cellSize;
        switch (d)
        {
            case 0:
                axis = Vector3.forward;
                pivot.localPosition = corner;
                break;
            case 1:
                axis = -Vector3.forward;
                pivot.localPosition = corner + Vector3.right * cellSize;
                break;
            case 2:
                axis = Vector3.right;
                pivot.localPosition = corner + Vector3.forward * cellSize;
                break;
            default:
                axis = Vector3.left;
                pivot.localPosition = corner;
                break;
        }
        rolling = true;
        m_RollStart = GameEvents.musicBarTime;
        m_RollAngle = angle;
        m_RollStepped = false;
        block.RotateAround(pivot.position, axis, angle);
        finalLocalPosition = block.localPosition;
        finalRotation = block.rotation;
        block.localPosition = position;
        block.rotation = rotation;
    }

    void Update()
    {
        FindCell();
        if (!rolling)
            return;
        float step = Time.deltaTime * kRollSpeed;
        if (!m_RollStepped)
        {
            // The first step: the time since the bar, whichever side of
            // the bar's raising this update falls in its frame.
            double since = Time.time - m_RollStart;
            step = since > 0 ? (float)(since * kRollSpeed) : 0;
            m_RollStepped = true;
        }
        if (Quaternion.Angle(block.rotation, finalRotation) >= step)
            block.RotateAround(pivot.position, axis, step);
        else
            FinishRoll();
    }
}
