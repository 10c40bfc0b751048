using System;
using System.Collections;
using System.Runtime.InteropServices;
using VexelEngine;

// The status network: login, status posts, the home timeline. Answers
// arrive at CrowdwireManager. Off the device nothing is called.
public class MicroblogBinding
{
    [DllImport("__Internal")] static extern void _microblogInit(string consumerKey, string consumerSecret);
    [DllImport("__Internal")] [return: MarshalAs(UnmanagedType.I1)] static extern bool _microblogIsLoggedIn();
    [DllImport("__Internal")] static extern string _microblogLoggedInUsername();
    [DllImport("__Internal")] static extern void _microblogLogin(string username, string password);
    [DllImport("__Internal")] static extern void _microblogShowOauthLoginDialog();
    [DllImport("__Internal")] static extern void _microblogLogout();
    [DllImport("__Internal")] static extern void _microblogPostStatusUpdate(string status);
    [DllImport("__Internal")] static extern void _microblogGetHomeTimeline();

    public static void Init(string consumerKey, string consumerSecret)
    {
        if (BindingPlatform.OnDevice)
            _microblogInit(consumerKey, consumerSecret);
    }

    public static bool IsLoggedIn()
    {
        if (BindingPlatform.OnDevice)
            return _microblogIsLoggedIn();
        return false;
    }

    public static string LoggedInUsername()
    {
        if (BindingPlatform.OnDevice)
            return _microblogLoggedInUsername();
        return "";
    }

    public static void Login(string username, string password)
    {
        if (BindingPlatform.OnDevice)
            _microblogLogin(username, password);
    }

    public static void ShowOauthLoginDialog()
    {
        if (BindingPlatform.OnDevice)
            _microblogShowOauthLoginDialog();
    }

    public static void Logout()
    {
        if (BindingPlatform.OnDevice)
            _microblogLogout();
    }

    public static void PostStatusUpdate(string status)
    {
        if (BindingPlatform.OnDevice)
            _microblogPostStatusUpdate(status);
    }

    public static void GetHomeTimeline()
    {
        if (BindingPlatform.OnDevice)
            _microblogGetHomeTimeline();
    }
}
