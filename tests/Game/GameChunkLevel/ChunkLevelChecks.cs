using System.Collections;
using System.Collections.Generic;
using VexelEngine;

// A chunk level and a race level in the real flow's order: the grid builder
// spawns the vehicle and hands it to the race screen and the rig, builds its
// pools and the first window, the countdown starts the run, and the window
// follows the vehicle row by row.
public class ChunkLevelChecks : SceneCheck
{
    // The music plays for real on the plug-ins' sound manager, so that the
    // race's pulse comes from the track's position; every sound call is
    // written down.
    class MusicOnTheEngine : IGameSounds
    {
        readonly RecordingSounds m_Recorded;
        readonly EngineSounds m_Engine = new EngineSounds();
        public MusicOnTheEngine(RecordingSounds recorded) { m_Recorded = recorded; }
        public bool soundsMuted { get { return m_Recorded.soundsMuted; } }
        public void PlayOnce(string name, AudioClip clip) { m_Recorded.PlayOnce(name, clip); }
        public void PlayRandomOnce(string name, AudioClip[] clips) { m_Recorded.PlayRandomOnce(name, clips); }
        public void PlayRandomOnceAt(string name, AudioClip[] clips, Vector3 position) { m_Recorded.PlayRandomOnceAt(name, clips, position); }
        public void PlayRandomOnceAttached(string name, AudioClip[] clips, Transform parent) { m_Recorded.PlayRandomOnceAttached(name, clips, parent); }
        public void PlayOnceAttached(string name, AudioClip clip, Transform parent) { m_Recorded.PlayOnceAttached(name, clip, parent); }
        public void PlayLoopAttached(string name, AudioClip clip, Transform parent) { m_Recorded.PlayLoopAttached(name, clip, parent); }
        public void PlayMusic(string name, AudioClip clip, bool loop)
        {
            m_Recorded.PlayMusic(name, clip, loop);
            m_Engine.PlayMusic(name, clip, loop);
        }
        public bool HasSound(string name) { return m_Engine.HasSound(name); }
        public AudioSource GetAudioSource(string name) { return m_Engine.GetAudioSource(name); }
        public void FadeOutAndStop(string name)
        {
            m_Recorded.FadeOutAndStop(name);
            m_Engine.FadeOutAndStop(name);
        }
    }

    RecordingSounds m_Sounds = new RecordingSounds();
    List<float> m_BarMusicTimes = new List<float>();
    List<int> m_BarFrames = new List<int>();
    RecordingTweens m_Tweens = new RecordingTweens();
    List<string> m_Counts = new List<string>();
    List<float> m_CountTimes = new List<float>();
    float m_AttachTime = -1;
    int m_Bars;
    ChunkGridBuilder m_Builder;
    RaceScreen m_Race;

    void Awake()
    {
        GameServices.Sounds = new MusicOnTheEngine(m_Sounds);
        GameServices.Tweens = m_Tweens;
        GameEvents.MusicBar += delegate
        {
            m_Bars++;
            if (m_Race != null && m_Race.musicSource != null)
            {
                m_BarMusicTimes.Add(m_Race.musicSource.time);
                m_BarFrames.Add(frame);
            }
        };
        VehicleOption option = new VehicleOption();
        option.identifier = GameConstants.VehicleIdentifiers[1];
        option.vehiclePrefab = GameObject.Find("VehicleTemplate").transform;
        PlaySetup.Instance.selectedVehicle = option;
        AchievementTracker achievements = AchievementTracker.Instance;
        achievements.Register(GameConstants.RunTimeAchievement, 2);
        achievements.Register(GameConstants.SpeedAchievement1, 5);
        achievements.Register(GameConstants.SpeedAchievement2, 5);
    }

    void LateUpdate()
    {
        if (m_Race == null)
            m_Race = (RaceScreen)FindObjectOfType(typeof(RaceScreen));
        if (m_AttachTime < 0 && m_Race != null && m_Race.vehicle != null)
            m_AttachTime = Time.time - Time.deltaTime;
        foreach (string call in m_Sounds.calls.GetRange(m_Sounds.calls.Count - NewCalls(), NewCalls()))
        {
            if (call.StartsWith("once " + GameConstants.CountdownSoundPrefix))
            {
                m_Counts.Add(call.Substring(5));
                m_CountTimes.Add(Time.time);
            }
        }
        m_Seen = m_Sounds.calls.Count;
    }

