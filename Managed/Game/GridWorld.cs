using System;
using System.Collections;
using System.Collections.Generic;
using VexelEngine;

// One square of the grid world: 0 is ground, higher values are a raised
// block of that many height units.
[Serializable]
public class GridCell
{
    public string tag = "";
    public float height;
    public int tile;
    public float shade;
}

// The colours of a grid world. The occlusion tint is derived from the shadow
// colour at start-up.
[Serializable]
public class TerrainPalette
{
    public Color fogColour;
    public Color ambientColour;
    public Color shadowColour;
    public Color highlightColour;
    public Color groundColour;
    public Color topColour;
    public Color backWallColour;
    public Color leftWallColour;
    public Color rightWallColour;
    public Color occlusionTint;
}

// A placed copy of a prop type's prefab.
public class PropInstance
{
    public Transform transform;
    public int slot;
    public Vector2 gridPosition;
    public bool active;
    public Vector2 footprint = new Vector2(1, 1);
}

// A kind of prop with its pool: instances [0, used) are placed, the rest
// free, and every instance's slot is its index.
[Serializable]
public class PropType
{
    public string name;
    public Transform prefab;
    [NonSerialized] public PropInstance[] pool = new PropInstance[0];
    public float weight;
    public int poolSize;
    public Vector2 footprint = new Vector2(1, 1);
    public bool cellScaling;
    public float rangeStart;
    public float rangeEnd;
    public int used;

    public PropInstance Take()
    {
        if (used >= pool.Length)
            return null;
        PropInstance instance = pool[used];
        instance.active = true;
        instance.transform.gameObject.SetActiveRecursively(true);
        used += 1;
        return instance;
    }

    public void Release(PropInstance instance)
    {
        instance.active = false;
        instance.transform.gameObject.SetActiveRecursively(false);
        used -= 1;
        PropInstance last = pool[used];
        int slot = instance.slot;
        instance.slot = last.slot;
        last.slot = slot;
        pool[last.slot] = last;
        pool[used] = instance;
    }

    public int FreeCount()
    {
        return pool.Length - used;
    }
}

// Builds a blocky world on a grid of cells: spawns the vehicle, pools the
// props, colours fog and light from the palette, builds the two terrain
// layers from a fixed start pattern and lays colliders around the start.
// A short buffer of future rows takes hills, paths and props before rows
// move into the visible list.
public partial class GridWorldBuilder : MonoBehaviour
{
    public Transform vehiclePrefab;
    public Transform vehicle;
    public PropType[] propTypes = new PropType[0];
    [NonSerialized] public List<List<GridCell>> visibleRows;
    [NonSerialized] public List<List<GridCell>> futureRows;
    [NonSerialized] public List<int> pathColumns;
    [NonSerialized] public List<PropInstance> activeProps;
    public Material blockMaterial;
    [NonSerialized] public TerrainMeshLayer blockLayer;
    public Material groundMaterial;
    [NonSerialized] public TerrainMeshLayer groundLayer;
    [NonSerialized] public Hashtable colliderTable;
    public GameObject followCollider;
    public TerrainPalette palette = new TerrainPalette();
    public float totalWeight;
    public Vector2 gridSize = new Vector2(20, 36);
    public float cellSize = 3;
    public int columnOffset;
    public int rowOffset;
    public int rowsSinceFeature;
    public int pathHold;
    public float maxHeight = 3;
    public Vector2 colliderGrid = new Vector2(6, 6);
    public Vector2 currentCell = new Vector2(0, 0);

    // The heights around the start: walls on either side of an open lane.
    // Rows are padded to the grid width with the pad strings; the tenth row
    // repeats to fill the grid.
    public static readonly string[] StartPattern = {
        "0,0,0,0,0,0,0,0",
        "1,0,0,0,0,0,0,1",
        "1,0,0,0,0,0,0,1",
        "2,1,0,0,0,0,1,2",
        "2,1,0,0,0,0,1,2",
        "2,0,0,0,0,0,0,2",
        "3,2,0,0,0,0,2,3",
        "3,2,0,0,0,0,2,3",
        "2,1,0,0,0,0,1,2",
        "1,0,0,0,0,0,0,1",
        "1,0,0,0,0,0,0,1",
    };
    public const string LeftPad = "1,";
    public const string RightPad = ",1";

