// Every fixed text of the game in one place: names of objects, layers, tags,
// messages, faces and (as the game grows) sounds, keys, levels and screens.
// Where two places must agree on a text they both read it from here.
public static class GameConstants
{
    // Messages sent by name between game objects.
    public const string RegisterWithChunkMessage = "RegisterWithChunk";
    public const string HookAMessage = "RaiseHookA";
    public const string HookBMessage = "RaiseHookB";

    // The two meshes of a world chunk.
    public const string BlockMeshName = "Blocks";
    public const string GroundMeshName = "Ground";

    // Faces of a chunk cell.
    public const string FaceTop = "Top";
    public const string FaceBackWall = "BackWall";
    public const string FaceLeftWall = "LeftWall";
    public const string FaceRightWall = "RightWall";

    // Layers and tags. Chunk blocks are walls the vehicle collides with; the
    // ground mesh gets no collider, so its layer and tag are the defaults.
    public const string BlockLayer = "Blocks";
    public const string WallTag = "Wall";
    public const string GroundLayer = "Default";
    public const string GroundTag = "Untagged";
}
