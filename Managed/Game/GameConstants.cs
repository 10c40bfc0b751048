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

    public const string ObstacleTag = "Obstacle";

    // Messages between the vehicle and what it meets.
    public const string DebrisMessage = "SetClips";
    public const string DeflectMessage = "Deflect";
    public const string ScaleBySpeedMessage = "ScaleBySpeed";
    public const string SetTargetMessage = "SetTarget";

    // Coroutines started by name.
    public const string BurstRoutine = "BurstRoutine";
    public const string CollectRoutine = "CollectRoutine";
    public const string ExpiryRoutine = "ExpiryRoutine";

    // Objects made by the vehicle.
    public const string HeadingPivotName = "Heading";
    public const string EngineSoundName = "Engine";

    // The input axis that steers without a tilt source.
    public const string SteerAxis = "Horizontal";

    // Material properties: the glow shared by thrusters and the flash, and
    // the texture a scroller moves.
    public const string GlowProperty = "_Glow";
    public const string ScrollTextureProperty = "_MainTex";

    // Sound names; some are prefixes completed by a number.
    public const string ThrusterBurstSound = "ThrusterBurst";
    public const string FlashSound = "Flash";
    public const string ScrapeSound = "Scrape";
    public const string DebrisSoundPrefix = "Debris";
    public const string BurstSoundPrefix = "Burst";
    public const string JumpSoundPrefix = "Jump";
    public const string SmashSoundPrefix = "Smash";
    public const string RollSoundText = "Roll";

    // Tween easings, by the tween engine's names.
    public const string ZoomEase = "QuadOut";
    public const string OrbPopEase = "BackOut";
    public const string OrbShrinkEase = "QuadIn";
}