    void Start()
    {
        // 1. The vehicle.
        VehicleOption chosen = PlaySetup.Instance.selectedVehicle;
        VexelEngine.Object source = chosen != null ? chosen.vehiclePrefab : vehiclePrefab;
        vehicle = (Transform)Instantiate(source, Vector3.zero, Quaternion.identity);
        vehicle.name = GameConstants.VehicleName;
        vehicle.position = new Vector3(gridSize.x / 2 * cellSize, 0, 3 * cellSize);

        // 2. The race screen and the camera rig take it.
        GameObject.Find(GameConstants.RaceScreenObject).SendMessage(GameConstants.AttachVehicleMessage, vehicle);
        GameObject.Find(GameConstants.CameraRigObject).SendMessage(GameConstants.SetTargetMessage, vehicle);

        // 3, 4. Props.
        activeProps = new List<PropInstance>();
        BuildPropPools();

        // 5. Palette, fog and light.
        Color shadow = palette.shadowColour;
        palette.occlusionTint = new Color(1 - shadow.r, 1 - shadow.g, 1 - shadow.b, 1);
        float far = Camera.main.farClipPlane;
        RenderSettings.fog = true;
        RenderSettings.fogColor = palette.fogColour;
        RenderSettings.fogStartDistance = far / 4;
        RenderSettings.fogEndDistance = far;
        RenderSettings.fogMode = FogMode.Linear;
        RenderSettings.ambientLight = palette.ambientColour;
        Camera.main.backgroundColor = palette.fogColour;

        // 6, 7. The two terrain layers.
        blockLayer = new TerrainMeshLayer();
        MakeLayer(GameConstants.GridBlockLayerName, blockLayer, true, 0.25f);
        blockLayer.meshRenderer.sharedMaterial = blockMaterial;
        groundLayer = new TerrainMeshLayer();
        MakeLayer(GameConstants.GridGroundLayerName, groundLayer, false, 1);
        groundLayer.meshRenderer.sharedMaterial = groundMaterial;

        // 8. The start pattern.
        List<string> rows = new List<string>(StartPattern);
        int extra = Mathf.RoundToInt((gridSize.y + 1) - StartPattern.Length);
        for (int i = 0; i < extra; i++)
            rows.Add(StartPattern[9]);
        visibleRows = new List<List<GridCell>>();
        foreach (string text in rows)
        {
            List<GridCell> row = new List<GridCell>();
            foreach (string part in PadRow(text).Split(','))
            {
                GridCell cell = new GridCell();
                cell.height = int.Parse(part);
                cell.tile = Mathf.RoundToInt(cell.height == 0 ? GameRandom.Range(0, 15) : GameRandom.Range(0, 3));
                row.Add(cell);
            }
            visibleRows.Add(row);
        }

        // 9. The future rows.
        futureRows = new List<List<GridCell>>();
        for (int i = 0; (float)i < maxHeight + 6; i++)
            futureRows.Add(NewRow());

        // 10. The initial build, then one upload per layer.
        for (int x = 0; x < gridSize.x; x++)
            for (int z = 0; z < gridSize.y; z++)
                BuildCell(new Vector3(x, 0, z));
        groundLayer.Apply(true);
        blockLayer.Apply(true);

        // 11, 12. Colliders.
        BuildColliders();
    }

    // Pads a start pattern row to the grid width: a pad string on either
    // side while two columns are missing, and, when the count of missing
    // columns is odd, one more on the right. (Padded in pairs only, such a
    // row would stay one column short and every lookup of its last column
    // would index past its end.)
    public string PadRow(string text)
    {
        int parts = text.Split(',').Length;
        int p = Mathf.RoundToInt(gridSize.x - parts);
        for (int i = 0; i < p / 2; i++)
            text = LeftPad + text + RightPad;
        if (p > 0 && p % 2 == 1)
            text = text + RightPad;
        return text;
    }

    List<GridCell> NewRow()
    {
        List<GridCell> row = new List<GridCell>();
        for (int c = 0; (float)c < gridSize.x; c++)
        {
            GridCell cell = new GridCell();
            cell.tile = Mathf.FloorToInt(GameRandom.Range(0, 4));
            row.Add(cell);
        }
        return row;
    }

