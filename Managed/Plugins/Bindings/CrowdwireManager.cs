using System;
using System.Collections;
using VexelEngine;

// The social networks' answers, turned into static events. The component
// lives on the object the plug-in answers to ("CrowdwireManager"), which
// must be in a loaded scene. JSON answers are decoded only when somebody
// listens.
public class CrowdwireManager : MonoBehaviour
{
    public delegate void NoArgumentHandler();
    public delegate void FailureHandler(string error);
    public delegate void ValueHandler(string value);
    public delegate void ListHandler(ArrayList list);
    public delegate void ObjectHandler(object value);

    static NoArgumentHandler s_microblogLoginSucceeded;
    public static event NoArgumentHandler microblogLoginSucceededEvent
    {
        add { lock (typeof(CrowdwireManager)) { s_microblogLoginSucceeded = (NoArgumentHandler)Delegate.Combine(s_microblogLoginSucceeded, value); } }
        remove { lock (typeof(CrowdwireManager)) { s_microblogLoginSucceeded = (NoArgumentHandler)Delegate.Remove(s_microblogLoginSucceeded, value); } }
    }

    static FailureHandler s_microblogLoginDidFail;
    public static event FailureHandler microblogLoginDidFailEvent
    {
        add { lock (typeof(CrowdwireManager)) { s_microblogLoginDidFail = (FailureHandler)Delegate.Combine(s_microblogLoginDidFail, value); } }
        remove { lock (typeof(CrowdwireManager)) { s_microblogLoginDidFail = (FailureHandler)Delegate.Remove(s_microblogLoginDidFail, value); } }
    }

    static NoArgumentHandler s_microblogPostSucceeded;
    public static event NoArgumentHandler microblogPostSucceededEvent
    {
        add { lock (typeof(CrowdwireManager)) { s_microblogPostSucceeded = (NoArgumentHandler)Delegate.Combine(s_microblogPostSucceeded, value); } }
        remove { lock (typeof(CrowdwireManager)) { s_microblogPostSucceeded = (NoArgumentHandler)Delegate.Remove(s_microblogPostSucceeded, value); } }
    }

    static FailureHandler s_microblogPostDidFail;
    public static event FailureHandler microblogPostDidFailEvent
    {
        add { lock (typeof(CrowdwireManager)) { s_microblogPostDidFail = (FailureHandler)Delegate.Combine(s_microblogPostDidFail, value); } }
        remove { lock (typeof(CrowdwireManager)) { s_microblogPostDidFail = (FailureHandler)Delegate.Remove(s_microblogPostDidFail, value); } }
    }

    static FailureHandler s_microblogHomeTimelineDidFail;
    public static event FailureHandler microblogHomeTimelineDidFailEvent
    {
        add { lock (typeof(CrowdwireManager)) { s_microblogHomeTimelineDidFail = (FailureHandler)Delegate.Combine(s_microblogHomeTimelineDidFail, value); } }
        remove { lock (typeof(CrowdwireManager)) { s_microblogHomeTimelineDidFail = (FailureHandler)Delegate.Remove(s_microblogHomeTimelineDidFail, value); } }
    }

    static ListHandler s_microblogHomeTimelineDidFinish;
    public static event ListHandler microblogHomeTimelineDidFinishEvent
    {
        add { lock (typeof(CrowdwireManager)) { s_microblogHomeTimelineDidFinish = (ListHandler)Delegate.Combine(s_microblogHomeTimelineDidFinish, value); } }
        remove { lock (typeof(CrowdwireManager)) { s_microblogHomeTimelineDidFinish = (ListHandler)Delegate.Remove(s_microblogHomeTimelineDidFinish, value); } }
    }

    static NoArgumentHandler s_socialGraphLoginSucceeded;
    public static event NoArgumentHandler socialGraphLoginSucceededEvent
    {
        add { lock (typeof(CrowdwireManager)) { s_socialGraphLoginSucceeded = (NoArgumentHandler)Delegate.Combine(s_socialGraphLoginSucceeded, value); } }
        remove { lock (typeof(CrowdwireManager)) { s_socialGraphLoginSucceeded = (NoArgumentHandler)Delegate.Remove(s_socialGraphLoginSucceeded, value); } }
    }

    static FailureHandler s_socialGraphLoginDidFail;
    public static event FailureHandler socialGraphLoginDidFailEvent
    {
        add { lock (typeof(CrowdwireManager)) { s_socialGraphLoginDidFail = (FailureHandler)Delegate.Combine(s_socialGraphLoginDidFail, value); } }
        remove { lock (typeof(CrowdwireManager)) { s_socialGraphLoginDidFail = (FailureHandler)Delegate.Remove(s_socialGraphLoginDidFail, value); } }
    }

