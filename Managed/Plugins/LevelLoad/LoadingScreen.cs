using VexelEngine;

// The loading screen's component: a full-screen picture that scales (and so
// fades) in, starts the loading once it is in, and scales out when closed.
public class LoadingScreen : MonoBehaviour
{
    public Texture picture;
    public float duration = 1f;

    void Awake()
    {
        DontDestroyOnLoad(gameObject);
    }

    void Start()
    {
        transform.localScale = 0.01f * Vector3.one;
        TweenEngine.StartScaleTween(gameObject, TweenEngine.MakeArgumentTable(
            "scale", Vector3.one, "duration", duration / 2f, "easetype", LevelLoadTexts.ScreenEasing, "oncomplete", "ScreenShown"));
    }

    public void Close()
    {
        TweenEngine.StartScaleTween(gameObject, TweenEngine.MakeArgumentTable(
            "scale", 0.01f * Vector3.one, "duration", duration, "easetype", LevelLoadTexts.ScreenEasing, "oncomplete", "ScreenClosed"));
    }

    void ScreenShown()
    {
        LevelLoadManager.Instance.StartLoading();
    }

    void ScreenClosed()
    {
        LevelLoadManager.Instance.DestroyScreen();
    }

    void OnGUI()
    {
        if (picture == null)
            return;
        GUI.depth = 0;
        GUI.color = new Color(1f, 1f, 1f, transform.localScale.z);
        GUI.DrawTexture(new Rect(-10f, -10f, Screen.width + 20, Screen.height + 20), picture);
    }
}
