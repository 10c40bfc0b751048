using System.Collections;
using System.Collections.Generic;
using VexelEngine;

// A grid level with a race level: the builder spawns its own vehicle (none
// chosen) and hands it to the race screen and the rig, pools three prop
// types, builds both terrain layers from the start pattern and lays its
// colliders; a crash pulls the fog in. Then the row, feature, section and
// quad operations on builders of their own under scripted draws.
public class GridChecks : SceneCheck
{
    RecordingSounds m_Sounds = new RecordingSounds();
    RecordingTweens m_Tweens = new RecordingTweens();

    static readonly Color kTop = new Color(0.5f, 0.5f, 0.5f, 1);
    static readonly Color kGround = new Color(0.25f, 0.5f, 0.25f, 1);
    static readonly Color kBack = new Color(0.375f, 0.375f, 0.375f, 1);
    static readonly Color kHighlight = new Color(0.25f, 0.25f, 0.25f, 0);
    static readonly Color kTint = new Color(0.125f, 0.125f, 0.125f, 1);

    void Awake()
    {
        GameServices.Sounds = m_Sounds;
        GameServices.Tweens = m_Tweens;
        PlaySetup.Instance.selectedVehicle = null;
    }

    protected override IEnumerator Run()
    {
        GridWorldBuilder b = (GridWorldBuilder)GameObject.Find("Grid").GetComponent(typeof(GridWorldBuilder));
        yield return null;
        CheckStartUp(b);
        yield return Frames(3);
        CheckFrameStep(b);
        CheckCrash(b);

        // After the reviewed picture: operations that change the world.
        CheckPads(b);
        CheckBuildCellProp(b);
        CheckQuads();
        CheckSections();
        CheckRows();
        CheckPaths();
        GameRandom.EndScript();
    }

