using System;
using System.Collections.Generic;
using VexelEngine;

// A vehicle of the selection carousel.
[Serializable]
public class VehicleOption
{
    public VexelEngine.Object vehiclePrefab;
    public string identifier;
    public ChargeGauge gauge;
    public Transform marker;
    public int levelNumber;
    public int rating1;
    public int rating2;
    public int rating3;
    public int rating4;
    public float flashTime;
    public bool flashPending;
}

// The player's choices carried from the menus into a run and back. One
// record for the whole process: the first one made becomes the shared one.
public class PlaySetup
{
    public VehicleOption selectedVehicle;
    public List<string> levelsToLoad;
    public string returnScreen;
    public bool returnToMenu;

    static PlaySetup s_Instance;

    public PlaySetup()
    {
        returnScreen = "";
        if (s_Instance == null)
            s_Instance = this;
    }

    public static PlaySetup Instance
    {
        get
        {
            if (s_Instance == null)
                new PlaySetup();
            return s_Instance;
        }
    }
}
