using System.Collections;
using VexelEngine;

// Shows the titles and four ratings of the vehicle chosen on the carousel;
// the carousel's selection message reaches it by name.
public class VehicleInfoPanel : MonoBehaviour
{
    public SpriteText titleText1;
    public SpriteText titleText2;
    public SpriteText ratingsText1;
    public SpriteText ratingsText2;
    public Color labelColour = new Color(1, 1, 1, 1);
    public Color valueColour = new Color(1, 1, 1, 1);

    string Ratings(string labelKeyA, int a, string labelKeyB, int b)
    {
        TextTable texts = TextTable.Instance;
        return labelColour.ToString() + texts.Get(labelKeyA) + GameConstants.RatingLabelEnd + valueColour.ToString() + a +
               GameConstants.RatingGap + labelColour.ToString() + texts.Get(labelKeyB) + GameConstants.RatingLabelEnd +
               valueColour.ToString() + b + GameConstants.RatingEnd;
    }

    public void ShowVehicle(VehicleOption o)
    {
        TextTable texts = TextTable.Instance;
        titleText1.Text = texts.Get(o.identifier + GameConstants.VehicleTitleSuffix1);
        titleText2.Text = texts.Get(o.identifier + GameConstants.VehicleTitleSuffix2);
        ratingsText1.Text = Ratings(GameConstants.RatingLabelKey1, o.rating1, GameConstants.RatingLabelKey2, o.rating2);
        ratingsText2.Text = Ratings(GameConstants.RatingLabelKey3, o.rating3, GameConstants.RatingLabelKey4, o.rating4);
    }
}

// Stretches a middle sprite between two end sprites, once, at its first
// frame.
public class StretchBar : MonoBehaviour
{
    public SpriteRoot leftEnd;
    public SpriteRoot middle;
    public SpriteRoot rightEnd;
    public bool pending = true;

    void Update()
    {
        if (!pending)
            return;
        middle.transform.position = leftEnd.transform.position + Vector3.right * leftEnd.width;
        float w = Mathf.Abs(rightEnd.transform.position.x - leftEnd.transform.position.x) - (leftEnd.width + rightEnd.width);
        middle.SetSize(w, middle.height);
        pending = false;
    }
}

// A modal panel: its background fades in while the panel slides up into
// place; hiding reverses both and then closes the panel.
public class PopupPanel : MonoBehaviour
{
    public GameObject background;
    public Transform panel;
    public GameObject companion;
    public bool shown;

    void Start()
    {
        gameObject.SetActiveRecursively(false);
        if (companion != null)
            companion.SetActiveRecursively(false);
    }

    void StopTweens()
    {
        GameServices.Tweens.Stop(background);
        GameServices.Tweens.Stop(panel.gameObject);
    }

    public void Show()
    {
        if (companion != null)
            companion.SetActiveRecursively(true);
        gameObject.SetActiveRecursively(true);
        StopTweens();
        Material material = background.renderer.material;
        Color c = material.color;
        material.color = new Color(c.r, c.g, c.b, 0);
        GameServices.Tweens.ColorTo(background, new Color(c.r, c.g, c.b, 0.9f), 0.3f, 0, null, null);
        panel.localPosition = Vector3.up * -18;
        GameServices.Tweens.MoveLocalTo(panel.gameObject, Vector3.zero, 0.2f, 0.05f, GameConstants.PopupShowEase);
        shown = true;
    }

    public void Hide()
    {
        if (!shown)
            return;
        StopTweens();
        Color c = background.renderer.material.color;
        GameServices.Tweens.ColorTo(background, new Color(c.r, c.g, c.b, 0), 0.2f, 0, GameConstants.PopupCloseMethod, gameObject);
        GameServices.Tweens.MoveLocalTo(panel.gameObject, Vector3.up * -18, 0.2f, 0.05f, GameConstants.PopupHideEase);
        shown = false;
    }

    // The background's fade-out ends here, called by name.
    public void Close()
    {
        if (companion != null)
            companion.SetActiveRecursively(false);
        gameObject.SetActiveRecursively(false);
    }

    public bool IsShown()
    {
        return shown;
    }
}

// A full-screen textured quad in front of the main camera, with the texture
// made for this screen size, or the first one scaled to the screen's height
// and cropped at the sides.
public class ScreenBackdrop : MonoBehaviour
{
    public Shader shader;
    public Texture2D[] textures;
    public MeshRenderer meshRenderer;
    public Mesh mesh;