    void CheckStartUp(GridWorldBuilder b)
    {
        // The vehicle: the builder's own prefab, with nothing chosen.
        Check(b.vehicle != null && b.vehicle.name == GameConstants.VehicleName, "the vehicle is spawned and named");
        VehicleEntity entity = (VehicleEntity)b.vehicle.GetComponent(typeof(VehicleEntity));
        Check(entity != null && entity.maxTargetSpeed == 150, "a clone of the builder's prefab");
        // The race screen starts it at half the base speed in the same
        // frame; the colliders below, laid around its start, say where it
        // stood.
        CheckEqual(30f, b.vehicle.position.x, "the vehicle stands at x = 30");
        CheckEqual(0f, b.vehicle.position.y, 0.01f, "on the ground");
        Check(b.vehicle.position.z >= 9 && b.vehicle.position.z < 9.5f, "driving on from z = 9");
        RaceScreen race = (RaceScreen)FindObjectOfType(typeof(RaceScreen));
        Check(race.vehicle == entity, "attached to the race screen");
        Check(CameraRig.Instance.target == b.vehicle, "and followed by the rig");

        // Props.
        CheckEqual(3, b.propTypes.Length, "three prop types");
        CheckEqual(0f, b.propTypes[0].rangeStart, "weights 1 and 3: 0 - 1");
        CheckEqual(1f, b.propTypes[0].rangeEnd, "");
        CheckEqual(1f, b.propTypes[1].rangeStart, "1 - 4");
        CheckEqual(4f, b.propTypes[1].rangeEnd, "");
        CheckEqual(4f, b.propTypes[2].rangeStart, "weight 0: an empty range");
        CheckEqual(4f, b.propTypes[2].rangeEnd, "");
        CheckEqual(4f, b.totalWeight, "total weight 4");
        CheckEqual(3, b.propTypes[0].pool.Length, "pool of three towers");
        CheckEqual(0, b.propTypes[2].pool.Length, "pool size 0: an empty pool");
        Check(b.propTypes[2].Take() == null, "which gives nothing");
        PropInstance rock = b.propTypes[1].pool[1];
        Check(!rock.transform.gameObject.active && rock.slot == 1, "pooled rocks wait inactive in their slots");
        CheckEqual(new Vector3(3, 3, 3), rock.transform.localScale, "scaled by the cell size");
        CheckEqual(new Vector3(2, 1, 0), (Vector3)rock.footprint, "with the type's footprint");
        CheckEqual(new Vector3(1, 1, 1), b.propTypes[0].pool[0].transform.localScale, "towers are not scaled");
        CheckEqual("Rock" + GameConstants.PropPoolSuffix, rock.transform.parent.name, "the pool object");

        // Fog (its colour shows in the reviewed picture).
        float far = Camera.main.farClipPlane;
        CheckEqual(far / 4, RenderSettings.fogStartDistance, "fog from far / 4");
        CheckEqual(far, RenderSettings.fogEndDistance, "fog to far");
        CheckEqual(new Color(0.25f, 0.25f, 0.5f, 1), b.palette.occlusionTint, "occlusion tint from the shadow colour");

        // Layers and the initial build.
        CheckEqual(180, b.blockLayer.sections.Length, "180 block sections");
        CheckEqual(720, b.groundLayer.sections.Length, "720 ground sections");
        CheckEqual(2880, b.blockLayer.buffers.vertices.Length, "2880 block vertices");
        CheckEqual(2880, b.groundLayer.buffers.vertices.Length, "2880 ground vertices");
        CheckEqual(4320, b.blockLayer.buffers.triangles.Length, "4320 block indices");
        CheckEqual(2880, b.blockLayer.mesh.vertexCount, "the block mesh is uploaded");
        CheckEqual(2880, b.groundLayer.mesh.vertexCount, "the ground mesh is uploaded");
        CheckEqual(37, b.visibleRows.Count, "37 visible rows");
        CheckEqual(9, b.futureRows.Count, "9 future rows");
        bool widths = true;
        foreach (List<GridCell> row in b.visibleRows)
            widths &= row.Count == 20;
        Check(widths, "every row 20 columns wide");
        CheckEqual(180, b.blockLayer.used, "every block section taken");
        CheckEqual(540, b.groundLayer.used, "the other 540 cells on the ground layer");
        bool raised = true;
        for (int x = 0; x < 5; x++)
            for (int z = 0; z < 36; z++)
                raised &= b.visibleRows[z][x].height == 1;
        Check(raised, "columns 0 - 4 (180 cells) are raised");
        CheckEqual(0f, b.visibleRows[0][5].height, "the 181st raised cell became ground");
        CheckEqual(1f, b.visibleRows[36][5].height, "a raised cell of the unbuilt row stays raised");
        Check(SectionAt(b.groundLayer, new Vector3(5, 0, 0)) != null, "and shows on the ground layer");
        Check(SectionAt(b.blockLayer, new Vector3(4, 0, 35)) != null, "the 180th on the block layer");
        // Ground at column 5 has raised cells on its left: shaded corners.
        CheckEqual(1f, b.visibleRows[10][5].shade, "ground between raised cells is shaded at every corner");
        CheckEqual(0f, b.visibleRows[10][10].shade, "open ground is not");

        // Coordinates wrap.
        Check(b.VisibleCell(new Vector3(-1, 0, 4)) == b.visibleRows[4][19], "column 0's left neighbour is column 19");
        Check(b.VisibleCell(new Vector3(3, 0, -1)) == b.visibleRows[36][3], "row 0's back neighbour is row 36");
        Check(b.IsBehindWindow(new Vector3(0, 0, -9.5f)) && !b.IsBehindWindow(new Vector3(0, 0, -9)), "behind the window below -9");
        CheckEqual(new Vector3(3, 37, 0), (Vector3)b.FeatureRowToWorld(3, 4.5f), "the feature row in world rows");

        // Colliders.
        CheckEqual(36, b.colliderTable.Count, "a 6 x 6 collider grid");
        GameObject first = (GameObject)b.colliderTable["0_0"];
        GameObject last = (GameObject)b.colliderTable["5_5"];
        Check(first != null && last != null, "keyed by column and row");
        if (first != null && last != null)
        {
            CheckEqual(new Vector3(21, -1, 0), first.transform.position, "the first 9 units left of and behind the vehicle's start (30, 0, 9)");
            CheckEqual(new Vector3(36, -1, 15), last.transform.position, "the last 6 units right of and ahead of it");
            BoxCollider box = (BoxCollider)first.GetComponent(typeof(BoxCollider));
            CheckEqual(new Vector3(3, 9, 3), box.size, "a cell wide and three heights deep");
            CheckEqual(new Vector3(1.5f, -4.5f, 1.5f), box.center, "hanging below the ground");
            CheckEqual(LayerMask.NameToLayer(GameConstants.BlockLayer), first.layer, "on the blocks layer");
            CheckEqual(GameConstants.WallTag, first.tag, "tagged as walls");
        }
        BoxCollider follow = (BoxCollider)b.followCollider.GetComponent(typeof(BoxCollider));
        CheckEqual(new Vector3(20, 5, 20), follow.size, "the follow collider");
        CheckEqual(new Vector3(0, -2.5f, 0), follow.center, "");
        CheckEqual(LayerMask.NameToLayer(GameConstants.GroundColliderLayer), b.followCollider.layer, "on the ground layer");
        CheckEqual(37, b.followCollider.transform.parent.childCount, "beside the grid colliders");
    }