    static ValueHandler s_socialGraphDidReceiveUsername;
    public static event ValueHandler socialGraphDidReceiveUsernameEvent
    {
        add { lock (typeof(CrowdwireManager)) { s_socialGraphDidReceiveUsername = (ValueHandler)Delegate.Combine(s_socialGraphDidReceiveUsername, value); } }
        remove { lock (typeof(CrowdwireManager)) { s_socialGraphDidReceiveUsername = (ValueHandler)Delegate.Remove(s_socialGraphDidReceiveUsername, value); } }
    }

    static FailureHandler s_socialGraphUsernameRequestDidFail;
    public static event FailureHandler socialGraphUsernameRequestDidFailEvent
    {
        add { lock (typeof(CrowdwireManager)) { s_socialGraphUsernameRequestDidFail = (FailureHandler)Delegate.Combine(s_socialGraphUsernameRequestDidFail, value); } }
        remove { lock (typeof(CrowdwireManager)) { s_socialGraphUsernameRequestDidFail = (FailureHandler)Delegate.Remove(s_socialGraphUsernameRequestDidFail, value); } }
    }

    static NoArgumentHandler s_socialGraphPostSucceeded;
    public static event NoArgumentHandler socialGraphPostSucceededEvent
    {
        add { lock (typeof(CrowdwireManager)) { s_socialGraphPostSucceeded = (NoArgumentHandler)Delegate.Combine(s_socialGraphPostSucceeded, value); } }
        remove { lock (typeof(CrowdwireManager)) { s_socialGraphPostSucceeded = (NoArgumentHandler)Delegate.Remove(s_socialGraphPostSucceeded, value); } }
    }

    static FailureHandler s_socialGraphPostDidFail;
    public static event FailureHandler socialGraphPostDidFailEvent
    {
        add { lock (typeof(CrowdwireManager)) { s_socialGraphPostDidFail = (FailureHandler)Delegate.Combine(s_socialGraphPostDidFail, value); } }
        remove { lock (typeof(CrowdwireManager)) { s_socialGraphPostDidFail = (FailureHandler)Delegate.Remove(s_socialGraphPostDidFail, value); } }
    }

    static ListHandler s_socialGraphDidReceiveFriends;
    public static event ListHandler socialGraphDidReceiveFriendsEvent
    {
        add { lock (typeof(CrowdwireManager)) { s_socialGraphDidReceiveFriends = (ListHandler)Delegate.Combine(s_socialGraphDidReceiveFriends, value); } }
        remove { lock (typeof(CrowdwireManager)) { s_socialGraphDidReceiveFriends = (ListHandler)Delegate.Remove(s_socialGraphDidReceiveFriends, value); } }
    }

    static FailureHandler s_socialGraphFriendRequestDidFail;
    public static event FailureHandler socialGraphFriendRequestDidFailEvent
    {
        add { lock (typeof(CrowdwireManager)) { s_socialGraphFriendRequestDidFail = (FailureHandler)Delegate.Combine(s_socialGraphFriendRequestDidFail, value); } }
        remove { lock (typeof(CrowdwireManager)) { s_socialGraphFriendRequestDidFail = (FailureHandler)Delegate.Remove(s_socialGraphFriendRequestDidFail, value); } }
    }

    static NoArgumentHandler s_socialGraphDialogDidComplete;
    public static event NoArgumentHandler socialGraphDialogDidCompleteEvent
    {
        add { lock (typeof(CrowdwireManager)) { s_socialGraphDialogDidComplete = (NoArgumentHandler)Delegate.Combine(s_socialGraphDialogDidComplete, value); } }
        remove { lock (typeof(CrowdwireManager)) { s_socialGraphDialogDidComplete = (NoArgumentHandler)Delegate.Remove(s_socialGraphDialogDidComplete, value); } }
    }

    static NoArgumentHandler s_socialGraphDialogDidNotComplete;
    public static event NoArgumentHandler socialGraphDialogDidNotCompleteEvent
    {
        add { lock (typeof(CrowdwireManager)) { s_socialGraphDialogDidNotComplete = (NoArgumentHandler)Delegate.Combine(s_socialGraphDialogDidNotComplete, value); } }
        remove { lock (typeof(CrowdwireManager)) { s_socialGraphDialogDidNotComplete = (NoArgumentHandler)Delegate.Remove(s_socialGraphDialogDidNotComplete, value); } }
    }

    static FailureHandler s_socialGraphDialogDidFailWithError;
    public static event FailureHandler socialGraphDialogDidFailWithErrorEvent
    {
        add { lock (typeof(CrowdwireManager)) { s_socialGraphDialogDidFailWithError = (FailureHandler)Delegate.Combine(s_socialGraphDialogDidFailWithError, value); } }
        remove { lock (typeof(CrowdwireManager)) { s_socialGraphDialogDidFailWithError = (FailureHandler)Delegate.Remove(s_socialGraphDialogDidFailWithError, value); } }
    }