    int m_Seen;

    int NewCalls()
    {
        return m_Sounds.calls.Count - m_Seen;
    }

    int UsedChunks()
    {
        int used = 0;
        foreach (ChunkPool pool in m_Builder.pools)
            used += pool.used;
        return used;
    }

    protected override IEnumerator Run()
    {
        m_Builder = (ChunkGridBuilder)GameObject.Find("Track").GetComponent(typeof(ChunkGridBuilder));
        yield return Frames(2);
        ChunkGridBuilder b = m_Builder;
        RaceScreen race = (RaceScreen)FindObjectOfType(typeof(RaceScreen));
        CameraRig rig = CameraRig.Instance;

        int[] sizes = { 50, 15, 15, 15, 9, 3 };
        for (int k = 0; k < 6; k++)
        {
            CheckEqual(sizes[k], b.pools[k].chunks.Length, "pool " + k + " size");
            bool slots = true;
            for (int i = 0; i < b.pools[k].chunks.Length; i++)
                slots &= b.pools[k].chunks[i].poolSlot == i && b.pools[k].chunks[i].row == k;
            Check(slots, "pool " + k + ": every chunk's slot is its index");
        }
        CheckEqual(new Vector3(15 * 3, 0, -15 * 3), b.pools[2].chunks[3].homePosition, "chunk 3 of kind 2 waits at (15 i, 0, -15 (k + 1))");
        Check(b.pools[KindOrb()].chunks[0].GetComponentInChildren(typeof(OrbEntity)) != null, "orb chunks carry an orb");
        Check(b.pools[5].chunks[0].entity != null && b.pools[5].chunks[0].entity is JumpEntity, "jump chunks registered their gate");

        int flat = 0;
        bool placed = true;
        for (int x = -2; x <= 2; x++)
            for (int z = 0; z <= 8; z++)
            {
                WorldChunk chunk = b.ChunkAt(x, z);
                if (chunk != null && chunk.row == 0)
                    flat++;
                if (chunk != null)
                    placed &= chunk.transform.position == new Vector3((x * 5 + (z % 3 == 2 ? 2 : 0)) * 3, 0, z * 15);
            }
        CheckEqual(45, flat, "45 flat chunks in the first window");
        Check(placed, "the window's chunks in place, rows 2, 5 and 8 shifted 6 units");
        CheckEqual(6f, b.ChunkAt(0, 5).transform.position.x, "row 5 is shifted by two cells");

        Check(b.vehicle != null && b.vehicle.name == GameConstants.VehicleName, "the vehicle is spawned and named");
        CheckEqual(1.5f, b.vehicle.position.x, 1e-4f, "the vehicle starts at x = 1.5");
        Check(b.vehicle.position.z >= 15 && b.vehicle.position.z < 16, "and z = 15");
        GameObject start = GameObject.Find(GameConstants.StartChunkName);
        Check(start != null && start.transform.position == new Vector3(-12, 0, 6), "the start chunk is centred on the vehicle, three cells behind it");
        Check(race.vehicle == b.vehicleEntity && race.gridBuilder == b, "the race screen has the vehicle and the builder");
        Check(rig.target == b.vehicle, "the rig follows the vehicle");
        CheckEqual(2f, race.scoreFactor, "the second vehicle scores double");
        Check(b.window == new Rect(-2, -1, 5, 9), "the first step's window: x -2 .. 2, z -1 .. 7");
        Check(b.ChunkAt(0, -1) != null && b.ChunkAt(2, -1) != null, "row -1 got chunks");
        Check(b.ChunkAt(0, 8) != null, "row 8 of the start-up window stays registered");

        // The countdown.
        yield return Frames(30);
        Check(race.count > 0, "still counting down");
        CheckEqual(0f, race.score, "no points while the base speed is 15");
        for (int i = 0; i < 200 && race.count > 0; i++)
            yield return null;
        // The sounds of this frame are written down after the updates.
        yield return null;
        CheckEqual("Count3 Count2 Count1", string.Join(" ", m_Counts.ToArray()), "two ticks and one start");
        if (m_CountTimes.Count == 3)
        {
            CheckEqual(1.1f, m_CountTimes[0] - m_AttachTime, 0.034f, "the first tick 1.1 s after the start");
            CheckEqual(2.0f, m_CountTimes[1] - m_AttachTime, 0.034f, "the second at 2.0 s");
            CheckEqual(2.9f, m_CountTimes[2] - m_AttachTime, 0.034f, "the start at 2.9 s");
        }
        Check(b.vehicleEntity.inputEnabled, "the vehicle takes input after the start");
        CheckEqual(80f, race.baseSpeed, "the base speed is the vehicle's start speed");
        Check(GameObject.Find("Countdown") == null, "the countdown object is gone");

        // Row crossings while driving.
        int crossings = 0;
        int lastRow = (int)b.gridCell.y;
        bool shadeOnCellChange = true;
        for (int i = 0; i < 90 && crossings < 2; i++)
        {
            int used = UsedChunks();
            Vector2 fine = b.fineCell;
            Color tint = b.vehicleEntity.tint;
            yield return null;
            if (!b.vehicleEntity.tint.Equals(tint) && b.fineCell == fine)
                shadeOnCellChange = false;
            int row = (int)b.gridCell.y;
            if (row == lastRow + 1 && row >= 3)
            {
                crossings++;
                CheckEqual(used, UsedChunks(), "a crossing takes as many chunks as it releases");
                int ahead = 0, behind = 0;
                for (int x = -2; x <= 2; x++)
                {
                    if (b.ChunkAt(x, row + 6) != null)
                        ahead++;
                    if (b.ChunkAt(x, row - 3) != null)
                        behind++;
                }
                CheckEqual(5, ahead, "five chunks for the new row ahead");
                CheckEqual(0, behind, "the row left behind is released");
            }
            lastRow = row;
        }
        CheckEqual(2, crossings, "the vehicle drove on across rows");
        Check(shadeOnCellChange, "the shade changes only when the rounded cell under the vehicle does");

        CheckPools();
        CheckChunkTable();
        CheckKnownWindow();
        CheckWindowsAgainstTheRule();
        CheckTrackIgnoresOtherDraws();
        CheckLongFramesLayTheSameTrack();
        CheckRowsTakeTheDifficultyOfTheirTime();

        AchievementTracker tracker = AchievementTracker.Instance;
        for (int i = 0; i < 60 && b.vehicleEntity.speed < 75; i++)
            yield return null;
        yield return Frames(10);
        CheckEqual(2f, race.runTimeTarget, "the run-time target comes from the tracker");
        CheckEqual(1f, tracker.Find(GameConstants.RunTimeAchievement).progress, "the run-time achievement once, after its target");
        CheckEqual(1f, tracker.Find(GameConstants.SpeedAchievement1).progress, "a display speed of 749 once per run");
        CheckEqual(0f, tracker.Find(GameConstants.SpeedAchievement2).progress, "999 not reached");

        // The pulse is the race track's place in its bar of four beats at
        // 145 BPM, and a music bar comes once per bar of the track: under the
        // fixed step the loopback device plays the music by the frame clock.
        AudioSource music = race.musicSource;
        Check(music != null && music.clip != null && music.clip.name == "MusicRace", "the race track plays on the music channel");
        const float bar = 4 * 60 / 145f;
        const float step = 1 / 60f;
        if (music != null)
        {
            float phase = music.time / bar - Mathf.Floor(music.time / bar);
            CheckEqual(1 - 2 * phase, b.pulse, 2 * step / bar + 0.002f, "the builder's pulse is the track's place in its bar");
            float before = music.time;
            yield return Frames(6);
            CheckEqual(6 * step, music.time - before, 0.002f, "the track moves by the frame step");
        }
        Check(m_BarMusicTimes.Count >= 2, "music bars came while the tracks played (" + m_BarMusicTimes.Count + ")");
        bool onTheBar = true;
        foreach (float t in m_BarMusicTimes)
        {
            float into = t - bar * Mathf.Floor(t / bar + 0.5f);
            onTheBar &= into > -step && into < 2 * step + 0.002f;
        }
        Check(onTheBar, "each music bar at the start of a bar of the music");
        // The tracks change in step, so the bars keep their distance across a change.
        bool barApart = true;
        for (int i = 1; i < m_BarFrames.Count; i++)
            barApart &= Mathf.Abs((m_BarFrames[i] - m_BarFrames[i - 1]) * step - bar) <= 3 * step;
        Check(barApart, "the bars come a bar of music apart");
        CheckEqual(m_BarMusicTimes.Count, m_Bars, "every bar came from the music");
    }

