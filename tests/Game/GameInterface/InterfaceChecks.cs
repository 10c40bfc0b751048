using System.Collections;
using System.Collections.Generic;
using VexelEngine;

// Writes down the game button's messages.
public class ButtonListener : MonoBehaviour
{
    public List<string> heard = new List<string>();
    void OnButtonDown() { heard.Add("down"); }
    void OnButtonReleased() { heard.Add("released"); }
    void OnButtonNormal() { heard.Add("normal"); }
}

// The small interface behaviours: the game button's messages, sound and
// punch; the backdrop's fit; the popup's show and hide; the stretcher; the
// vehicle panel's texts; the flash reveal's swap.
public class InterfaceChecks : SceneCheck
{
    public TextAsset font;
    public Material fontMaterial;
    public Shader plainShader;

    RecordingSounds m_Sounds = new RecordingSounds();
    RecordingTweens m_Tweens = new RecordingTweens();

    void Awake()
    {
        GameServices.Sounds = m_Sounds;
        GameServices.Tweens = m_Tweens;
        TextTable.Instance.LoadText("vehicle2.name\tDrifter\nvehicle2.tagline\tSmooth\nrating.top\tTop\nrating.handling\tHandling\n" +
                                    "rating.start\tStart\nrating.grip\tGrip\n");
    }

    SpriteText Text(string name)
    {
        GameObject go = new GameObject(name);
        go.active = false;
        Renderer r = (Renderer)go.AddComponent(typeof(MeshRenderer));
        r.sharedMaterial = fontMaterial;
        SpriteText text = (SpriteText)go.AddComponent(typeof(SpriteText));
        text.font = font;
        text.SetFont(font, fontMaterial);
        go.active = true;
        return text;
    }

    protected override IEnumerator Run()
    {
        yield return StartCoroutine(Buttons());
        yield return StartCoroutine(Backdrops());
        yield return StartCoroutine(Popups());
        Stretcher();
        VehiclePanel();
        yield return StartCoroutine(Reveal());
    }

    IEnumerator Buttons()
    {
        GameObject go = new GameObject("Button");
        SoundStateButton b = (SoundStateButton)go.AddComponent(typeof(SoundStateButton));
        ButtonListener ear = (ButtonListener)go.AddComponent(typeof(ButtonListener));
        b.punchOnPress = true;
        GameObject quiet = new GameObject("Quiet");
        SoundStateButton q = (SoundStateButton)quiet.AddComponent(typeof(SoundStateButton));
        ButtonListener quietEar = (ButtonListener)quiet.AddComponent(typeof(ButtonListener));
        q.reacts = false;
        q.punchOnPress = true;
        yield return null;
        CheckEqual(POINTER_INFO.EventKind.DOWN, b.invokeOnEvent, "the game button fires on press");

        b.SetControlState(StateButton.ControlState.Active);
        CheckEqual("down", string.Join(",", ear.heard.ToArray()), "pressing sends the pressed-down message");
        b.SetControlState(StateButton.ControlState.Normal);
        CheckEqual("down,released,normal", string.Join(",", ear.heard.ToArray()), "the release, then the normal state");
        CheckEqual(1, m_Sounds.Count("once " + GameConstants.ButtonSoundPrefix + go.GetInstanceID()), "the press sound under the object's number");
        CheckEqual(1, m_Tweens.Count("punch"), "a punch");
        RecordingTweens.Call punch = m_Tweens.Last("punch");
        Check(punch.target == go && punch.vector == Vector3.one * -0.2f && punch.duration == 0.3f, "by -0.2 over 0.3 s");
        yield return Frames(10);
        b.SetControlState(StateButton.ControlState.Active);
        b.SetControlState(StateButton.ControlState.Over);
        CheckEqual(2, m_Sounds.Count("once " + GameConstants.ButtonSoundPrefix), "a second release sounds");
        CheckEqual(1, m_Tweens.Count("punch"), "but within 0.5 s does not punch again");
        CheckEqual("down,released,normal,down,released", string.Join(",", ear.heard.ToArray()), "a release to Over sends no normal message");
        yield return Frames(25);
        b.SetControlState(StateButton.ControlState.Active);
        b.SetControlState(StateButton.ControlState.Normal);
        CheckEqual(2, m_Tweens.Count("punch"), "after 0.5 s it punches again");

        q.SetControlState(StateButton.ControlState.Active);
        q.SetControlState(StateButton.ControlState.Normal);
        CheckEqual(StateButton.ControlState.Normal, q.GetControlState(), "a button that does not react still changes state");
        CheckEqual(0, quietEar.heard.Count, "but sends nothing");
        CheckEqual(3, m_Sounds.Count("once " + GameConstants.ButtonSoundPrefix), "plays nothing");
        CheckEqual(2, m_Tweens.Count("punch"), "and does not punch");
    }

