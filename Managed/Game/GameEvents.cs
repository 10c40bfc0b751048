using System;
using VexelEngine;

public delegate void OrbCollectedHandler(OrbEntity orb);
public delegate void BumperHitHandler(BumperEntity bumper);
public delegate void JumpUsedHandler(JumpEntity gate);
public delegate void LandedHandler();
public delegate void CrashedHandler(VehicleEntity vehicle, Vector3 point, Vector3 normal, Vector3 velocity);
public delegate void ObjectSmashedHandler();
public delegate void MusicBarHandler();

// The game's notification point: gameplay objects announce what happened,
// the race screen (and anything moving with the music) listens. Neither side
// holds the other. Adding and removing hold the class lock; a raise reads
// the field once and calls the subscribers in the order they were added.
// Nothing clears the fields: they outlive level loads.
public class GameEvents : MonoBehaviour
{
    static readonly object s_Lock = typeof(GameEvents);

    static OrbCollectedHandler s_OrbCollected;
    static BumperHitHandler s_BumperHit;
    static JumpUsedHandler s_JumpUsed;
    static LandedHandler s_Landed;
    static CrashedHandler s_Crashed;
    static ObjectSmashedHandler s_ObjectSmashed;
    static MusicBarHandler s_MusicBar;

    public static event OrbCollectedHandler OrbCollected
    {
        add { lock (s_Lock) { s_OrbCollected = (OrbCollectedHandler)Delegate.Combine(s_OrbCollected, value); } }
        remove { lock (s_Lock) { s_OrbCollected = (OrbCollectedHandler)Delegate.Remove(s_OrbCollected, value); } }
    }

    public static event BumperHitHandler BumperHit
    {
        add { lock (s_Lock) { s_BumperHit = (BumperHitHandler)Delegate.Combine(s_BumperHit, value); } }
        remove { lock (s_Lock) { s_BumperHit = (BumperHitHandler)Delegate.Remove(s_BumperHit, value); } }
    }

    public static event JumpUsedHandler JumpUsed
    {
        add { lock (s_Lock) { s_JumpUsed = (JumpUsedHandler)Delegate.Combine(s_JumpUsed, value); } }
        remove { lock (s_Lock) { s_JumpUsed = (JumpUsedHandler)Delegate.Remove(s_JumpUsed, value); } }
    }

    public static event LandedHandler Landed
    {
        add { lock (s_Lock) { s_Landed = (LandedHandler)Delegate.Combine(s_Landed, value); } }
        remove { lock (s_Lock) { s_Landed = (LandedHandler)Delegate.Remove(s_Landed, value); } }
    }

    public static event CrashedHandler Crashed
    {
        add { lock (s_Lock) { s_Crashed = (CrashedHandler)Delegate.Combine(s_Crashed, value); } }
        remove { lock (s_Lock) { s_Crashed = (CrashedHandler)Delegate.Remove(s_Crashed, value); } }
    }

    public static event ObjectSmashedHandler ObjectSmashed
    {
        add { lock (s_Lock) { s_ObjectSmashed = (ObjectSmashedHandler)Delegate.Combine(s_ObjectSmashed, value); } }
        remove { lock (s_Lock) { s_ObjectSmashed = (ObjectSmashedHandler)Delegate.Remove(s_ObjectSmashed, value); } }
    }

    public static event MusicBarHandler MusicBar
    {
        add { lock (s_Lock) { s_MusicBar = (MusicBarHandler)Delegate.Combine(s_MusicBar, value); } }
        remove { lock (s_Lock) { s_MusicBar = (MusicBarHandler)Delegate.Remove(s_MusicBar, value); } }
    }

    public static void RaiseOrbCollected(OrbEntity orb)
    {
        OrbCollectedHandler handler = s_OrbCollected;
        if (handler != null)
            handler(orb);
    }

    public static void RaiseBumperHit(BumperEntity bumper)
    {
        BumperHitHandler handler = s_BumperHit;
        if (handler != null)
            handler(bumper);
    }

    public static void RaiseJumpUsed(JumpEntity gate)
    {
        JumpUsedHandler handler = s_JumpUsed;
        if (handler != null)
            handler(gate);
    }

    public static void RaiseLanded()
    {
        LandedHandler handler = s_Landed;
        if (handler != null)
            handler();
    }

    public static void RaiseCrashed(VehicleEntity vehicle, Vector3 point, Vector3 normal, Vector3 velocity)
    {
        CrashedHandler handler = s_Crashed;
        if (handler != null)
            handler(vehicle, point, normal, velocity);
    }

    public static void RaiseObjectSmashed()
    {
        ObjectSmashedHandler handler = s_ObjectSmashed;
        if (handler != null)
            handler();
    }

    public static void RaiseMusicBar()
    {
        RaiseMusicBar(Time.time);
    }

    // The game time the bar being raised came at: the frame that raises it
    // may end well after it (a long frame), and what a bar starts runs from
    // the bar itself.
    static double s_MusicBarTime;

    public static double musicBarTime
    {
        get { return s_MusicBarTime; }
    }

    public static void RaiseMusicBar(double time)
    {
        s_MusicBarTime = time;
        MusicBarHandler handler = s_MusicBar;
        if (handler != null)
            handler();
    }
}