    static WorldChunk[] Chunks(int count)
    {
        WorldChunk[] chunks = new WorldChunk[count];
        for (int i = 0; i < count; i++)
        {
            chunks[i] = (WorldChunk)new GameObject("Pooled " + i).AddComponent(typeof(WorldChunk));
            chunks[i].poolSlot = i;
        }
        return chunks;
    }

    static ChunkPool Pool(int count, int used, int kind)
    {
        ChunkPool pool = new ChunkPool();
        pool.chunks = Chunks(count);
        foreach (WorldChunk chunk in pool.chunks)
            chunk.row = kind;
        pool.used = used;
        return pool;
    }

    void CheckPools()
    {
        ChunkPool pool = Pool(10, 3, 0);
        WorldChunk at6 = pool.chunks[6], at3 = pool.chunks[3];
        GameRandom.Script(0.5f);
        WorldChunk taken = pool.Take(true);
        GameRandom.EndScript();
        Check(taken == at6, "a random take picks among the free chunks 3 .. 9");
        Check(pool.chunks[3] == at6 && at6.poolSlot == 3 && at6.inUse, "and moves it to the first free place");
        Check(pool.chunks[6] == at3 && at3.poolSlot == 6, "the chunk there takes its place");
        CheckEqual(4, pool.used, "used 4");

        WorldChunk at1 = pool.chunks[1];
        at1.homePosition = new Vector3(7, 0, -7);
        pool.Return(at1);
        Check(pool.chunks[3] == at1 && at1.poolSlot == 3 && !at1.inUse, "a returned chunk goes to the end of the used part");
        Check(pool.chunks[1] == at6 && at6.poolSlot == 1, "the last used chunk takes its place");
        CheckEqual(3, pool.used, "used 3");
        CheckEqual(new Vector3(7, 0, -7), at1.transform.position, "back at its home place");

        ChunkGridBuilder spare = (ChunkGridBuilder)Inactive("Spare builder").AddComponent(typeof(ChunkGridBuilder));
        spare.pools = new ChunkPool[] { Pool(2, 0, 0), Pool(2, 0, 1), Pool(2, 2, 2), Pool(2, 2, 3), Pool(2, 0, 4), Pool(2, 0, 5) };
        CheckEqual(1, spare.TakeChunk(3).row, "pools 3 and 2 used up: a chunk of kind 1");
        CheckEqual(1, spare.TakeChunk(3).row, "and again");
        CheckEqual(0, spare.TakeChunk(3).row, "then kind 0");

        spare.pools[0] = Pool(20, 0, 0);
        spare.density = 0;
        spare.spread = 1;
        GameRandom.Script(0.5f, 0f, 0.5f, 0f);
        CheckEqual(0, spare.TakeChunk(-1).row, "density 0 and no specials yet: flat");
        GameRandom.Script(0f, 0.5f, 0.05f);
        CheckEqual(4, spare.TakeChunk(-1).row, "or, one time in eight, an orb chunk");
        spare.specialsEnabled = true;
        GameRandom.Script(0f, 0.5f, 0.5f, 0f);
        CheckEqual(5, spare.TakeChunk(-1).row, "with specials a jump chunk");
        spare.pools[5].used = 2;
        GameRandom.Script(0f, 0.5f, 0.5f, 0f);
        CheckEqual(0, spare.TakeChunk(-1).row, "but not with every jump chunk in use");
        GameRandom.EndScript();
    }

