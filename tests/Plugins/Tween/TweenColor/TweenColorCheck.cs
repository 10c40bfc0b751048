using System.Collections;
using VexelEngine;

// Colour tweens on GUI textures, renderers with several materials, lights
// and subtrees, and the camera fade: the run ends on a black screen.
public class TweenColorCheck : SceneCheck
{
    delegate void Launcher(GameObject go, Hashtable args);

    static TweenEngine Prepared(GameObject go, Launcher launch, params object[] args)
    {
        Hashtable table = TweenEngine.MakeArgumentTable(args);
        table["delay"] = 1000f;
        launch(go, table);
        Component[] all = go.GetComponents(typeof(TweenEngine));
        TweenEngine t = (TweenEngine)all[all.Length - 1];
        t.PrepareTargets();
        return t;
    }

    static void At(TweenEngine t, float progress)
    {
        t.progress = progress;
        t.applyStep();
    }

    static GameObject Lamp(Color color)
    {
        GameObject go = new GameObject("lamp");
        Light light = (Light)go.AddComponent(typeof(Light));
        light.color = color;
        return go;
    }

    protected override IEnumerator Run()
    {
        yield return null;
        CheckTable();
        yield return null;
        yield return StartCoroutine(CheckSubtree());
        yield return StartCoroutine(CheckFade());
    }

    void CheckTable()
    {
        // A GUI texture comes before a renderer.
        GameObject both = GameObject.CreatePrimitive(PrimitiveType.Cube);
        both.transform.position = new Vector3(0, 0, -50);
        GUITexture gui = (GUITexture)both.AddComponent(typeof(GUITexture));
        gui.color = new Color(0.5f, 0.5f, 0.5f, 0f);
        Color cubeColor = both.renderer.material.color;
        At(Prepared(both, TweenEngine.StartColorTween, "color", Color.red), 1f);
        CheckEqual((object)Color.red, (object)gui.color, "the GUI texture takes the colour");
        CheckEqual((object)cubeColor, (object)both.renderer.material.color, "its renderer is not touched");
        Object.Destroy(both);

        GameObject lamp = Lamp(new Color(0.2f, 0.4f, 0.6f, 1f));
        TweenEngine light = Prepared(lamp, TweenEngine.StartColorTween, "alpha", 0f);
        At(light, 0.5f);
        CheckEqual((object)new Color(0.2f, 0.4f, 0.6f, 0.5f), (object)lamp.light.color, "a light fades; alpha 0 alone keeps r, g, b");
        At(light, 1f);
        CheckEqual((object)new Color(0.2f, 0.4f, 0.6f, 0f), (object)lamp.light.color, "and ends on alpha 0");

        TweenEngine amount = Prepared(Lamp(Color.white), TweenEngine.StartColorTween, "color", Color.red, "amount", 0.5f);
        CheckEqual((object)new Color(1, 0, 0, 0.5f), (object)amount.colorValues[0, 1], "color with amount 0.5");
        TweenEngine alpha = Prepared(Lamp(Color.white), TweenEngine.StartColorTween, "a", 0.2f, "alpha", 0.7f);
        CheckEqual(0.7f, alpha.colorValues[0, 1].a, "alpha overrides a");

        GameObject bare = new GameObject("no colour");
        At(Prepared(bare, TweenEngine.StartColorTween, "color", Color.red), 1f);
        Check(bare.GetComponent(typeof(Renderer)) == null, "an object without a colour target is left alone");
        TweenEngine.StartColorFromTween(bare, TweenEngine.MakeArgumentTable("color", Color.red, "delay", 1000f));
        CheckEqual((object)new Color(0, 0, 0, 0), TweenEngine.runningTweens[0]["color"], "the from-variant without a target aims at 0, 0, 0, 0");

        // The from-variant writes the start colour now and aims at the
        // current one.
        GameObject fromLamp = Lamp(new Color(0, 1, 0, 1));
        TweenEngine.StartColorFromTween(fromLamp, TweenEngine.MakeArgumentTable("color", Color.red, "alpha", 0.25f, "delay", 1000f));
        CheckEqual((object)new Color(1, 0, 0, 0.25f), (object)fromLamp.light.color, "the start colour is applied at once");
        CheckEqual((object)new Color(0, 1, 0, 1), TweenEngine.runningTweens[0]["color"], "and the current colour is the target");
        Check(!TweenEngine.runningTweens[0].Contains("alpha"), "the alpha used for the start is removed");

        // A renderer that has fewer materials than rows: those present take
        // their colours.
        GameObject shrinking = GameObject.CreatePrimitive(PrimitiveType.Sphere);
        shrinking.transform.position = new Vector3(0, 0, -50);
        TweenEngine rows = Prepared(shrinking, TweenEngine.StartColorTween, "color", Color.red);
        rows.colorValues = new Color[3, 3];
        for (int i = 0; i < 3; i++)
            rows.colorValues[i, 1] = Color.blue;
        At(rows, 1f);
        CheckEqual((object)Color.blue, (object)shrinking.renderer.material.color, "the rows of the materials there are applied");
        TweenEngine.Stop();
        Object.Destroy(shrinking);
    }