    IEnumerator Backdrops()
    {
        float x0, w;
        ScreenBackdrop.Fit(768, 1024, 640, 960, out x0, out w);
        CheckEqual(682.6667f, w, 1e-3f, "a 640 x 960 picture on 768 x 1024: width");
        CheckEqual(42.66667f, x0, 1e-3f, "and left edge");
        ScreenBackdrop.Fit(640, 960, 1024, 768, out x0, out w);
        CheckEqual(960f, w, 1e-3f, "a picture wider than 768 is cropped to 768 before scaling");

        Camera cam = Camera.main;
        float W = Screen.width, H = Screen.height;
        Texture2D other = new Texture2D(640, 960, TextureFormat.RGBA32, false);
        Texture2D exact1 = new Texture2D((int)W, (int)H, TextureFormat.RGBA32, false);
        Texture2D exact2 = new Texture2D((int)W, (int)H, TextureFormat.RGBA32, false);
        ScreenBackdrop fitted = MakeBackdrop("Exact", new Texture2D[] { other, exact1, exact2 });
        ScreenBackdrop scaled = MakeBackdrop("Scaled", new Texture2D[] { other });
        fitted.gameObject.active = true;
        scaled.gameObject.active = true;
        yield return null;
        Check(fitted.meshRenderer.material.mainTexture == exact2, "the last picture of the screen's size is used");
        CheckEqual(cam.ScreenToWorldPoint(new Vector3(0, 0, 0)), fitted.mesh.vertices[0], "edge to edge: bottom left");
        CheckEqual(cam.ScreenToWorldPoint(new Vector3(W, H, 0)), fitted.mesh.vertices[2], "top right");
        Check(scaled.meshRenderer.material.mainTexture == other, "otherwise the first picture");
        float sw = 640 * H / 960;
        Check(Vector3.Distance(cam.ScreenToWorldPoint(new Vector3(-(sw - W) / 2, H, 0)), scaled.mesh.vertices[1]) < 1e-5f, "scaled to the height, centred");
        Check(Vector3.Distance(cam.ScreenToWorldPoint(new Vector3(-(sw - W) / 2 + sw, 0, 0)), scaled.mesh.vertices[3]) < 1e-5f, "its right edge");
        CheckEqual(GameConstants.BackdropMeshName, scaled.mesh.name, "the mesh's name");
        CheckEqual("0,1,2,0,2,3", string.Join(",", System.Array.ConvertAll(scaled.mesh.triangles, i => i.ToString())), "two triangles");
    }

    ScreenBackdrop MakeBackdrop(string name, Texture2D[] textures)
    {
        GameObject go = new GameObject(name);
        go.active = false;
        ScreenBackdrop b = (ScreenBackdrop)go.AddComponent(typeof(ScreenBackdrop));
        b.shader = plainShader;
        b.textures = textures;
        return b;
    }

