using System;
using System.Collections;
using System.Collections.Generic;
using VexelEngine;

// The vehicle selection screen on a menu of one stop: texts, bar targets,
// the preview, quick changes, and the start. Run twice on one store: the
// first start goes to the tutorial with the race list stored, the second
// loads the race list directly.
public class SelectCheck : SceneCheck
{
    public TextAsset font;
    public Material fontMaterial;
    public Texture vanPicture;
    public Texture carPicture;

    SpriteText Text(string name, Transform parent)
    {
        GameObject go = new GameObject(name);
        go.transform.parent = parent;
        go.AddComponent(typeof(MeshRenderer));
        SpriteText text = (SpriteText)go.AddComponent(typeof(SpriteText));
        text.SetFont(font, fontMaterial);
        return text;
    }

    Transform Child(string name, Transform parent)
    {
        Transform t = new GameObject(name).transform;
        t.parent = parent;
        return t;
    }

    ListEntry Entry(string name, Transform parent)
    {
        GameObject go = new GameObject(name);
        go.active = false;
        go.transform.parent = parent;
        go.AddComponent(typeof(BoxCollider));
        SoundStateButton button = (SoundStateButton)go.AddComponent(typeof(SoundStateButton));
        button.textObject = Text("Caption", go.transform);
        ListEntry entry = (ListEntry)go.AddComponent(typeof(ListEntry));
        entry.marker = Child("Marker", go.transform);
        entry.highlight = Child("Highlight", go.transform);
        go.SetActiveRecursively(true);
        return entry;
    }

    VehicleOption Option(string id, int level, int stat1, int stat3, Texture preview)
    {
        GameObject prefab = new GameObject(id);
        prefab.active = false;
        VehicleEntity entity = (VehicleEntity)prefab.AddComponent(typeof(VehicleEntity));
        entity.previewTexture = preview;
        VehicleOption o = new VehicleOption();
        o.vehiclePrefab = entity;
        o.identifier = id;
        o.levelNumber = level;
        o.rating1 = stat1;
        o.rating3 = stat3;
        return o;
    }

    void Awake()
    {
        DontDestroyOnLoad(gameObject);
    }