    // The chunk table against a dictionary under a long run of sets and
    // removals: keys of neighbouring and wrapped cells, which share home
    // slots and probe past removed entries, and enough of them to grow.
    void CheckChunkTable()
    {
        WorldChunk[] chunks = Chunks(4);
        ChunkTable table = new ChunkTable();
        System.Collections.Generic.Dictionary<int, WorldChunk> model = new System.Collections.Generic.Dictionary<int, WorldChunk>();
        System.Random random = new System.Random(7);
        int mismatches = 0;
        for (int step = 0; step < 4000; step++)
        {
            int x = random.Next(-9, 10), z = random.Next(-3, 400) + (random.Next(4) == 0 ? 65536 : 0);
            int key = ChunkGridBuilder.Key(x, z);
            if (random.Next(3) == 0)
            {
                if (table.Remove(key) != model.Remove(key))
                    mismatches++;
            }
            else
            {
                WorldChunk chunk = chunks[random.Next(chunks.Length)];
                table.Set(key, chunk);
                model[key] = chunk;
            }
            WorldChunk found;
            if (table.TryGetValue(key, out found) != model.ContainsKey(key) || (model.ContainsKey(key) && found != model[key]))
                mismatches++;
            // The other ways in: the key test and the slot with its chunk.
            WorldChunk inSlot;
            int slot = table.SlotOf(key, out inSlot);
            if (table.ContainsKey(key) != model.ContainsKey(key) || (slot >= 0) != model.ContainsKey(key) || (slot >= 0 && (inSlot != model[key] || table.ChunkInSlot(slot) != inSlot)))
                mismatches++;
        }
        foreach (System.Collections.Generic.KeyValuePair<int, WorldChunk> entry in model)
        {
            WorldChunk found;
            if (!table.TryGetValue(entry.Key, out found) || found != entry.Value)
                mismatches++;
        }
        CheckEqual(0, mismatches, "the chunk table answers as a dictionary would");
        CheckEqual(model.Count, table.Count, "and holds as many keys");
        Check(model.Count > 128, "enough keys to grow the table");
    }