    static TerrainSection SectionAt(TerrainMeshLayer layer, Vector3 p)
    {
        for (int k = 0; k < layer.used; k++)
            if (layer.sections[k].position == p)
                return layer.sections[k];
        return null;
    }

    void CheckFrameStep(GridWorldBuilder b)
    {
        Vector3 v = b.vehicle.position;
        // The builder steps before the vehicle has moved in this frame.
        CheckEqual(new Vector3(v.x, 0, v.z), b.followCollider.transform.position, 0.2f, "the follow collider under the vehicle");
        CheckEqual(new Vector3(10, 3, 0), (Vector3)b.currentCell, "the current cell");
        float pulse = b.blockLayer.meshRenderer.material.GetFloat(GameConstants.GridPulseProperty);
        CheckEqual(Mathf.Max(0, Mathf.Sin(Time.time * 10)), pulse, 1e-6f, "the blocks pulse with the time");
    }

    void CheckCrash(GridWorldBuilder b)
    {
        float far = Camera.main.farClipPlane;
        GameEvents.RaiseCrashed(null, Vector3.zero, Vector3.up, Vector3.zero);
        // The race screen, which listens after the builder, turns the rig to
        // its crash view, and that draws the fog in by a further 1.1.
        CheckEqual(far / 3.8f / 1.1f, RenderSettings.fogStartDistance, 1e-4f, "after a crash the fog starts at far / 3.8, then / 1.1");
        // The builder ends it at far / 2.6; the crash view then ends it 35
        // beyond its own start.
        CheckEqual(far / 3.8f / 1.1f + 35, RenderSettings.fogEndDistance, 1e-4f, "and ends 35 beyond that start");
    }

    void CheckPads(GridWorldBuilder b)
    {
        string eight = b.PadRow("2,1,0,0,0,0,1,2");
        CheckEqual(20, eight.Split(',').Length, "an 8-value row becomes 20 columns");
        Check(eight.StartsWith("1,1,1,1,1,1,2,") && eight.EndsWith(",2,1,1,1,1,1,1"), "six pads on each side");
        string seven = b.PadRow("2,0,0,0,0,1,2");
        CheckEqual(20, seven.Split(',').Length, "a 7-value row also becomes 20 columns");
        Check(seven.StartsWith("1,1,1,1,1,1,2,") && seven.EndsWith(",2,1,1,1,1,1,1,1"), "the odd pad on the right");
    }

    void CheckBuildCellProp(GridWorldBuilder b)
    {
        PropType tower = b.propTypes[0];
        b.visibleRows[3][2].tag = GameConstants.GridPropTag;
        b.BuildCell(new Vector3(2, 0, 3));
        CheckEqual(1, tower.used, "a tagged raised cell places a tower");
        PropInstance placed = tower.pool[0];
        Check(placed.active && placed.transform.gameObject.active, "taken and shown");
        CheckEqual(new Vector3(7.5f, 0, 10.5f), placed.transform.position, "in the middle of its cell");
        CheckEqual(0f, b.visibleRows[3][2].height, "no block section left: the cell became ground");

        // The pool keeps taken instances first.
        PropInstance second = tower.Take();
        tower.Release(placed);
        Check(tower.pool[0] == second && second.slot == 0, "a release moves the last taken one into its place");
        Check(tower.pool[1] == placed && placed.slot == 1 && !placed.active, "and the released one after it");
        CheckEqual(2, tower.FreeCount(), "two free");
    }

    // ---- quads ----

    static TerrainPalette Palette()
    {
        TerrainPalette p = new TerrainPalette();
        p.topColour = kTop;
        p.groundColour = kGround;
        p.backWallColour = kBack;
        p.leftWallColour = kBack;
        p.rightWallColour = kBack;
        p.highlightColour = kHighlight;
        p.occlusionTint = kTint;
        return p;
    }