    IEnumerator CheckSubtree()
    {
        GameObject tri = GameObject.Find("Tri");
        Material[] own = tri.renderer.materials;
        Color[] starts = new Color[own.Length];
        for (int i = 0; i < own.Length; i++)
            starts[i] = own[i].color;
        CheckEqual(3L, (long)own.Length, "three materials");
        int before = TweenEngine.Count();
        TweenEngine.StartColorTween(tri, TweenEngine.MakeArgumentTable("color", Color.red, "duration", 0.4f));
        CheckEqual((long)before + 4, (long)TweenEngine.Count(), "four tweens for the object, two children and a grandchild");
        int copies = 0;
        foreach (Hashtable t in TweenEngine.runningTweens)
            copies += t.Contains("childcopy") ? 1 : 0;
        CheckEqual(3L, (long)copies, "three child copies");
        yield return Frames(12);
        Material[] mid = tri.renderer.materials;
        bool ownWay = true;
        for (int i = 0; i < mid.Length; i++)
        {
            Color c = mid[i].color;
            // Linear from the material's own colour towards red.
            Color d = Color.red - starts[i];
            float f = Mathf.Abs(d.g) > Mathf.Abs(d.b) ? (c.g - starts[i].g) / d.g : (c.b - starts[i].b) / d.b;
            Color expected = Color.Lerp(starts[i], Color.red, f);
            if (!(f > 0.1f && f < 0.9f) || Mathf.Abs(c.r - expected.r) > 1e-4f || Mathf.Abs(c.g - expected.g) > 1e-4f || Mathf.Abs(c.b - expected.b) > 1e-4f ||
                Mathf.Abs(c.a - expected.a) > 1e-4f)
                ownWay = false;
        }
        Check(ownWay, "each material fades from its own colour");
        yield return Frames(20);
        foreach (Material m in tri.renderer.materials)
            CheckEqual((object)Color.red, (object)m.color, "every material ends red");
        CheckEqual((object)Color.red, (object)GameObject.Find("G").renderer.material.color, "the grandchild ends red");
    }

    IEnumerator CheckFade()
    {
        GameObject fade = TweenEngine.AddCameraFade();
        Check(fade != null, "the first add makes the fade object");
        Check(TweenEngine.AddCameraFade() == null, "a second add returns none");
        GUITexture gui = (GUITexture)fade.GetComponent(typeof(GUITexture));
        CheckEqual((object)new Color(0.5f, 0.5f, 0.5f, 0f), (object)gui.color, "a new fade is invisible");
        CheckEqual(new Vector3(0.5f, 0.5f, 999999f), fade.transform.position, "at the default depth");
        TweenEngine.SetCameraFadeDepth(7);
        CheckEqual(new Vector3(0.5f, 0.5f, 7f), fade.transform.position, "a new depth keeps x and y");
        TweenEngine.RemoveCameraFade();
        yield return null;
        // What a swap shows is scene TweenFadeSwap's picture; without a fade
        // object it does nothing.
        TweenEngine.SwapCameraFadeTexture(TweenEngine.MakeScreenTexture(Color.white));
        Check(gui == null && GameObject.Find(TweenTexts.FadeObjectName) == null, "after a removal a swap makes no fade");
        int listed = TweenEngine.Count();
        ExpectLog(LogType.Error, "No camera fade exists");
        TweenEngine.StartCameraFadeTween(1f, 0.3f);
        ExpectLog(LogType.Error, "No camera fade exists");
        TweenEngine.StartCameraFadeFromTween(TweenEngine.MakeArgumentTable("amount", 1f));
        CheckEqual((long)listed, (long)TweenEngine.Count(), "fades without a fade object launch nothing");
        GameObject again = TweenEngine.AddCameraFade();
        Check(again != null && again != fade, "after a removal the next add makes a new one");
        TweenEngine.StartCameraFadeTween(1f, 0.3f);
        yield return Frames(25);
        CheckEqual(1f, ((GUITexture)again.GetComponent(typeof(GUITexture))).color.a, "the fade is opaque");
    }
}
