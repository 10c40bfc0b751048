using System.Collections;
using System.Collections.Generic;
using VexelEngine;

// Course objects on the real engine: a body drifting along the course
// collects an orb, passes a jump gate and a bumper; a rolling block rolls on
// a chunk's cells with the music bars.
public class CourseChecks : SceneCheck
{
    public Material plain;

    RecordingSounds m_Sounds = new RecordingSounds();
    RecordingTweens m_Tweens = new RecordingTweens();
    List<OrbEntity> m_Orbs = new List<OrbEntity>();
    List<JumpEntity> m_Jumps = new List<JumpEntity>();
    int m_Bumps, m_Smashes;

    void Awake()
    {
        GameServices.Sounds = m_Sounds;
        GameServices.Tweens = m_Tweens;
        GameEvents.OrbCollected += delegate(OrbEntity orb) { m_Orbs.Add(orb); };
        GameEvents.JumpUsed += delegate(JumpEntity gate) { m_Jumps.Add(gate); };
        GameEvents.BumperHit += delegate(BumperEntity bumper) { m_Bumps++; };
        GameEvents.ObjectSmashed += delegate { m_Smashes++; };
    }

    int Count(string kind, Vector3 vector)
    {
        int n = 0;
        foreach (RecordingTweens.Call call in m_Tweens.calls)
            if (call.kind == kind && call.vector == vector)
                n++;
        return n;
    }

    protected override IEnumerator Run()
    {
        Transform collector = GameObject.Find("Collector").transform;
        OrbEntity orb = (OrbEntity)GameObject.Find("Orb").GetComponent(typeof(OrbEntity));
        JumpEntity gate = (JumpEntity)GameObject.Find("Gate").GetComponent(typeof(JumpEntity));
        GameObject gateVisual = gate.gateVisual;
        Vector3 orbHome = orb.transform.position;

        CheckBumperAngles();
        yield return StartCoroutine(CheckSmallBehaviours());
        yield return StartCoroutine(CheckSpriteSheet());
        yield return StartCoroutine(CheckRollingBlock());

        for (int i = 0; i < 150 && (m_Jumps.Count == 0 || m_Bumps == 0); i++)
            yield return null;

        CheckEqual(1, m_Orbs.Count, "the orb was collected once");
        Check(m_Orbs.Count > 0 && m_Orbs[0] == orb, "the event carries the orb");
        Check(!orb.collectable && orb.attractor == collector, "the orb hangs on its collector");
        CheckEqual(1, Count("scale", new Vector3(3, 3, 3)), "the orb pops up");
        CheckEqual(1, Count("scale", Vector3.zero), "and shrinks away");
        Check(orb.transform.position.z > orbHome.z + 20, "the orb follows its collector down the course");
        orb.SendMessage("OnTriggerEnter", collector.collider);
        CheckEqual(1, m_Orbs.Count, "a second entry while collected does nothing");
        int stops = m_Tweens.Count("stop");
        orb.RestoreState();
        Check(orb.collectable && orb.attractor == null, "a restore makes the orb collectable");
        CheckEqual(orbHome, orb.transform.position, "at home");
        CheckEqual(stops + 1, m_Tweens.Count("stop"), "and stops its tweens");

        CheckEqual(1, m_Jumps.Count, "the gate raised its jump once");
        Check(!gateVisual.active, "the gate is hidden once used");
        GameObject flash = GameObject.Find("FlashBit(Clone)");
        Check(flash != null, "a flash at the gate");
        if (flash != null)
            CheckEqual(new Vector3(1.4f, 1.4f, 1.4f), flash.transform.localScale, "the flash scales with the gate's parent");
        Check(m_Sounds.Count("at " + GameConstants.JumpSoundPrefix) == 1, "a jump sound");
        CheckEqual(1, Count("shake", new Vector3(0.8f, 0.8f, 0.8f)), "the gate shakes the rig");
        Vector3 gatePosition = gate.transform.position;
        gate.SendMessage("OnTriggerEnter", collector.collider);
        gate.SendMessage("OnTriggerEnter", collector.collider);
        CheckEqual(3, m_Jumps.Count, "two contacts in a frame: two more events");
        CheckEqual(3, Count("shake", new Vector3(0.8f, 0.8f, 0.8f)), "and two more shakes");
        gate.Reset();
        Check(gateVisual.active, "the gate shows again when restored");
        CheckEqual(gatePosition, gate.transform.position, "a gate's restore leaves its pose");

        CheckEqual(1, m_Bumps, "the bumper announced one hit, with no receiver for its offer");
        yield return null;
    }