    // A texture of another size: scaled to the screen's height, at most 768
    // of its pixels wide, centred (cropped at the sides).
    public static void Fit(float screenWidth, float screenHeight, float textureWidth, float textureHeight, out float x0, out float w)
    {
        float s = screenHeight / textureHeight;
        w = Mathf.Min(textureWidth, 768) * s;
        x0 = -(w - screenWidth) / 2;
    }

    void Start()
    {
        meshRenderer = (MeshRenderer)gameObject.AddComponent(GameConstants.MeshRendererClass);
        MeshFilter filter = (MeshFilter)gameObject.AddComponent(GameConstants.MeshFilterClass);
        meshRenderer.material = new Material(shader);
        float W = Screen.width, H = Screen.height;
        float x0 = 0, w = W;
        Texture2D exact = null;
        foreach (Texture2D t in textures)
            if (t != null && t.width == W && t.height == H)
                exact = t;
        if (exact != null)
        {
            meshRenderer.material.mainTexture = exact;
        }
        else if (textures.Length > 0 && textures[0] != null)
        {
            Texture2D first = textures[0];
            meshRenderer.material.mainTexture = first;
            Fit(W, H, first.width, first.height, out x0, out w);
        }
        Camera cam = Camera.main;
        mesh = new Mesh();
        mesh.name = GameConstants.BackdropMeshName;
        mesh.vertices = new Vector3[]
        {
            cam.ScreenToWorldPoint(new Vector3(x0, 0, 0)), cam.ScreenToWorldPoint(new Vector3(x0, H, 0)),
            cam.ScreenToWorldPoint(new Vector3(x0 + w, H, 0)), cam.ScreenToWorldPoint(new Vector3(x0 + w, 0, 0))
        };
        mesh.triangles = new int[] { 0, 1, 2, 0, 2, 3 };
        mesh.uv = new Vector2[] { new Vector2(0, 0), new Vector2(0, 1), new Vector2(1, 1), new Vector2(1, 0) };
        filter.mesh = mesh;
    }
}

// Hides the second object, then two screen flashes around swapping the
// first object for the second.
public class FlashReveal : MonoBehaviour
{
    public Component first;
    public Component second;

    void Start()
    {
        second.gameObject.SetActiveRecursively(false);
        StartCoroutine(GameConstants.RevealRoutine);
    }

    IEnumerator RevealRoutine()
    {
        yield return new WaitForSeconds(0.2f);
        FlashEffect flash = FlashEffect.Instance;
        if (flash != null)
            flash.FlashWith(2, 8, 0.3f);
        yield return new WaitForSeconds(0.25f);
        second.gameObject.SetActiveRecursively(true);
        first.gameObject.SetActiveRecursively(false);
        yield return new WaitForSeconds(2.5f);
        flash = FlashEffect.Instance;
        if (flash != null)
            flash.FlashWith(2, 8, 0.45f);
    }
}

// The game's button: the kit's state button that fires on press, plays a
// press sound and punches on release, and tells its object about its state
// changes by message.
public class SoundStateButton : StateButton
{
    public AudioClip pressClip;
    public bool punchOnPress;
    public bool reacts = true;
    public float lastPunchTime = -100;

    public override void Start()
    {
        base.Start();
        invokeOnEvent = POINTER_INFO.EventKind.DOWN;
    }

    public override void SetControlState(ControlState s)
    {
        ControlState previous = controlState;
        base.SetControlState(s);
        if (!reacts || s == previous)
            return;
        if (s == ControlState.Active)
            transform.SendMessage(GameConstants.ButtonDownMessage, SendMessageOptions.DontRequireReceiver);
        if (previous == ControlState.Active)
        {
            transform.SendMessage(GameConstants.ButtonReleasedMessage, SendMessageOptions.DontRequireReceiver);
            GameServices.Sounds.PlayOnce(GameConstants.ButtonSoundPrefix + gameObject.GetInstanceID(), pressClip);
            if (punchOnPress && Time.time - lastPunchTime > 0.5f)
            {
                GameServices.Tweens.PunchScale(gameObject, Vector3.one * -0.2f, 0.3f);
                lastPunchTime = Time.time;
            }
        }
        if (s == ControlState.Normal)
            transform.SendMessage(GameConstants.ButtonNormalMessage, SendMessageOptions.DontRequireReceiver);
    }
}

// Keeps an object at one anchor and stretches it in y down to another.
public class VerticalStretcher : MonoBehaviour
{
    public Transform topAnchor;
    public Transform stretched;
    public Transform bottomAnchor;

    void Update()
    {
        stretched.position = topAnchor.position;
        stretched.localScale = new Vector3(1, topAnchor.position.y - bottomAnchor.position.y, 1);
    }
}
