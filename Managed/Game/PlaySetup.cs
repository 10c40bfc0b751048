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
    // The first start sent the player to the tutorial, which has not shown
    // yet. The first start is noted only once it has: a tutorial that could
    // not be loaded (passed by, on to the race) is still owed.
    public bool tutorialOwed;

    static PlaySetup s_Instance;

    public PlaySetup()
    {
        returnScreen = "";
        if (s_Instance == null)
            s_Instance = this;
    }

    // The tutorial's pages have begun: a first start that sent the player
    // here has had its tutorial.
    public void TutorialShown()
    {
        if (!tutorialOwed)
            return;
        tutorialOwed = false;
        PlayerPrefs.SetInt(GameConstants.FirstStartPref, 1);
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
