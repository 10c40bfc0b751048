using System.Collections;
using VexelEngine;

// Logs every answer of the social networks while enabled.
public class CrowdwireEventLogger : MonoBehaviour
{
    void OnEnable()
    {
        CrowdwireManager.microblogLoginSucceededEvent += OnMicroblogLoginSucceeded;
        CrowdwireManager.microblogLoginDidFailEvent += OnMicroblogLoginDidFail;
        CrowdwireManager.microblogPostSucceededEvent += OnMicroblogPostSucceeded;
        CrowdwireManager.microblogPostDidFailEvent += OnMicroblogPostDidFail;
        CrowdwireManager.microblogHomeTimelineDidFailEvent += OnMicroblogHomeTimelineDidFail;
        CrowdwireManager.microblogHomeTimelineDidFinishEvent += OnMicroblogHomeTimelineDidFinish;
        CrowdwireManager.socialGraphLoginSucceededEvent += OnSocialGraphLoginSucceeded;
        CrowdwireManager.socialGraphLoginDidFailEvent += OnSocialGraphLoginDidFail;
        CrowdwireManager.socialGraphDidReceiveUsernameEvent += OnSocialGraphDidReceiveUsername;
        CrowdwireManager.socialGraphUsernameRequestDidFailEvent += OnSocialGraphUsernameRequestDidFail;
        CrowdwireManager.socialGraphPostSucceededEvent += OnSocialGraphPostSucceeded;
        CrowdwireManager.socialGraphPostDidFailEvent += OnSocialGraphPostDidFail;
        CrowdwireManager.socialGraphDidReceiveFriendsEvent += OnSocialGraphDidReceiveFriends;
        CrowdwireManager.socialGraphFriendRequestDidFailEvent += OnSocialGraphFriendRequestDidFail;
        CrowdwireManager.socialGraphDialogDidCompleteEvent += OnSocialGraphDialogDidComplete;
        CrowdwireManager.socialGraphDialogDidNotCompleteEvent += OnSocialGraphDialogDidNotComplete;
        CrowdwireManager.socialGraphDialogDidFailWithErrorEvent += OnSocialGraphDialogDidFailWithError;
        CrowdwireManager.socialGraphDidReceiveCustomRequestEvent += OnSocialGraphDidReceiveCustomRequest;
        CrowdwireManager.socialGraphCustomRequestDidFailEvent += OnSocialGraphCustomRequestDidFail;
    }

    void OnDisable()
    {
        CrowdwireManager.microblogLoginSucceededEvent -= OnMicroblogLoginSucceeded;
        CrowdwireManager.microblogLoginDidFailEvent -= OnMicroblogLoginDidFail;
        CrowdwireManager.microblogPostSucceededEvent -= OnMicroblogPostSucceeded;
        CrowdwireManager.microblogPostDidFailEvent -= OnMicroblogPostDidFail;
        CrowdwireManager.microblogHomeTimelineDidFailEvent -= OnMicroblogHomeTimelineDidFail;
        CrowdwireManager.microblogHomeTimelineDidFinishEvent -= OnMicroblogHomeTimelineDidFinish;
        CrowdwireManager.socialGraphLoginSucceededEvent -= OnSocialGraphLoginSucceeded;
        CrowdwireManager.socialGraphLoginDidFailEvent -= OnSocialGraphLoginDidFail;
        CrowdwireManager.socialGraphDidReceiveUsernameEvent -= OnSocialGraphDidReceiveUsername;
        CrowdwireManager.socialGraphUsernameRequestDidFailEvent -= OnSocialGraphUsernameRequestDidFail;
        CrowdwireManager.socialGraphPostSucceededEvent -= OnSocialGraphPostSucceeded;
        CrowdwireManager.socialGraphPostDidFailEvent -= OnSocialGraphPostDidFail;
        CrowdwireManager.socialGraphDidReceiveFriendsEvent -= OnSocialGraphDidReceiveFriends;
        CrowdwireManager.socialGraphFriendRequestDidFailEvent -= OnSocialGraphFriendRequestDidFail;
        CrowdwireManager.socialGraphDialogDidCompleteEvent -= OnSocialGraphDialogDidComplete;
        CrowdwireManager.socialGraphDialogDidNotCompleteEvent -= OnSocialGraphDialogDidNotComplete;
        CrowdwireManager.socialGraphDialogDidFailWithErrorEvent -= OnSocialGraphDialogDidFailWithError;
        CrowdwireManager.socialGraphDidReceiveCustomRequestEvent -= OnSocialGraphDidReceiveCustomRequest;
        CrowdwireManager.socialGraphCustomRequestDidFailEvent -= OnSocialGraphCustomRequestDidFail;
    }

    void OnMicroblogLoginSucceeded()
    {
        Debug.Log("microblogLoginSucceededEvent");
    }

    void OnMicroblogLoginDidFail(string text)
    {
        Debug.Log("microblogLoginDidFailEvent: " + text);
    }

    void OnMicroblogPostSucceeded()
    {
        Debug.Log("microblogPostSucceededEvent");
    }

    void OnMicroblogPostDidFail(string text)
    {
        Debug.Log("microblogPostDidFailEvent: " + text);
    }

    void OnMicroblogHomeTimelineDidFail(string text)
    {
        Debug.Log("microblogHomeTimelineDidFailEvent: " + text);
    }

    void OnMicroblogHomeTimelineDidFinish(ArrayList list)
    {
        Debug.Log("microblogHomeTimelineDidFinishEvent: " + (list == null ? "no list" : list.Count + " entries"));
    }

    void OnSocialGraphLoginSucceeded()
    {
        Debug.Log("socialGraphLoginSucceededEvent");
    }

    void OnSocialGraphLoginDidFail(string text)
    {
        Debug.Log("socialGraphLoginDidFailEvent: " + text);
    }

    void OnSocialGraphDidReceiveUsername(string text)
    {
        Debug.Log("socialGraphDidReceiveUsernameEvent: " + text);
    }

    void OnSocialGraphUsernameRequestDidFail(string text)
    {
        Debug.Log("socialGraphUsernameRequestDidFailEvent: " + text);
    }

    void OnSocialGraphPostSucceeded()
    {
        Debug.Log("socialGraphPostSucceededEvent");
    }

    void OnSocialGraphPostDidFail(string text)
    {
        Debug.Log("socialGraphPostDidFailEvent: " + text);
    }

    void OnSocialGraphDidReceiveFriends(ArrayList list)
    {
        Debug.Log("socialGraphDidReceiveFriendsEvent: " + (list == null ? "no list" : list.Count + " entries"));
    }

    void OnSocialGraphFriendRequestDidFail(string text)
    {
        Debug.Log("socialGraphFriendRequestDidFailEvent: " + text);
    }

    void OnSocialGraphDialogDidComplete()
    {
        Debug.Log("socialGraphDialogDidCompleteEvent");
    }

    void OnSocialGraphDialogDidNotComplete()
    {
        Debug.Log("socialGraphDialogDidNotCompleteEvent");
    }

    void OnSocialGraphDialogDidFailWithError(string text)
    {
        Debug.Log("socialGraphDialogDidFailWithErrorEvent: " + text);
    }

    void OnSocialGraphDidReceiveCustomRequest(object value)
    {
        Debug.Log("socialGraphDidReceiveCustomRequestEvent");
    }

    void OnSocialGraphCustomRequestDidFail(string text)
    {
        Debug.Log("socialGraphCustomRequestDidFailEvent: " + text);
    }
}