    void BuildPropPools()
    {
        GameObject root = new GameObject(GameConstants.PropPoolRootName);
        root.transform.parent = transform;
        float s = 0;
        foreach (PropType type in propTypes)
        {
            GameObject group = new GameObject(type.name + GameConstants.PropPoolSuffix);
            group.transform.parent = root.transform;
            type.pool = new PropInstance[Math.Max(0, type.poolSize)];
            for (int j = 0; j < type.pool.Length; j++)
            {
                PropInstance instance = new PropInstance();
                instance.slot = j;
                instance.transform = (Transform)Instantiate(type.prefab);
                instance.transform.parent = group.transform;
                instance.footprint = type.footprint;
                if (type.cellScaling)
                    instance.transform.localScale = new Vector3(1, 1, 1) * cellSize;
                instance.transform.gameObject.SetActiveRecursively(false);
                type.pool[j] = instance;
            }
            type.rangeStart = s;
            s += type.weight;
            type.rangeEnd = s;
        }
        totalWeight = s;
    }

    void BuildColliders()
    {
        GameObject container = new GameObject(GameConstants.GridColliderName);
        container.transform.parent = transform;
        colliderTable = new Hashtable(Mathf.CeilToInt(colliderGrid.x * colliderGrid.y));
        Vector3 v = vehicle.position;
        for (int x = 0; x < colliderGrid.x; x++)
        {
            for (int z = 0; z < colliderGrid.y; z++)
            {
                GameObject block = new GameObject(GameConstants.GridColliderName);
                block.transform.parent = container.transform;
                SetLayer(block, GameConstants.BlockLayer);
                block.tag = GameConstants.WallTag;
                BoxCollider box = (BoxCollider)block.AddComponent(GameConstants.BoxColliderClass);
                box.size = new Vector3(cellSize, maxHeight * cellSize, cellSize);
                box.center = new Vector3(cellSize / 2, -(maxHeight * cellSize) / 2, cellSize / 2);
                block.transform.position = new Vector3(v.x - Mathf.Round(colliderGrid.x / 2) * cellSize + x * cellSize, -1,
                                                       v.z - Mathf.Round(colliderGrid.y / 2) * cellSize + z * cellSize);
                colliderTable["" + x + GameConstants.GridColliderKeySeparator + z] = block;
            }
        }
        followCollider = new GameObject(GameConstants.FollowColliderName);
        followCollider.transform.parent = container.transform;
        BoxCollider follow = (BoxCollider)followCollider.AddComponent(GameConstants.BoxColliderClass);
        follow.size = new Vector3(20, 5, 20);
        follow.center = new Vector3(0, -2.5f, 0);
        SetLayer(followCollider, GameConstants.GroundColliderLayer);
        followCollider.tag = GameConstants.WallTag;
    }

    static void SetLayer(GameObject target, string layerName)
    {
        int layer = LayerMask.NameToLayer(layerName);
        if (layer < 0)
            Debug.LogError("The layer \"" + layerName + "\" of the grid colliders is not defined");
        else
            target.layer = layer;
    }

    void OnEnable()
    {
        GameEvents.Crashed += OnCrash;
    }

    void OnDisable()
    {
        GameEvents.Crashed -= OnCrash;
    }

    // A crash pulls the fog in.
    public void OnCrash(VehicleEntity crashed, Vector3 point, Vector3 normal, Vector3 velocity)
    {
        float far = Camera.main.farClipPlane;
        RenderSettings.fogEndDistance = far / 2.6f;
        RenderSettings.fogStartDistance = far / 3.8f;
    }

    void Update()
    {
        if (blockLayer != null)
            blockLayer.meshRenderer.material.SetFloat(GameConstants.GridPulseProperty, Mathf.Max(0, Mathf.Sin(Time.time * 10)));
        if (vehicle == null)
            return;
        Vector3 p = vehicle.position;
        followCollider.transform.position = new Vector3(p.x, 0, p.z);
        currentCell = new Vector2(Mathf.Floor(p.x / cellSize), Mathf.Floor(p.z / cellSize));
    }
}
