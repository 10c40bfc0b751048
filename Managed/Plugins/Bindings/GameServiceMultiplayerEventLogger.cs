using VexelEngine;

// Logs every answer of the multiplayer part while enabled.
public class GameServiceMultiplayerEventLogger : MonoBehaviour
{
    void OnEnable()
    {
        GameServiceMultiplayerManager.matchmakerWasCancelledEvent += OnMatchmakerWasCancelled;
        GameServiceMultiplayerManager.matchmakerFoundMatchWithExpectedPlayerCountEvent += OnMatchmakerFoundMatchWithExpectedPlayerCount;
        GameServiceMultiplayerManager.friendRequestComposeViewControllerDidFinishEvent += OnFriendRequestComposeViewControllerDidFinish;
        GameServiceMultiplayerManager.inviteRequestReceivedEvent += OnInviteRequestReceived;
        GameServiceMultiplayerManager.playerDidConnectToMatchEvent += OnPlayerDidConnectToMatch;
        GameServiceMultiplayerManager.playerDidDisconnectFromMatchEvent += OnPlayerDidDisconnectFromMatch;
        GameServiceMultiplayerManager.playerIsSpeakingEvent += OnPlayerIsSpeaking;
        GameServiceMultiplayerManager.playerIsSilentEvent += OnPlayerIsSilent;
        GameServiceMultiplayerManager.findMatchProgramaticallyFinishedWithExpectedPlayerCountEvent += OnFindMatchProgramaticallyFinishedWithExpectedPlayerCount;
        GameServiceMultiplayerManager.findMatchProgramaticallyFailedEvent += OnFindMatchProgramaticallyFailed;
        GameServiceMultiplayerManager.findAllActivityFinishedEvent += OnFindAllActivityFinished;
        GameServiceMultiplayerManager.findAllActivityFailedEvent += OnFindAllActivityFailed;
        GameServiceMultiplayerManager.addPlayersToCurrentMatchFailedEvent += OnAddPlayersToCurrentMatchFailed;
        GameServiceMultiplayerManager.findAllActivityForPlayerGroupFinishedEvent += OnFindAllActivityForPlayerGroupFinished;
        GameServiceMultiplayerManager.findAllActivityForPlayerGroupFailedEvent += OnFindAllActivityForPlayerGroupFailed;
        GameServiceMultiplayerManager.retrieveMatchesBestScoresDidFailEvent += OnRetrieveMatchesBestScoresDidFail;
    }

    void OnDisable()
    {
        GameServiceMultiplayerManager.matchmakerWasCancelledEvent -= OnMatchmakerWasCancelled;
        GameServiceMultiplayerManager.matchmakerFoundMatchWithExpectedPlayerCountEvent -= OnMatchmakerFoundMatchWithExpectedPlayerCount;
        GameServiceMultiplayerManager.friendRequestComposeViewControllerDidFinishEvent -= OnFriendRequestComposeViewControllerDidFinish;
        GameServiceMultiplayerManager.inviteRequestReceivedEvent -= OnInviteRequestReceived;
        GameServiceMultiplayerManager.playerDidConnectToMatchEvent -= OnPlayerDidConnectToMatch;
        GameServiceMultiplayerManager.playerDidDisconnectFromMatchEvent -= OnPlayerDidDisconnectFromMatch;
        GameServiceMultiplayerManager.playerIsSpeakingEvent -= OnPlayerIsSpeaking;
        GameServiceMultiplayerManager.playerIsSilentEvent -= OnPlayerIsSilent;
        GameServiceMultiplayerManager.findMatchProgramaticallyFinishedWithExpectedPlayerCountEvent -= OnFindMatchProgramaticallyFinishedWithExpectedPlayerCount;
        GameServiceMultiplayerManager.findMatchProgramaticallyFailedEvent -= OnFindMatchProgramaticallyFailed;
        GameServiceMultiplayerManager.findAllActivityFinishedEvent -= OnFindAllActivityFinished;
        GameServiceMultiplayerManager.findAllActivityFailedEvent -= OnFindAllActivityFailed;
        GameServiceMultiplayerManager.addPlayersToCurrentMatchFailedEvent -= OnAddPlayersToCurrentMatchFailed;
        GameServiceMultiplayerManager.findAllActivityForPlayerGroupFinishedEvent -= OnFindAllActivityForPlayerGroupFinished;
        GameServiceMultiplayerManager.findAllActivityForPlayerGroupFailedEvent -= OnFindAllActivityForPlayerGroupFailed;
        GameServiceMultiplayerManager.retrieveMatchesBestScoresDidFailEvent -= OnRetrieveMatchesBestScoresDidFail;
    }

    void OnMatchmakerWasCancelled()
    {
        Debug.Log("matchmakerWasCancelledEvent");
    }

    void OnMatchmakerFoundMatchWithExpectedPlayerCount(int count)
    {
        Debug.Log("matchmakerFoundMatchWithExpectedPlayerCountEvent: " + count);
    }

    void OnFriendRequestComposeViewControllerDidFinish()
    {
        Debug.Log("friendRequestComposeViewControllerDidFinishEvent");
    }

    void OnInviteRequestReceived()
    {
        Debug.Log("inviteRequestReceivedEvent");
    }

    void OnPlayerDidConnectToMatch(string text)
    {
        Debug.Log("playerDidConnectToMatchEvent: " + text);
    }

    void OnPlayerDidDisconnectFromMatch(string text)
    {
        Debug.Log("playerDidDisconnectFromMatchEvent: " + text);
    }

    void OnPlayerIsSpeaking(string text)
    {
        Debug.Log("playerIsSpeakingEvent: " + text);
    }

    void OnPlayerIsSilent(string text)
    {
        Debug.Log("playerIsSilentEvent: " + text);
    }

    void OnFindMatchProgramaticallyFinishedWithExpectedPlayerCount(int count)
    {
        Debug.Log("findMatchProgramaticallyFinishedWithExpectedPlayerCountEvent: " + count);
    }

    void OnFindMatchProgramaticallyFailed(string text)
    {
        Debug.Log("findMatchProgramaticallyFailedEvent: " + text);
    }

    void OnFindAllActivityFinished(int count)
    {
        Debug.Log("findAllActivityFinishedEvent: " + count);
    }

    void OnFindAllActivityFailed(string text)
    {
        Debug.Log("findAllActivityFailedEvent: " + text);
    }

    void OnAddPlayersToCurrentMatchFailed(string text)
    {
        Debug.Log("addPlayersToCurrentMatchFailedEvent: " + text);
    }

    void OnFindAllActivityForPlayerGroupFinished(int count)
    {
        Debug.Log("findAllActivityForPlayerGroupFinishedEvent: " + count);
    }

    void OnFindAllActivityForPlayerGroupFailed(string text)
    {
        Debug.Log("findAllActivityForPlayerGroupFailedEvent: " + text);
    }

    void OnRetrieveMatchesBestScoresDidFail(string text)
    {
        Debug.Log("retrieveMatchesBestScoresDidFailEvent: " + text);
    }
}