    static GridCell Cell(float h)
    {
        GridCell c = new GridCell();
        c.height = h;
        return c;
    }

    static CellNeighbours Flat(float h)
    {
        CellNeighbours n = new CellNeighbours();
        n.back = Cell(h); n.front = Cell(h); n.left = Cell(h); n.right = Cell(h);
        n.backLeft = Cell(h); n.backRight = Cell(h); n.frontLeft = Cell(h); n.frontRight = Cell(h);
        return n;
    }

    static TerrainMeshBuffers Buffers(TerrainSection s)
    {
        TerrainMeshBuffers buffers = new TerrainMeshBuffers();
        buffers.vertices = new Vector3[s.VertexCount()];
        buffers.uv = new Vector2[s.VertexCount()];
        buffers.colours = new Color[s.VertexCount()];
        buffers.triangles = new int[s.IndexCount()];
        return buffers;
    }

    string Triangles(TerrainMeshBuffers buffers, TerrainQuad q)
    {
        string text = "";
        foreach (int slot in q.triangleSlots)
            text += buffers.triangles[slot] - q.vertexSlots[0];
        return text;
    }

    void CheckQuads()
    {
        GameRandom.Script(0.5f);
        TerrainSection block = new TerrainSection();
        block.Init(0, TerrainSection.KindSetBlock, 0, 0);
        CheckEqual(16, block.VertexCount(), "a block section: four quads");
        TerrainMeshBuffers buffers = Buffers(block);
        TerrainQuad top = (TerrainQuad)block.quads[TerrainQuad.KindTop];
        TerrainQuad back = (TerrainQuad)block.quads[TerrainQuad.KindBackWall];
        CheckEqual(4, back.vertexSlots[0], "the back wall follows the top");

        // A block of height 2 among ground cells.
        block.Rebuild(buffers, new Vector3(1, 0, 2), 3, Cell(2), Flat(0), Palette());
        CheckEqual(new Vector3(3, 6, 6), buffers.vertices[top.vertexSlots[0]], "the top at height 2 * s");
        CheckEqual(new Vector3(3, 0, 6), buffers.vertices[back.vertexSlots[0]], "the back wall from the ground");
        CheckEqual(new Vector3(3, 6, 6), buffers.vertices[back.vertexSlots[1]], "to the top");
        CheckEqual(0.26f, buffers.uv[back.uvSlots[0]].y, 1e-6f, "wall stretch 1: v 0.26 at the bottom");
        CheckEqual(0.26f, buffers.uv[back.uvSlots[3]].y, 1e-6f, "");
        CheckEqual(0.74f, buffers.uv[back.uvSlots[1]].y, 1e-6f, "v 0.74 at the top");
        CheckEqual(0.74f, buffers.uv[back.uvSlots[2]].y, 1e-6f, "");
        bool lit = true;
        for (int k = 0; k < 4; k++)
            lit &= buffers.colours[top.colourSlots[k]].Equals(kTop + kHighlight);
        Check(lit, "every top corner lit when all neighbours are lower");
        CheckEqual("012230", Triangles(buffers, top), "default diagonal");
        CheckEqual(0.01f, buffers.uv[top.uvSlots[1]].x, 1e-6f, "the top tile: column 0");
        CheckEqual(0.99f, buffers.uv[top.uvSlots[1]].y, 1e-6f, "row 3");

        // Walls draw their columns apart, one draw per quad.
        GameRandom.Script(0.5f, 0.85f, 0.85f, 0.85f, 0.85f, 0.123f);
        block.Rebuild(buffers, new Vector3(1, 0, 2), 3, Cell(1), Flat(0), Palette());
        CheckEqual(0.25f * 2 + 0.01f, buffers.uv[back.uvSlots[0]].x, 1e-6f, "0.85 draws wall column 2");
        CheckEqual(1, GameRandom.scriptedLeft, "one draw per quad");

        // Ground with a raised back-left neighbour.
        TerrainSection ground = new TerrainSection();
        ground.Init(0, TerrainSection.KindSetGround, 0, 0);
        TerrainMeshBuffers gb = Buffers(ground);
        TerrainQuad g = (TerrainQuad)ground.quads[TerrainQuad.KindGround];
        CellNeighbours n = Flat(0);
        n.backLeft = Cell(1);
        GridCell cell = Cell(0);
        cell.tile = 13;
        ground.Rebuild(gb, new Vector3(0, 0, 0), 3, cell, n, Palette());
        CheckEqual(kGround - kTint, gb.colours[g.colourSlots[0]], "corner 0 shaded");
        CheckEqual(kGround, gb.colours[g.colourSlots[1]], "the others not (and no highlight)");
        CheckEqual(0.25f, cell.shade, "shade 0.25");
        CheckEqual("013123", Triangles(gb, g), "other diagonal");
        CheckEqual(0.26f, gb.uv[g.uvSlots[0]].x, 1e-6f, "tile 13: column 1");
        CheckEqual(0.76f, gb.uv[g.uvSlots[0]].y, 1e-6f, "row 3");

        CheckEqual(1f, TerrainQuad.Occlusion(0, 2, 2, 0), "occlusion caps at 1");
        CheckEqual(0f, TerrainQuad.Occlusion(2, 1, 2, 0), "nothing higher: none");

        // A wall whose neighbour is not lower keeps what it had.
        GameRandom.Script(0.5f);
        Vector3 before = buffers.vertices[back.vertexSlots[1]];
        CellNeighbours high = Flat(0);
        high.back = Cell(3);
        block.Rebuild(buffers, new Vector3(5, 0, 5), 3, Cell(1), high, Palette());
        CheckEqual(before, buffers.vertices[back.vertexSlots[1]], "a hidden back wall writes nothing");
    }

