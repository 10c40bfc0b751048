using System.Collections;
using VexelEngine;

// The fixed layouts of a chunk level: three 80 x 9 int grids indexed
// [row, column] (cell heights, ground tiles with -1 for a random one, and
// props where +k or -k is the builder's k-th prefab, the sign mirroring it).
// The chunk grid builder finds the source on its own game object.
public class ChunkPatternSource : MonoBehaviour
{
    public const int Rows = 80;
    public const int Columns = 9;

    public ArrayList layers;

    void Awake()
    {
        layers = new ArrayList();
        Fill();
    }

    public virtual void Fill()
    {
    }

    // Layer 0, the same in every set.
    protected static int[,] HeightLayer()
    {
        int[,] layer = new int[Rows, Columns];
        layer[12, 0] = 1;
        layer[12, 8] = 1;
        layer[24, 1] = 1;
        layer[24, 7] = 1;
        layer[36, 2] = 1;
        layer[36, 6] = 1;
        for (int row = 53; row < Rows; row++)
        {
            layer[row, 1] = 3;
            layer[row, 7] = 3;
        }
        for (int row = 54; row < Rows; row += 3)
        {
            layer[row, 2] = 1;
            layer[row, 6] = 1;
        }
        return layer;
    }

    // Layer 2, the same in every set.
    protected static int[,] PropLayer()
    {
        int[,] layer = new int[Rows, Columns];
        layer[0, 0] = 3;
        layer[0, 8] = 3;
        layer[3, 4] = 5;
        layer[12, 4] = 4;
        layer[24, 4] = 4;
        layer[36, 4] = 4;
        layer[51, 2] = 1;
        layer[54, 7] = -2;
        layer[60, 2] = 2;
        layer[63, 6] = -2;
        layer[69, 1] = 2;
        layer[72, 6] = -2;
        layer[78, 2] = 2;
        return layer;
    }

    protected void FillWithTiles(int[,] tiles)
    {
        layers.Add(HeightLayer());
        layers.Add(tiles);
        layers.Add(PropLayer());
    }
}

public class ChunkPatternSet1 : ChunkPatternSource
{
    public override void Fill()
    {
        FillWithTiles(ChunkPatternTables.Set1Layer1());
    }
}

public class ChunkPatternSet2 : ChunkPatternSource
{
    public override void Fill()
    {
        FillWithTiles(ChunkPatternTables.Set2Layer1());
    }
}

public class ChunkPatternSet3 : ChunkPatternSource
{
    public override void Fill()
    {
        FillWithTiles(ChunkPatternTables.Set3Layer1());
    }
}