    // A fill takes the cells of the last full window as filled; a cell of it
    // forgotten, or removed straight from the table, is filled again.
    void CheckKnownWindow()
    {
        ChunkGridBuilder g = (ChunkGridBuilder)Inactive("Window builder").AddComponent(typeof(ChunkGridBuilder));
        g.settings = new ChunkSettings();
        g.settings.cellSize = 3;
        g.settings.width = 5;
        g.settings.depth = 5;
        g.forcedCells = new System.Collections.Generic.List<Vector2>();
        g.pools = new ChunkPool[] { Pool(12, 0, 0), Pool(1, 0, 1), Pool(1, 0, 2), Pool(1, 0, 3), Pool(1, 0, 4), Pool(1, 0, 5) };
        GameRandom.Script(0.5f);
        Rect w = new Rect(0, 0, 2, 2);
        g.FillWindow(w);
        CheckEqual(4, g.chunkTable.Count, "a 2 x 2 window filled");
        WorldChunk kept = g.ChunkAt(0, 0);
        g.Forget(1, 1);
        g.FillWindow(w);
        Check(g.ChunkAt(1, 1) != null && g.ChunkAt(0, 0) == kept, "a forgotten cell of the last window is filled again, the others kept");
        g.chunkTable.Remove(ChunkGridBuilder.Key(0, 1));
        g.FillWindow(w);
        Check(g.ChunkAt(0, 1) != null, "and so is one removed straight from the table");
        g.Forget(65536, 1);
        g.FillWindow(w);
        Check(g.ChunkAt(0, 1) != null, "a cell sharing a key with the window's is forgotten with it and filled again");
        g.FillWindow(new Rect(0, 1, 2, 2));
        Check(g.ChunkAt(0, 2) != null && g.ChunkAt(1, 2) != null, "a window one row on fills the new row");
        CheckEqual(6, g.chunkTable.Count, "six cells");
        // Prunes one row on (the columns told once, then kept), then one
        // column on (told again).
        g.PruneWindow(new Rect(0, 1, 2, 2), new Rect(0, 0, 2, 2));
        Check(g.chunkTable.Count == 4 && g.ChunkAt(0, 0) == null && g.ChunkAt(1, 0) == null, "a prune one row on releases the row left behind");
        g.PruneWindow(new Rect(0, 2, 2, 2), new Rect(0, 1, 2, 2));
        Check(g.chunkTable.Count == 2 && g.ChunkAt(0, 1) == null && g.ChunkAt(1, 1) == null, "and so does the next");
        g.PruneWindow(new Rect(1, 2, 2, 2), new Rect(0, 2, 2, 2));
        Check(g.chunkTable.Count == 1 && g.ChunkAt(0, 2) == null && g.ChunkAt(1, 2) != null, "a prune one column on releases the column left behind");
        GameRandom.EndScript();
    }

