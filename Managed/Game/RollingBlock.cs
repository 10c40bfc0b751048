using VexelEngine;

// A block that rolls from cell to cell of its chunk in time with the music.
public class RollingBlock : MonoBehaviour
{
    public WorldChunk chunk;

    public void RegisterWithChunk(WorldChunk chunk)
    {
        this.chunk = chunk;
    }

    // Puts the block on a cell of its chunk.
    public virtual void Place()
    {
    }
}