    // ---- sections ----

    static GridWorldBuilder Spare(string name, float width, float depth)
    {
        GameObject holder = new GameObject(name);
        holder.active = false;
        GridWorldBuilder b = (GridWorldBuilder)holder.AddComponent(typeof(GridWorldBuilder));
        b.gridSize = new Vector2(width, depth);
        b.palette = Palette();
        b.visibleRows = new List<List<GridCell>>();
        for (int z = 0; z < depth + 1; z++)
            b.visibleRows.Add(Row((int)width));
        b.futureRows = new List<List<GridCell>>();
        for (int z = 0; z < 9; z++)
            b.futureRows.Add(Row((int)width));
        b.activeProps = new List<PropInstance>();
        return b;
    }

    static List<GridCell> Row(int width)
    {
        List<GridCell> row = new List<GridCell>();
        for (int x = 0; x < width; x++)
            row.Add(Cell(0));
        return row;
    }

    void CheckSections()
    {
        GameRandom.Script(0.5f);
        GridWorldBuilder b = Spare("Sections", 2, 1);
        b.blockLayer = new TerrainMeshLayer();
        b.MakeLayer("blocks", b.blockLayer, true, 0.25f);
        b.groundLayer = new TerrainMeshLayer();
        b.MakeLayer("ground", b.groundLayer, false, 1);
        CheckEqual(1, b.blockLayer.sections.Length, "CeilToInt(2 * 0.25) = 1 block section");
        CheckEqual(2, b.groundLayer.sections.Length, "2 ground sections");
        CheckEqual(new Color(0.5f, 0.5f, 0.5f, 1), b.groundLayer.buffers.colours[7], "buffers start grey");
        CheckEqual(4, b.groundLayer.buffers.triangles[6 + 5], "default triangles written at once");

        b.BuildCell(new Vector3(0, 0, 0));
        b.BuildCell(new Vector3(1, 0, 0));
        CheckEqual(0, b.groundLayer.FreeCount(), "both ground sections taken");
        b.BuildCell(new Vector3(0, 0, 1));
        CheckEqual(2, b.groundLayer.used, "a flat cell with no ground section left stays unbuilt");
        CheckEqual(0, b.blockLayer.used, "and takes no block section");

        // Released sections keep their geometry; the last taken moves up.
        TerrainSection first = b.groundLayer.sections[0], second = b.groundLayer.sections[1];
        Vector3 corner = b.groundLayer.buffers.vertices[2];
        b.groundLayer.ReleaseSection(first);
        Check(b.groundLayer.sections[0] == second && second.slot == 0, "release: the last taken section takes the slot");
        Check(b.groundLayer.sections[1] == first && first.slot == 1 && !first.active, "the released one goes after it");
        CheckEqual(corner, b.groundLayer.buffers.vertices[2], "a released section keeps its geometry");
        CheckEqual(new Vector3(3, 0, 3), corner, "(cell 0's far corner)");

        Vector3 inside = new Vector3(1, 0, 0);
        CheckEqual(inside, b.WrapIntoWindow(0, 1, 0, 0, b.gridSize, inside), "inside the window: unchanged");
        CheckEqual(new Vector3(1, 0, 1), b.WrapIntoWindow(0, 1, 1, 1, b.gridSize, new Vector3(-1, 0, 0)), "outside: moved by the grid size");

        // Recycling: the section showing column 1 wraps to column -1.
        b.RecycleSections(b.groundLayer, -1, 0, 0, 0);
        CheckEqual(new Vector3(-1, 0, 0), second.position, "recycling rebuilds a section outside the window inside it");
        CheckEqual(1, b.groundLayer.used, "through one release and one build");
        GameRandom.EndScript();
    }