    static ChunkGridBuilder WindowBuilder(string name, int chunks)
    {
        ChunkGridBuilder g = (ChunkGridBuilder)Inactive(name).AddComponent(typeof(ChunkGridBuilder));
        g.settings = new ChunkSettings();
        g.settings.cellSize = 3;
        g.settings.width = 5;
        g.settings.depth = 5;
        g.forcedCells = new System.Collections.Generic.List<Vector2>();
        g.pools = new ChunkPool[] { Pool(chunks, 0, 0), Pool(1, 1, 1), Pool(1, 1, 2), Pool(1, 1, 3), Pool(1, 1, 4), Pool(1, 1, 5) };
        return g;
    }

    // Fill and prune over a long run of windows (whole and fractional,
    // moved by rows, columns or anywhere, empty, and larger than the pool
    // can fill) against the rule spelled out cell by cell through the
    // builder's single-cell calls: the same cells hold the same chunks, and
    // the pool's order (which shows the order of takes and releases) is the
    // same after every step.
    void CheckWindowsAgainstTheRule()
    {
        ChunkGridBuilder fast = WindowBuilder("Fast windows", 40), rule = WindowBuilder("Rule windows", 40);
        System.Random random = new System.Random(11);
        GameRandom.Script(0.5f);
        Rect old = new Rect(0, 0, 0, 0);
        int cellMismatches = 0, orderMismatches = 0;
        for (int step = 0; step < 300; step++)
        {
            Rect next;
            int move = random.Next(4);
            if (move == 0)
                next = new Rect(old.x, old.y + random.Next(-2, 3), old.width, old.height);
            else if (move == 1)
                next = new Rect(old.x + random.Next(-2, 3), old.y, old.width, old.height);
            else
                next = new Rect(random.Next(-4, 4), random.Next(-4, 12), random.Next(0, 7), random.Next(0, 8));
            if (random.Next(6) == 0)
                next = new Rect(next.x + 0.5f, next.y - 0.25f, next.width + 0.5f, next.height);
            fast.FillWindow(next);
            fast.PruneWindow(next, old);
            RuleFill(rule, next);
            RulePrune(rule, next, old);
            old = next;
            for (int x = -12; x <= 12; x++)
                for (int z = -12; z <= 24; z++)
                {
                    WorldChunk a = fast.ChunkAt(x, z), b = rule.ChunkAt(x, z);
                    if ((a == null) != (b == null) || (a != null && a.name != b.name))
                        cellMismatches++;
                }
            ChunkPool p = fast.pools[0], q = rule.pools[0];
            if (p.used != q.used)
                orderMismatches++;
            for (int i = 0; i < p.chunks.Length; i++)
                if (p.chunks[i].name != q.chunks[i].name)
                    orderMismatches++;
        }
        GameRandom.EndScript();
        CheckEqual(0, cellMismatches, "fill and prune hold the cells the rule does");
        CheckEqual(0, orderMismatches, "and take and release the chunks in the rule's order");
    }