    IEnumerator Popups()
    {
        GameObject companion = new GameObject("Companion");
        GameObject go = new GameObject("Popup");
        PopupPanel p = (PopupPanel)go.AddComponent(typeof(PopupPanel));
        p.background = GameObject.CreatePrimitive(PrimitiveType.Plane);
        p.background.transform.parent = go.transform;
        p.panel = new GameObject("Panel").transform;
        p.panel.parent = go.transform;
        p.companion = companion;
        yield return null;
        Check(!go.active && !companion.active, "a popup starts closed");
        int before = m_Tweens.calls.Count;
        p.Hide();
        CheckEqual(before, m_Tweens.calls.Count, "hiding a hidden popup does nothing");
        p.Show();
        Check(go.active && companion.active && p.IsShown(), "shown with its companion");
        CheckEqual(0f, p.background.renderer.material.color.a, "the background starts clear");
        RecordingTweens.Call fade = m_Tweens.Last("color");
        Check(fade.target == p.background && fade.color.a == 0.9f && fade.duration == 0.3f, "and fades to 0.9 in 0.3 s");
        Check(Vector3.Distance(new Vector3(0, -18, 0), p.panel.localPosition) < 1e-5f, "the panel starts 18 below");
        RecordingTweens.Call move = m_Tweens.Last("moveLocal");
        Check(move.target == p.panel.gameObject && move.vector == Vector3.zero && move.duration == 0.2f && move.delay == 0.05f, "and slides up in 0.2 s after 0.05 s");
        p.Hide();
        fade = m_Tweens.Last("color");
        Check(!p.IsShown() && fade.color.a == 0 && fade.receiver == GameConstants.PopupCloseMethod && fade.completeTarget == go, "hiding fades out, then closes");
        Check(Vector3.Distance(new Vector3(0, -18, 0), m_Tweens.Last("moveLocal").vector) < 1e-5f, "and slides down");
        p.Show();
        CheckEqual(0f, p.background.renderer.material.color.a, "a show during the hide starts from clear again");
        Check(m_Tweens.Last("stop") != null, "after stopping the tweens");
        p.Close();
        Check(!go.active && !companion.active, "closing deactivates both");
    }

    void Stretcher()
    {
        Transform top = new GameObject("Top").transform;
        Transform bottom = new GameObject("Bottom").transform;
        Transform bar = new GameObject("Bar").transform;
        top.position = new Vector3(1, 4, 2);
        bottom.position = new Vector3(5, 1, 0);
        GameObject go = new GameObject("Stretcher");
        VerticalStretcher s = (VerticalStretcher)go.AddComponent(typeof(VerticalStretcher));
        s.topAnchor = top;
        s.bottomAnchor = bottom;
        s.stretched = bar;
        s.SendMessage("Update");
        CheckEqual(top.position, bar.position, "the stretched object sits at the top anchor");
        CheckEqual(new Vector3(1, 3, 1), bar.localScale, "reaching down to the bottom anchor");
    }

    void VehiclePanel()
    {
        GameObject go = new GameObject("Info");
        VehicleInfoPanel panel = (VehicleInfoPanel)go.AddComponent(typeof(VehicleInfoPanel));
        panel.titleText1 = Text("Name");
        panel.titleText2 = Text("Tagline");
        panel.ratingsText1 = Text("Ratings 1");
        panel.ratingsText2 = Text("Ratings 2");
        panel.labelColour = new Color(1, 1, 0, 1);
        panel.valueColour = new Color(1, 1, 1, 1);
        VehicleOption o = new VehicleOption();
        o.identifier = "vehicle2";
        o.rating1 = 130;
        o.rating2 = 7;
        o.rating3 = 60;
        o.rating4 = 9;
        go.SendMessage(GameConstants.VehicleSelectedMessage, o);
        CheckEqual("Drifter", panel.titleText1.Text, "the vehicle's name");
        CheckEqual("Smooth", panel.titleText2.Text, "its tagline");
        string y = panel.labelColour.ToString(), white = panel.valueColour.ToString();
        CheckEqual(y + "Top: " + white + "130   " + y + "Handling: " + white + "7", panel.ratingsText1.Text, "ratings 1 and 2 with their colours");
        CheckEqual(y + "Start: " + white + "60   " + y + "Grip: " + white + "9", panel.ratingsText2.Text, "ratings 3 and 4");
    }

    IEnumerator Reveal()
    {
        Transform first = new GameObject("First").transform;
        Transform second = new GameObject("Second").transform;
        GameObject go = new GameObject("Reveal");
        go.active = false;
        FlashReveal r = (FlashReveal)go.AddComponent(typeof(FlashReveal));
        r.first = first;
        r.second = second;
        go.active = true;
        yield return null;
        Check(!second.gameObject.active && first.gameObject.active, "the second object starts hidden");
        yield return Frames(24);
        Check(!second.gameObject.active, "until the first flash has run");
        yield return Frames(6);
        Check(second.gameObject.active && !first.gameObject.active, "then the objects swap (0.45 s)");
    }
}