    // ---- rows and features ----

    GridWorldBuilder RowBuilder(string name, float width)
    {
        GridWorldBuilder b = Spare(name, width, 4);
        PropType a = new PropType();
        a.name = "A";
        a.weight = 1;
        a.rangeStart = 0;
        a.rangeEnd = 1;
        PropType wide = new PropType();
        wide.name = "Wide";
        wide.weight = 3;
        wide.rangeStart = 1;
        wide.rangeEnd = 4;
        wide.footprint = new Vector2(2, 1);
        foreach (PropType t in new PropType[] { a, wide })
        {
            t.pool = new PropInstance[2];
            for (int j = 0; j < 2; j++)
            {
                t.pool[j] = new PropInstance();
                t.pool[j].slot = j;
                t.pool[j].footprint = t.footprint;
                t.pool[j].transform = new GameObject(t.name + " " + j).transform;
            }
        }
        b.propTypes = new PropType[] { a, wide };
        b.totalWeight = 4;
        return b;
    }

    static float[] Draws(int count, float value, params float[] then)
    {
        float[] draws = new float[count + then.Length];
        for (int i = 0; i < count; i++)
            draws[i] = value;
        then.CopyTo(draws, count);
        return draws;
    }

    void CheckRows()
    {
        GridWorldBuilder b = RowBuilder("Rows", 20);
        List<GridCell> oldest = b.futureRows[0];

        // The call after a feature rolls nothing.
        b.rowsSinceFeature = 0;
        GameRandom.Script(0.5f, Draws(20, 0, 0.123f));
        b.AdvanceRow();
        CheckEqual(1, GameRandom.scriptedLeft, "after a feature only the new row's tiles are drawn");
        CheckEqual(1, b.rowsSinceFeature, "and the count goes up");
        Check(b.visibleRows[b.visibleRows.Count - 1] == oldest, "the oldest future row became visible");
        CheckEqual(9, b.futureRows.Count, "a new future row");

        // A weight exactly at a range start picks nothing.
        GameRandom.Script(0.5f, Draws(20, 0, 0.65f, 0.25f));
        b.AdvanceRow();
        CheckEqual(0, b.propTypes[0].used + b.propTypes[1].used, "w = 1 lies in no range");
        CheckEqual(0, b.rowsSinceFeature, "a roll past 0.6 restarts the count");
        // A roll below 0.6 ends the call with the count as it is.
        b.rowsSinceFeature = 1;
        b.pathHold = 2;
        GameRandom.Script(0.5f, Draws(20, 0, 0.3f));
        b.AdvanceRow();
        CheckEqual(1, b.rowsSinceFeature, "a roll below 0.6 keeps the count");
        CheckEqual(2, b.pathHold, "and makes no path check");

        // A prop: w = 2 picks the wide type; placed at the column minus half
        // the width, its footprint flattened.
        b.rowsSinceFeature = 1;
        GameRandom.Script(0.5f, Draws(20, 0, 0.65f, 0.5f, 0.3f));
        b.AdvanceRow();
        CheckEqual(1, b.propTypes[1].used, "w = 2: the wide prop");
        PropInstance wide = b.propTypes[1].pool[0];
        CheckEqual(new Vector3(-4, 5, 0), (Vector3)wide.gridPosition, "column 6 - 10, world row 4 + 1");
        CheckEqual(new Vector3(-10.5f, 0, 16.5f), wide.transform.position, "placed in the middle of its cell");

        // A footprint past the last column wraps.
        b.FutureCell(19, 4).height = 2;
        b.FutureCell(0, 4).height = 2;
        b.FutureCell(1, 4).height = 2;
        b.PlaceProp(b.propTypes[1], new Vector2(19, 4));
        CheckEqual(0f, b.FutureCell(19, 4).height, "the footprint's first column");
        CheckEqual(0f, b.FutureCell(0, 4).height, "wraps to column 0");
        CheckEqual(2f, b.FutureCell(1, 4).height, "and no further");
        b.PlaceProp(b.propTypes[1], new Vector2(3, 3));
        CheckEqual(2, b.propTypes[1].used, "a used-up pool places nothing");

        // StepDown.
        float[] rolls = { 0, 0.9f, 0.99f };
        bool zero = true;
        foreach (float r in rolls)
        {
            GameRandom.Script(r);
            zero &= b.StepDown(0) == 0;
        }
        Check(zero, "StepDown(0) is 0 whatever the roll");
        GameRandom.Script(0.9f);
        CheckEqual(0f, b.StepDown(1), "StepDown(1) at 0.9 is 0");
        GameRandom.Script(0.99f);
        CheckEqual(1f, b.StepDown(1), "and keeps 1 at 0.99");

        // A hill of 2 with no step-down: columns x - 3 .. x + 3 of rows
        // z + 1, z and z - 1 .. z - 3.
        GridWorldBuilder h = RowBuilder("Hill", 20);
        GameRandom.Script(0.99f);
        h.RaiseHill(10, 4, 2, true);
        string shape = "";
        for (int z = 0; z < 9; z++)
        {
            for (int x = 5; x <= 15; x++)
                shape += (int)h.FutureCell(x, z).height;
            shape += z < 8 ? "/" : "";
        }
        CheckEqual("00000000000/00222222200/00222222200/00222222200/00222222200/00222222200/00000000000/00000000000/00000000000", shape, "the hill's reach");
    }