    // The track laid out row by row from one seed is the same however many
    // of the game's other draws (the camera's shake, the sounds' names, the
    // music bars' rolls) fall between its fills: how frames cut the time
    // moves those, and the track ahead must not follow them.
    void CheckTrackIgnoresOtherDraws()
    {
        int[] otherDraws = { 0, 1, 3, 0, 7, 2, 5, 1 };
        string[] layouts = new string[3];
        float drawn = 0;
        for (int run = 0; run < layouts.Length; run++)
        {
            ChunkGridBuilder g = SeededTrack("Seeded track " + run);
            System.Text.StringBuilder layout = new System.Text.StringBuilder();
            Rect old = new Rect(0, 0, 0, 0);
            for (int row = 0; row < 40; row++)
            {
                Rect next = new Rect(-2, row, 5, 6);
                g.FillWindow(next);
                g.PruneWindow(next, old);
                old = next;
                for (int x = -2; x < 3; x++)
                {
                    WorldChunk chunk = g.ChunkAt(x, row + 5);
                    layout.Append(chunk != null ? chunk.row.ToString() : "-");
                }
                // Run 0 draws nothing else; runs 1 and 2 draw otherwise.
                for (int i = 0; i < run * otherDraws[row % otherDraws.Length]; i++)
                    drawn += GameRandom.value;
            }
            layouts[run] = layout.ToString();
        }
        Check(layouts[0].IndexOf('4') >= 0 && layouts[0].IndexOf('1') >= 0, "the track holds several kinds of chunk (" + layouts[0] + ")");
        CheckEqual(layouts[0], layouts[1], "the track is the same with other draws between its fills");
        CheckEqual(layouts[0], layouts[2], "and with more of them");
    }

    static ChunkGridBuilder SeededTrack(string name)
    {
        ChunkGridBuilder g = WindowBuilder(name, 40);
        g.pools = new ChunkPool[] { Pool(40, 0, 0), Pool(12, 0, 1), Pool(12, 0, 2), Pool(12, 0, 3), Pool(6, 0, 4), Pool(3, 0, 5) };
        g.density = 0.6f;
        g.spread = 1;
        g.specialsEnabled = true;
        g.windowSize = new Vector2(5, 6);
        GameRandom.track.Seed(1234);
        return g;
    }

    // A frame long enough to cross several rows (or a column and rows) lays
    // out the track that frames crossing one cell at a time do: the window
    // is walked cell by cell.
    void CheckLongFramesLayTheSameTrack()
    {
        int[][] crossings = { new int[] { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 }, new int[] { 3, 1, 4, 2, 2 }, new int[] { 6, 6 }, new int[] { 12 } };
        string[] layouts = new string[crossings.Length];
        for (int run = 0; run < crossings.Length; run++)
        {
            ChunkGridBuilder g = SeededTrack("Long frames " + run);
            int z = 0, x = 0;
            foreach (int rows in crossings[run])
            {
                // The third run also turns a column on halfway.
                int nextX = run == 2 ? 1 : 0;
                g.MoveWindowTo(x, z, nextX, z + rows);
                x = nextX;
                z += rows;
            }
            System.Text.StringBuilder layout = new System.Text.StringBuilder();
            for (int row = -1; row < 18; row++)
                for (int col = -3; col < 4; col++)
                {
                    WorldChunk chunk = g.ChunkAt(col, row);
                    layout.Append(chunk != null ? chunk.name + "/" + chunk.row + " " : "- ");
                }
            layouts[run] = layout.ToString();
        }
        CheckEqual(layouts[0], layouts[1], "rows crossed several at a frame lay the track of rows crossed one at a time");
        CheckEqual(layouts[0], layouts[3], "and so do twelve rows at once");
        Check(layouts[2] != layouts[0], "a turn to the next column lays out another window (the check sees the layout)");
    }

    // A difficulty that climbs steeply with the game time.
    class ClimbingDifficulty : ITrackDifficulty
    {
        public bool DifficultyAt(double time, out float density, out float spread)
        {
            density = (float)(0.1 + 0.1 * time);
            spread = 1;
            return true;
        }
    }

