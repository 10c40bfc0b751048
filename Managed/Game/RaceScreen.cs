using VexelEngine;

// The race screen: it drives the vehicle and turns the game's events into
// score, sounds and the end of a run.
public partial class RaceScreen : MonoBehaviour
{
}