    protected override IEnumerator Run()
    {
        int run = Environment.GetEnvironmentVariable("VEXEL_SCENE_RUN") == "2" ? 2 : 1;
        TextTable.Instance.LoadText("back\tBack\nselect.caption1\tSpeed\nselect.caption2\tGrip\nselect.caption3\tStart\nselect.caption4\tOther\n"
                                    + "play\tGo\nvan.name\tVan\nvan.description\tSlow and sure\ncar.name\tCar\ncar.description\tQuick\n");

        // The screen and a menu of one stop around it.
        GameObject screenObject = new GameObject("Select");
        screenObject.active = false;
        VehicleSelectScreen screen = (VehicleSelectScreen)screenObject.AddComponent(typeof(VehicleSelectScreen));
        screen.caption1 = Text("Caption1", screenObject.transform);
        screen.caption2 = Text("Caption2", screenObject.transform);
        screen.caption3 = Text("Caption3", screenObject.transform);
        screen.caption4 = Text("Caption4", screenObject.transform);
        screen.description = Text("Description", screenObject.transform);
        GameObject panelObject = new GameObject("NamePanel");
        ListPanel panel = (ListPanel)panelObject.AddComponent(typeof(ListPanel));
        panel.title = Text("Title", panelObject.transform);
        panel.titleBackground = Child("TitleBack", panelObject.transform);
        screen.namePanel = panel;
        screen.statBar1 = Child("Bar1", screenObject.transform);
        screen.statBar2 = Child("Bar2", screenObject.transform);
        screen.statBar1.localScale = new Vector3(1f, 0f, 1f);
        screen.statBar2.localScale = new Vector3(1f, 0f, 1f);
        // The second bar lost, as a dangling reference in a damaged level
        // reads: said once, left out, and no exception every frame.
        Destroy(screen.statBar2.gameObject);
        ExpectLog(LogType.Error, "no stat bar 2");
        RefuseLog("NullReferenceException");
        GameObject previewObject = new GameObject("Preview");
        previewObject.transform.parent = screenObject.transform;
        screen.preview = (Renderer)previewObject.AddComponent(typeof(MeshRenderer));
        screen.preview.sharedMaterial = fontMaterial;
        screen.startEntry = Entry("Start", screenObject.transform);
        screen.backEntry = Entry("Back", screenObject.transform);
        GameObject navObject = new GameObject("Navigator");
        navObject.active = false;
        MenuNavigator nav = (MenuNavigator)navObject.AddComponent(typeof(MenuNavigator));
        nav.rig = new GameObject("Rig");
        nav.follower = new GameObject("Follower");
        MenuStop stop = new MenuStop();
        stop.name = "select";
        stop.screen = screen;
        stop.anchor = Child("Anchor", navObject.transform);
        stop.pathName = "";
        stop.backName = "";
        nav.stops = new MenuStop[] { stop };
        screenObject.SetActiveRecursively(true);
        navObject.SetActiveRecursively(true);
        yield return Frames(3);

        CheckEqual("SPEED", screen.caption1.Text, "caption 1 in upper case");
        CheckEqual("OTHER", screen.caption4.Text, "caption 4");
        CheckEqual("BACK", screen.backEntry.button.Text, "the back entry's label");
        Check(screen.startEntry.button.invokeTarget == screen && screen.startEntry.button.invokeMethod == GameConstants.PlayMethod, "the start entry starts");
        Check(screen.navigator == nav && screen.active, "the menu opened at the screen");
        screen.Deactivate();
        Check(!screen.startEntry.button.reacts && !screen.backEntry.button.reacts, "deactivated: the entries do not react");
        screen.Activate();
        Check(screen.startEntry.button.reacts && screen.backEntry.button.reacts, "activated: they react");

        // Two changes in quick succession: only the last one's texts, 0.21 s after it.
        VehicleOption van = Option("van", 2, 50, 90, vanPicture);
        VehicleOption car = Option("car", 3, 100, 45, carPicture);
        screen.ShowVehicle(car);
        yield return Frames(3);
        screen.ShowVehicle(van);
        float shown = Time.time;
        Check(PlaySetup.Instance.selectedVehicle == van, "the choice recorded");
        CheckEqual(0.5f, screen.target1, "stat 50 of 100");
        CheckEqual(1f, screen.target2, "stat 90 of 90");
        Check(screen.preview.material.mainTexture == vanPicture, "the van's preview");
        float before = screen.statBar1.localScale.y;
        yield return null;
        CheckEqual(before + (0.5f - before) * Time.deltaTime * 2.5f, screen.statBar1.localScale.y, 1e-5f, "the bar eases towards its target");
        while (Time.time < shown + 0.2f)
        {
            Check(screen.namePanel.title.Text != "CAR", "the first choice's texts never show");
            yield return null;
        }
        yield return Frames(2);
        CheckEqual("VAN", screen.namePanel.title.Text, "the last choice's name 0.21 s on");
        CheckEqual("SLOW AND SURE", screen.description.Text, "and description");
        CheckEqual("GO", screen.startEntry.button.Text, "the start label");

        // Start.
        screen.OnPlay();
        CheckEqual("van", PlayerPrefs.GetString(GameConstants.LastVehiclePref), "the vehicle remembered");
        string expected = run == 1 ? "TutorialLevel" : "Track2Level";
        if (run == 1)
        {
            List<string> stored = PlaySetup.Instance.levelsToLoad;
            Check(stored != null && stored.Count == 2 && stored[0] == "Race" && stored[1] == "Track2", "the race list stored for the tutorial");
            // Noted once the tutorial has shown, not as it is asked for: one
            // that cannot be loaded is passed by and still owed.
            CheckEqual(0L, (long)PlayerPrefs.GetInt(GameConstants.FirstStartPref, 0), "the first start not noted before the tutorial shows");
            Check(PlaySetup.Instance.tutorialOwed, "the tutorial owed");
            List<string> onward = new List<string>();
            if (LevelLoadManager.Instance.onward != null)
                foreach (string level in LevelLoadManager.Instance.onward)
                    onward.Add(level);
            CheckEqual("Race,Track2", string.Join(",", onward.ToArray()), "the race list is where the tutorial leads, if it cannot be loaded");
        }
        else
        {
            Check(PlaySetup.Instance.levelsToLoad == null, "nothing stored: the race list loads now");
            CheckEqual(1L, (long)PlayerPrefs.GetInt(GameConstants.FirstStartPref, 0), "the first start noted");
        }
        bool loaded = false;
        for (int i = 0; i < 60 && !loaded; i++)
        {
            loaded = GameObject.Find(expected) != null;
            yield return null;
        }
        Check(loaded, (run == 1 ? "the first start loads the tutorial" : "the next start loads the race list"));
        if (run == 1)
        {
            // This data's tutorial level is a stand-in: its pages begin as
            // the tutorial's driver says they do.
            PlaySetup.Instance.TutorialShown();
            CheckEqual(1L, (long)PlayerPrefs.GetInt(GameConstants.FirstStartPref, 0), "the first start noted once the tutorial has shown");
            PlaySetup.Instance.TutorialShown();
            Check(!PlaySetup.Instance.tutorialOwed, "owed no more");
        }
        Check((GameObject.Find("RaceLevel") != null) == (run == 2), "the race level only on the second start");
        Check((GameObject.Find("TutorialLevel") != null) == (run == 1), "the tutorial only on the first");
    }
}