    static ObjectHandler s_socialGraphDidReceiveCustomRequest;
    public static event ObjectHandler socialGraphDidReceiveCustomRequestEvent
    {
        add { lock (typeof(CrowdwireManager)) { s_socialGraphDidReceiveCustomRequest = (ObjectHandler)Delegate.Combine(s_socialGraphDidReceiveCustomRequest, value); } }
        remove { lock (typeof(CrowdwireManager)) { s_socialGraphDidReceiveCustomRequest = (ObjectHandler)Delegate.Remove(s_socialGraphDidReceiveCustomRequest, value); } }
    }

    static FailureHandler s_socialGraphCustomRequestDidFail;
    public static event FailureHandler socialGraphCustomRequestDidFailEvent
    {
        add { lock (typeof(CrowdwireManager)) { s_socialGraphCustomRequestDidFail = (FailureHandler)Delegate.Combine(s_socialGraphCustomRequestDidFail, value); } }
        remove { lock (typeof(CrowdwireManager)) { s_socialGraphCustomRequestDidFail = (FailureHandler)Delegate.Remove(s_socialGraphCustomRequestDidFail, value); } }
    }

    void Awake()
    {
        gameObject.name = GetType().Name;
        DontDestroyOnLoad(this);
    }

    public void microblogLoginSucceeded(string text)
    {
        NoArgumentHandler handler = s_microblogLoginSucceeded;
        if (handler != null)
            handler();
    }

    public void microblogLoginDidFail(string text)
    {
        FailureHandler handler = s_microblogLoginDidFail;
        if (handler != null)
            handler(text);
    }

    public void microblogPostSucceeded(string text)
    {
        NoArgumentHandler handler = s_microblogPostSucceeded;
        if (handler != null)
            handler();
    }

    public void microblogPostDidFail(string text)
    {
        FailureHandler handler = s_microblogPostDidFail;
        if (handler != null)
            handler(text);
    }

    public void microblogHomeTimelineDidFail(string text)
    {
        FailureHandler handler = s_microblogHomeTimelineDidFail;
        if (handler != null)
            handler(text);
    }

    // Decoded only when somebody listens; a text that is no JSON gives null.
    public void microblogHomeTimelineDidFinish(string text)
    {
        ListHandler handler = s_microblogHomeTimelineDidFinish;
        if (handler != null)
            handler((ArrayList)JsonCodec.Decode(text));
    }

    public void socialGraphLoginSucceeded(string text)
    {
        NoArgumentHandler handler = s_socialGraphLoginSucceeded;
        if (handler != null)
            handler();
    }

    public void socialGraphLoginDidFail(string text)
    {
        FailureHandler handler = s_socialGraphLoginDidFail;
        if (handler != null)
            handler(text);
    }

    public void socialGraphDidReceiveUsername(string text)
    {
        ValueHandler handler = s_socialGraphDidReceiveUsername;
        if (handler != null)
            handler(text);
    }

    public void socialGraphUsernameRequestDidFail(string text)
    {
        FailureHandler handler = s_socialGraphUsernameRequestDidFail;
        if (handler != null)
            handler(text);
    }

    public void socialGraphPostSucceeded(string text)
    {
        NoArgumentHandler handler = s_socialGraphPostSucceeded;
        if (handler != null)
            handler();
    }

    public void socialGraphPostDidFail(string text)
    {
        FailureHandler handler = s_socialGraphPostDidFail;
        if (handler != null)
            handler(text);
    }

    // The network's answer is an object whose "data" member lists the
    // friends; an object without it gives an empty list.
    public void socialGraphDidReceiveFriends(string text)
    {
        ListHandler handler = s_socialGraphDidReceiveFriends;
        if (handler == null)
            return;
        Hashtable answer = (Hashtable)JsonCodec.Decode(text);
        if (answer.ContainsKey("data"))
            handler((ArrayList)answer["data"]);
        else
            handler(new ArrayList());
    }

    public void socialGraphFriendRequestDidFail(string text)
    {
        FailureHandler handler = s_socialGraphFriendRequestDidFail;
        if (handler != null)
            handler(text);
    }

    public void socialGraphDialogDidComplete(string text)
    {
        NoArgumentHandler handler = s_socialGraphDialogDidComplete;
        if (handler != null)
            handler();
    }

    public void socialGraphDialogDidNotComplete(string text)
    {
        NoArgumentHandler handler = s_socialGraphDialogDidNotComplete;
        if (handler != null)
            handler();
    }

    public void socialGraphDialogDidFailWithError(string text)
    {
        FailureHandler handler = s_socialGraphDialogDidFailWithError;
        if (handler != null)
            handler(text);
    }

    public void socialGraphDidReceiveCustomRequest(string text)
    {
        ObjectHandler handler = s_socialGraphDidReceiveCustomRequest;
        if (handler != null)
            handler(JsonCodec.Decode(text));
    }

    public void socialGraphCustomRequestDidFail(string text)
    {
        FailureHandler handler = s_socialGraphCustomRequestDidFail;
        if (handler != null)
            handler(text);
    }
}
