using System;
using System.Collections;
using VexelEngine;

// The game's way to the graph network: initialises the binding and posts one
// message through the network's post dialog, logging in first when needed.
// The post waits in the fields until a login succeeds.
public class SocialGraphHelper : MonoBehaviour
{
    static SocialGraphHelper s_Instance;
    static GameObject s_Root;
    static bool s_Subscribed;

    public string message;
    public string link;
    public string linkName;
    public string linkToImage;
    public string caption;
    public int postKind;

    public SocialGraphHelper()
    {
        if (s_Instance != null)
            return;
        s_Instance = this;
        // Once for the run: the handlers act on whichever component is the
        // instance when the answer comes.
        if (s_Subscribed)
            return;
        s_Subscribed = true;
        CrowdwireManager.socialGraphLoginSucceededEvent += OnLoginSucceeded;
        CrowdwireManager.socialGraphPostSucceededEvent += OnPostSucceeded;
        CrowdwireManager.socialGraphPostDidFailEvent += OnPostFailed;
        CrowdwireManager.socialGraphLoginDidFailEvent += OnLoginFailed;
    }

    public static SocialGraphHelper Instance
    {
        get
        {
            GameObject root = GameObject.Find(PluginTexts.SocialRootName);
            if (s_Instance != null)
                return s_Instance;
            if (root == null)
            {
                root = new GameObject();
                s_Root = root;
                root.AddComponent<SocialGraphHelper>();
                root.name = PluginTexts.SocialRootName;
                DontDestroyOnLoad(root);
            }
            else
            {
                // The root outlived its component: it takes a new one.
                s_Root = root;
                root.AddComponent<SocialGraphHelper>();
            }
            return s_Instance;
        }
    }

    public void Init(string appId)
    {
        SocialGraphBinding.Init(appId);
    }

    public void PostMessage(string message)
    {
        this.message = message;
        postKind = 0;
        Post();
    }

    public void PostMessageWithLink(string message, string link, string linkName, string linkToImage, string caption)
    {
        this.message = message;
        this.link = link;
        this.linkName = linkName;
        this.linkToImage = linkToImage;
        this.caption = caption;
        postKind = 1;
        Post();
    }

    void Post()
    {
        TouchProfile();
        if (SocialGraphBinding.IsLoggedIn())
            StartCoroutine("OpenPostDialog");
        else
            SocialGraphBinding.Login();
    }

    // The post dialog, half a second after it is asked for.
    public IEnumerator OpenPostDialog()
    {
        return new PostDialogRoutine(this);
    }

    static void TouchProfile()
    {
        DeviceProfile.Instance.ToString();
    }

    static void OnLoginSucceeded()
    {
        TouchProfile();
        if (s_Instance != null)
            s_Instance.StartCoroutine("OpenPostDialog");
    }

    static void OnPostSucceeded()
    {
        TouchProfile();
    }

    static void OnPostFailed(string error)
    {
        TouchProfile();
    }

    static void OnLoginFailed(string error)
    {
        TouchProfile();
    }

    void OnDestroy()
    {
        if (ReferenceEquals(s_Instance, this))
            s_Instance = null;
    }
}
