using System;
using VexelEngine;

// The colours of a chunk level: the builder reads fog, ambient and shadow and
// writes the occlusion tint; the chunks read the rest.
[Serializable]
public class ChunkPalette
{
    public Color fogColor;
    public Color ambientColor;
    public Color shadowColor;
    public Color highlightColor;
    public Color groundColor;
    public Color topColor;
    public Color wallColor1;
    public Color wallColor2;
    public Color wallColor3;
    public Color occlusionTint;
}

// A prefab the chunk builder can place, found by name.
[Serializable]
public class ChunkPrefabEntry
{
    public string name;
    public VexelEngine.Object prefab;
    public bool scaleByCell;
}

// What every chunk of a level shares, set in the level.
[Serializable]
public class ChunkSettings
{
    public Material blockMaterial;
    public Material groundMaterial;
    public ChunkPrefabEntry[] prefabs;
    public ChunkPalette palette = new ChunkPalette();
    public float cellSize = 3;
    public int width = 5;
    public int depth = 5;

    // The first entry of that name (ordinal comparison), or null.
    public ChunkPrefabEntry FindPrefab(string name)
    {
        if (prefabs == null)
            return null;
        for (int i = 0; i < prefabs.Length; i++)
        {
            if (prefabs[i] != null && string.Equals(prefabs[i].name, name, StringComparison.Ordinal))
                return prefabs[i];
        }
        return null;
    }
}