    // The vehicle drives a row (one unit here) every 0.1 s; frames of
    // several lengths find it rows apart. Each row must be laid out with
    // the difficulty of the time the vehicle reached it, whatever frame
    // found it there, and jump gates come from their time on.
    void CheckRowsTakeTheDifficultyOfTheirTime()
    {
        // Rows crossed per frame; each frame ends a little past its last
        // row, as frames end where they end.
        int[][] frames = { new int[] { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 }, new int[] { 3, 1, 4, 2, 2 }, new int[] { 5, 7 }, new int[] { 12 } };
        string[] timed = new string[frames.Length], atFrame = new string[frames.Length];
        for (int run = 0; run < frames.Length; run++)
        {
            for (int way = 0; way < 2; way++)
            {
                ChunkGridBuilder g = SeededTrack("Timed rows " + run + " " + way);
                g.settings.cellSize = 1;
                g.settings.depth = 1;
                g.specialsEnabled = false;
                g.SetSpecialsFrom(0.55);
                if (way == 0)
                    g.SetDifficulty(new ClimbingDifficulty());
                // Rows are crossed at 0.1 s each, the vehicle at 0.35 of a
                // row past its last crossing when a frame ends.
                int z = 0;
                double seenZ = 0.35, seenT = 0.035;
                foreach (int rows in frames[run])
                {
                    double nowZ = z + rows + 0.35, nowT = nowZ * 0.1;
                    if (way == 0)
                    {
                        g.MoveWindowTo(0, z, 0, z + rows, 0, seenZ, seenT, 0, nowZ, nowT);
                    }
                    else
                    {
                        // The difficulty of the frame's end, as the frame
                        // step left it.
                        g.density = (float)(0.1 + 0.1 * nowT);
                        g.TakeDifficultyAt(nowT);
                        g.MoveWindowTo(0, z, 0, z + rows);
                    }
                    z += rows;
                    seenZ = nowZ;
                    seenT = nowT;
                }
                System.Text.StringBuilder layout = new System.Text.StringBuilder();
                for (int row = -1; row < 18; row++)
                    for (int col = -3; col < 4; col++)
                    {
                        WorldChunk chunk = g.ChunkAt(col, row);
                        layout.Append(chunk != null ? chunk.name + "/" + chunk.row + " " : "- ");
                    }
                (way == 0 ? timed : atFrame)[run] = layout.ToString();
            }
        }
        for (int run = 1; run < frames.Length; run++)
            CheckEqual(timed[0], timed[run], "rows found " + run + " ways apart by frames take the difficulty of the time they were reached");
        Check(atFrame[2] != atFrame[0] && atFrame[3] != atFrame[0],
              "taken at the frame that found them, long frames lay another track (the check sees the difficulty)");
        Check(timed[0].IndexOf("/5 ") >= 0, "jump gates come once allowed (" + timed[0] + ")");
    }

    static void RuleFill(ChunkGridBuilder g, Rect r)
    {
        float s = g.settings.cellSize;
        for (int z = (int)r.y; z < (int)(r.y + r.height); z++)
            for (int x = (int)r.x; x < (int)(r.x + r.width); x++)
            {
                if (g.ChunkAt(x, z) != null)
                    continue;
                WorldChunk chunk = g.TakeChunk(-1);
                if (chunk == null)
                    continue;
                chunk.SetPosition(new Vector3(x * g.settings.width + g.LaneShift(z), 0, z * g.settings.depth) * s);
                g.Register(chunk, x, z);
            }
    }

    static void RulePrune(ChunkGridBuilder g, Rect next, Rect old)
    {
        for (int z = (int)old.y; z < (int)(old.y + old.height); z++)
            for (int x = (int)old.x; x < (int)(old.x + old.width); x++)
            {
                if (next.Contains(new Vector2(x, z)))
                    continue;
                WorldChunk chunk = g.ChunkAt(x, z);
                if (chunk != null)
                {
                    g.ReleaseChunk(chunk);
                    g.Forget(x, z);
                }
            }
    }

    static GameObject Inactive(string name)
    {
        GameObject made = new GameObject(name);
        made.active = false;
        return made;
    }

    static int KindOrb()
    {
        return ChunkGridBuilder.KindOrb;
    }
}