    void CheckPaths()
    {
        GridWorldBuilder b = RowBuilder("Paths", 20);
        b.rowsSinceFeature = 0;
        // After the shift, future row 5 is the feature row: 5 of 20 raised.
        foreach (int x in new int[] { 1, 2, 3, 6, 7 })
            b.futureRows[5][x].height = 1;
        GameRandom.Script(0.5f, Draws(20, 0, 0f, 0.5f, 0.5f, 0.5f, 0.1f, 0.5f, 0.5f, 0.5f, 0.5f));
        b.AdvanceRow();
        CheckEqual(3, b.pathHold, "25 % raised: the hold is 3");
        CheckEqual("0 5 6 10 15", b.pathColumns == null ? "none" : Join(b.pathColumns), "four paths, one doubled");
        bool flat = true;
        foreach (List<GridCell> row in b.futureRows)
            foreach (int c in new int[] { 0, 5, 6, 10, 15 })
                flat &= row[c].height == 0;
        Check(flat, "paths are flat in every future row");
        CheckEqual(1f, b.futureRows[4][1].height, "other raised cells stay");

        // 5 % raised counts the hold down.
        for (int i = 0; i < 3; i++)
        {
            b.rowsSinceFeature = 0;
            b.futureRows[5][2].height = 1;
            foreach (List<GridCell> row in b.futureRows)
                foreach (int x in new int[] { 1, 3, 7 })
                    row[x].height = 0;
            GameRandom.Script(0.5f, Draws(20, 0));
            b.AdvanceRow();
            if (i < 2)
                Check(b.pathColumns != null, "the paths hold at " + (2 - i));
        }
        CheckEqual(0, b.pathHold, "three checks below 10 %");
        Check(b.pathColumns == null, "end the paths");

        // A width of 7: a column can round up to the width; it wraps.
        GridWorldBuilder w = RowBuilder("Narrow", 7);
        w.rowsSinceFeature = 0;
        w.futureRows[5][1].height = 1;
        w.futureRows[5][2].height = 1;
        GameRandom.Script(0.5f, Draws(7, 0, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.99f, 0.5f));
        w.AdvanceRow();
        CheckEqual("0 1 3 4 0", w.pathColumns == null ? "none" : Join(w.pathColumns), "5.6 + 1 rounds to 7: column 0");
    }

    static string Join(List<int> list)
    {
        string text = "";
        foreach (int v in list)
            text += (text.Length > 0 ? " " : "") + v;
        return text;
    }
}
