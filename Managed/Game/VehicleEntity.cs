using VexelEngine;

// The player's vehicle.
public class VehicleEntity : ActorEntity
{
}
