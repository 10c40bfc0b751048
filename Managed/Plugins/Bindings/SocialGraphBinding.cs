using System;
using System.Collections;
using System.Runtime.InteropServices;
using VexelEngine;

// The social-graph network: login with permissions, posts and the post
// dialog, the friends list, graph requests. Answers arrive at
// CrowdwireManager. Off the device nothing is called.
public class SocialGraphBinding
{
    [DllImport("__Internal")] static extern void _socialGraphInit(string appId);
    [DllImport("__Internal")] [return: MarshalAs(UnmanagedType.I1)] static extern bool _socialGraphIsLoggedIn();
    [DllImport("__Internal")] static extern string _socialGraphGetSocialGraphAccessToken();
    [DllImport("__Internal")] static extern void _socialGraphLogin();
    [DllImport("__Internal")] static extern void _socialGraphLoginWithRequestedPermissions(string permissions);
    [DllImport("__Internal")] static extern void _socialGraphLogout();
    [DllImport("__Internal")] static extern void _socialGraphGetLoggedinUsersName();
    [DllImport("__Internal")] static extern void _socialGraphPostMessage(string message);
    [DllImport("__Internal")] static extern void _socialGraphPostMessageWithLink(string message, string link, string linkName);
    [DllImport("__Internal")] static extern void _socialGraphPostMessageWithLinkAndLinkToImage(string message, string link, string linkName, string linkToImage, string caption);
    [DllImport("__Internal")] static extern void _socialGraphPostImage(string pathToImage, string caption);
    [DllImport("__Internal")] static extern void _socialGraphGetFriends();
    [DllImport("__Internal")] static extern void _socialGraphShowPostMessageDialog();
    [DllImport("__Internal")] static extern void _socialGraphShowPostMessageDialogWithMessage(string message);
    [DllImport("__Internal")] static extern void _socialGraphShowPostMessageDialogWithOptions(string message, string link, string linkName, string linkToImage, string caption);

    public static void Init(string appId)
    {
        if (BindingPlatform.OnDevice)
            _socialGraphInit(appId);
    }

    public static bool IsLoggedIn()
    {
        if (BindingPlatform.OnDevice)
            return _socialGraphIsLoggedIn();
        return false;
    }

    public static string GetSocialGraphAccessToken()
    {
        if (BindingPlatform.OnDevice)
            return _socialGraphGetSocialGraphAccessToken();
        return "";
    }

    public static void Login()
    {
        if (BindingPlatform.OnDevice)
            _socialGraphLogin();
    }

    public static void LoginWithRequestedPermissions(string[] permissions)
    {
        if (BindingPlatform.OnDevice)
            _socialGraphLoginWithRequestedPermissions(string.Join(",", permissions));
    }

    public static void Logout()
    {
        if (BindingPlatform.OnDevice)
            _socialGraphLogout();
    }

    public static void GetLoggedinUsersName()
    {
        if (BindingPlatform.OnDevice)
            _socialGraphGetLoggedinUsersName();
    }

    public static void PostMessage(string message)
    {
        if (BindingPlatform.OnDevice)
            _socialGraphPostMessage(message);
    }

    public static void PostMessageWithLink(string message, string link, string linkName)
    {
        if (BindingPlatform.OnDevice)
            _socialGraphPostMessageWithLink(message, link, linkName);
    }

    public static void PostMessageWithLinkAndLinkToImage(string message, string link, string linkName, string linkToImage, string caption)
    {
        if (BindingPlatform.OnDevice)
            _socialGraphPostMessageWithLinkAndLinkToImage(message, link, linkName, linkToImage, caption);
    }

    public static void PostImage(string pathToImage, string caption)
    {
        if (BindingPlatform.OnDevice)
            _socialGraphPostImage(pathToImage, caption);
    }

    public static void GetFriends()
    {
        if (BindingPlatform.OnDevice)
            _socialGraphGetFriends();
    }

    public static void ShowPostMessageDialog()
    {
        if (BindingPlatform.OnDevice)
            _socialGraphShowPostMessageDialog();
    }

    public static void ShowPostMessageDialogWithMessage(string message)
    {
        if (BindingPlatform.OnDevice)
            _socialGraphShowPostMessageDialogWithMessage(message);
    }

    public static void ShowPostMessageDialogWithOptions(string message, string link, string linkName, string linkToImage, string caption)
    {
        if (BindingPlatform.OnDevice)
            _socialGraphShowPostMessageDialogWithOptions(message, link, linkName, linkToImage, caption);
    }

    [DllImport("__Internal")] static extern void _socialGraphGraphRequest(string graphPath, string requestMethod, string parameters);

    // The parameters travel as JSON; a table that cannot be written (a value
    // of a type JSON does not know) sends nothing.
    public static void GraphRequest(string graphPath, string requestMethod, Hashtable parameters)
    {
        if (!BindingPlatform.OnDevice)
            return;
        string json = JsonCodec.Encode(parameters);
        if (json != null)
            _socialGraphGraphRequest(graphPath, requestMethod, json);
    }
}
