// The heights around a cell, 0 outside the chunk.
public class CellNeighbourHeights
{
    public float back;
    public float front;
    public float left;
    public float right;
    public float backLeft;
    public float backRight;
    public float frontLeft;
    public float frontRight;

    public CellNeighbourHeights(float back, float front, float left, float right,
                                float backLeft, float backRight, float frontLeft, float frontRight)
    {
        this.back = back;
        this.front = front;
        this.left = left;
        this.right = right;
        this.backLeft = backLeft;
        this.backRight = backRight;
        this.frontLeft = frontLeft;
        this.frontRight = frontRight;
    }
}

// One square of a world chunk.
public class ChunkCell
{
    public CellNeighbourHeights neighbours;
    public int height;
    public int tile;
    public int x;
    public int z;
    // Top corners found occluded while the meshes were built.
    public float occludedCorners;
}
