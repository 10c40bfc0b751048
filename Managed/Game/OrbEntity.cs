using VexelEngine;

// An orb the vehicle collects.
public class OrbEntity : GameEntity
{
}
