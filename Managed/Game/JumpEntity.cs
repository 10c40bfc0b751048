using VexelEngine;

// A jump gate.
public class JumpEntity : GameEntity
{
}