    IEnumerator CheckSmallBehaviours()
    {
        GameObject holder = new GameObject("Behaviours");
        ChargeGauge gauge = (ChargeGauge)holder.AddComponent(typeof(ChargeGauge));
        gauge.material = plain;
        gauge.SetValue(0);
        CheckEqual(0f, gauge.value, "the gauge takes its value");
        gauge.TweenTo(0.5f, 2);
        RecordingTweens.Call tween = m_Tweens.Last("value");
        Check(tween.from == 0 && tween.to == 0.5f && tween.duration == 2 && tween.receiver == "SetValue", "the gauge tweens its value through SetValue");

        GameObject bar = GameObject.CreatePrimitive(PrimitiveType.Cube);
        bar.transform.position = new Vector3(0, -100, 0);
        BarField field = (BarField)holder.AddComponent(typeof(BarField));
        field.barPrefab = bar;
        GameObject mirrored = new GameObject("Mirrored");
        RandomMirror mirror = (RandomMirror)holder.AddComponent(typeof(RandomMirror));
        mirror.target = mirrored.transform;
        GameRandom.Script(0.3f);
        yield return null;
        GameRandom.EndScript();
        CheckEqual(new Vector3(-1, 1, 1), mirrored.transform.localScale, "a draw below 0.5 mirrors on x only");
        CheckEqual(64, field.topBars.Length, "64 bars above");
        CheckEqual(64, field.bottomBars.Length, "and below");
        CheckEqual(0.336f, field.topBars[1].transform.position.x - field.topBars[0].transform.position.x, 1e-5f, "0.336 apart");
        CheckEqual(-8f, field.bottomBars[0].transform.position.x, 1e-6f, "from x = -8");
        CheckEqual(0.236f, field.topBars[5].transform.localScale.x, 1e-6f, "0.236 wide");
        CheckEqual(-3f, field.bottomBars[5].transform.position.y, "the lower row at y = -3");
    }

    IEnumerator CheckSpriteSheet()
    {
        GameObject holder = new GameObject("Sheet");
        holder.transform.position = new Vector3(100, 0, 0);
        GameObject board = GameObject.CreatePrimitive(PrimitiveType.Cube);
        board.transform.parent = holder.transform;
        board.transform.localPosition = Vector3.zero;
        board.transform.localScale = new Vector3(4, 4, 4);
        SpriteSheetBurst burst = (SpriteSheetBurst)holder.AddComponent(typeof(SpriteSheetBurst));
        burst.billboard = board;
        burst.columns = 4;
        burst.rows = 2;
        burst.clips = new AudioClip[0];
        int shakes = m_Tweens.Count("shake");
        yield return null;
        CheckEqual(8, burst.frameCount, "a 4 x 2 sheet has eight frames");
        CheckEqual(shakes + 1, m_Tweens.Count("shake"), "the burst shakes the rig");
        CheckEqual(0.2f, m_Tweens.Last("shake").vector.x, "by its size / 20");
        string shown = "";
        int last = -1;
        for (int i = 0; i < 120 && holder != null; i++)
        {
            if (burst.frame != last)
            {
                last = burst.frame;
                shown += last;
            }
            yield return null;
        }
        CheckEqual("012345678", shown, "frames 0 to 7 in turn, then the eighth step");
        Check(holder == null, "which removes it");
    }

    void CheckBumperAngles()
    {
        Vector3 forward = Vector3.forward, up = Vector3.up;
        // The side axis is Cross(forward, up) = -x.
        CheckEqual(130f, BumperEntity.DeflectionAngle(forward, up, Vector3.forward), "d = 0 gives +130");
        CheckEqual(-65f, BumperEntity.DeflectionAngle(forward, up, new Vector3(-0.5f, 0, 0.8660254f)), 1e-4f, "d = 0.5 gives -65");
        CheckEqual(0f, BumperEntity.DeflectionAngle(forward, up, Vector3.right), "d = -1 gives 0");
    }

    IEnumerator CheckRollingBlock()
    {
        GameObject holder = new GameObject("Rolling chunk");
        holder.transform.position = new Vector3(50, 0, 0);
        WorldChunk chunk = (WorldChunk)holder.AddComponent(typeof(WorldChunk));
        ChunkSettings settings = new ChunkSettings();
        settings.blockMaterial = plain;
        settings.groundMaterial = plain;
        settings.cellSize = 1;
        chunk.GenerateRandom(settings, 0, null);
        chunk.CellAt(4, 2).height = 2;
        chunk.CellAt(3, 3).height = 1;
        RollingBlock rolling = (RollingBlock)GameObject.Find("Rolling").GetComponent(typeof(RollingBlock));
        rolling.transform.parent = holder.transform;
        rolling.transform.localPosition = Vector3.zero;
        chunk.AnnounceToChildren();
        Check(chunk.rollingBlock == rolling, "the block stored itself in the chunk announcing itself");

        GameRandom.Script(0.4f);
        chunk.ResetContents();
        GameRandom.EndScript();
        CheckEqual(new Vector3(2.5f, 0.5f, 2.5f), rolling.block.localPosition, "placed on cell (2, 2)");
        Check(rolling.smashPart.blockVisual.active, "with its breakable part whole");
        yield return null;

        GameRandom.Script(0.3f);
        GameEvents.RaiseMusicBar();
        Check(rolling.rolling, "a bar starts a roll towards +x");
        Vector3 final = rolling.finalLocalPosition;
        GameEvents.RaiseMusicBar();
        CheckEqual(final, rolling.finalLocalPosition, "a bar during a roll is ignored");
        for (int i = 0; i < 60 && rolling.rolling; i++)
            yield return null;
        Check(!rolling.rolling, "the roll ends");
        Check(rolling.block.localPosition == rolling.finalLocalPosition && rolling.block.rotation == rolling.finalRotation, "the pose ends exactly at the roll's end");
        CheckEqual(3.5f, rolling.block.localPosition.x, 1e-5f, "one cell on");
        yield return null;
        CheckEqual(new Vector3(3, 0, 2), rolling.cell, "the cell follows");

        GameEvents.RaiseMusicBar();
        Check(!rolling.rolling, "never onto a cell two levels higher");

        GameRandom.Script(0.6f);
        GameEvents.RaiseMusicBar();
        GameRandom.EndScript();
        Check(rolling.rolling && rolling.level == 1, "a climb onto the higher cell");
        Quaternion before = rolling.block.rotation;
        for (int i = 0; i < 120 && rolling.rolling; i++)
            yield return null;
        CheckEqual(180f, Quaternion.Angle(before, rolling.block.rotation), 0.01f, "a climb turns the block by 180 degrees");
        CheckEqual(1.5f, rolling.block.localPosition.y, 1e-5f, "and lifts it a level");
        yield return null;
        CheckEqual(new Vector3(3, 1, 3), rolling.cell, "onto cell (3, 3) at height 1");
        Check(m_Sounds.Count("attached " + rolling.block.gameObject.GetInstanceID() + GameConstants.RollSoundText) == 2, "a roll sound at the end of each roll");

        // Frames of a millisecond and of two (a busy window's shortest): a
        // roll of 90 or 180 degrees still ends, at its end pose, after the
        // time its turn takes; the frame's updates are run here many to a
        // frame, each with the frame's time.
        float[] scales = { 0.06f, 0.12f };
        foreach (float scale in scales)
        {
            Time.timeScale = scale;
            yield return null;
            float dt = Time.deltaTime;
            // The first way it can roll (one of the four neighbours).
            float[] ways = { 0.1f, 0.3f, 0.6f, 0.9f };
            for (int w = 0; w < ways.Length && !rolling.rolling; w++)
            {
                GameRandom.Script(ways[w]);
                GameEvents.RaiseMusicBar();
                GameRandom.EndScript();
            }
            Check(rolling.rolling, "a roll starts at frames of " + dt + " s");
            int updates = 0;
            while (rolling.rolling && updates < 5000)
            {
                rolling.SendMessage("Update");
                updates++;
            }
            Check(!rolling.rolling, "the roll ends at frames of " + dt + " s");
            Check(updates * dt * 125 < 181 + dt * 125, "within the time its turn takes (" + updates + " frames of " + dt + " s)");
            Check(rolling.block.localPosition == rolling.finalLocalPosition && rolling.block.rotation == rolling.finalRotation,
                  "at its end pose (frames of " + dt + " s)");
            rolling.SendMessage("Update");
        }
        Time.timeScale = 1;
        yield return null;

        rolling.smashPart.Smash(rolling.transform);
        CheckEqual(1, m_Smashes, "a smash announces itself");
        Check(!rolling.smashPart.blockVisual.active, "and hides the breakable part");
        GameRandom.Script(0.4f);
        chunk.ResetContents();
        GameRandom.EndScript();
        Check(rolling.smashPart.blockVisual.active, "placing the block again restores it");

        // A roll runs from its bar in game time, however the frames fall:
        // a bar 0.2 s back (raised by a frame that ended after it) has
        // turned the block 25 degrees by the first update; the next bar
        // 0.5 s into the 0.72 s roll is ignored, one at 0.75 s finds the
        // roll over (though no frame has shown its end) and rolls on.
        double bar = Time.time - 0.2;
        GameRandom.Script(0.3f);
        GameEvents.RaiseMusicBar(bar);
        GameRandom.EndScript();
        Quaternion start = Quaternion.identity;
        Check(rolling.rolling, "a bar 0.2 s back starts a roll");
        rolling.SendMessage("Update");
        CheckEqual(25f, Quaternion.Angle(start, rolling.block.rotation), 0.01f, "which has turned 0.2 s worth by the first update");
        Vector3 firstEnd = rolling.finalLocalPosition;
        GameRandom.Script(0.6f);
        GameEvents.RaiseMusicBar(bar + 0.5);
        Check(rolling.rolling && rolling.finalLocalPosition == firstEnd, "a bar within the roll's time is ignored");
        GameEvents.RaiseMusicBar(bar + 0.75);
        GameRandom.EndScript();
        Check(rolling.rolling && rolling.level == 1, "a bar after the roll's time finds it over and climbs on");
        CheckEqual(3.5f, rolling.block.localPosition.x, 1e-5f, "from the first roll's end");
    }
}
