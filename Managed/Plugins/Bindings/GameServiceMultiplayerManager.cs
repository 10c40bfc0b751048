using System;
using System.Collections;
using VexelEngine;

// The multiplayer part's answers, turned into static events. The component
// lives on the object the plug-in answers to ("GameServiceMultiplayerManager"),
// which must be in a loaded scene.
public class GameServiceMultiplayerManager : MonoBehaviour
{
    public delegate void NoArgumentHandler();
    public delegate void CountHandler(int count);
    public delegate void PlayerHandler(string playerId);
    public delegate void FailureHandler(string error);

    static NoArgumentHandler s_matchmakerWasCancelled;
    public static event NoArgumentHandler matchmakerWasCancelledEvent
    {
        add { lock (typeof(GameServiceMultiplayerManager)) { s_matchmakerWasCancelled = (NoArgumentHandler)Delegate.Combine(s_matchmakerWasCancelled, value); } }
        remove { lock (typeof(GameServiceMultiplayerManager)) { s_matchmakerWasCancelled = (NoArgumentHandler)Delegate.Remove(s_matchmakerWasCancelled, value); } }
    }

    static CountHandler s_matchmakerFoundMatchWithExpectedPlayerCount;
    public static event CountHandler matchmakerFoundMatchWithExpectedPlayerCountEvent
    {
        add { lock (typeof(GameServiceMultiplayerManager)) { s_matchmakerFoundMatchWithExpectedPlayerCount = (CountHandler)Delegate.Combine(s_matchmakerFoundMatchWithExpectedPlayerCount, value); } }
        remove { lock (typeof(GameServiceMultiplayerManager)) { s_matchmakerFoundMatchWithExpectedPlayerCount = (CountHandler)Delegate.Remove(s_matchmakerFoundMatchWithExpectedPlayerCount, value); } }
    }

    static NoArgumentHandler s_friendRequestComposeViewControllerDidFinish;
    public static event NoArgumentHandler friendRequestComposeViewControllerDidFinishEvent
    {
        add { lock (typeof(GameServiceMultiplayerManager)) { s_friendRequestComposeViewControllerDidFinish = (NoArgumentHandler)Delegate.Combine(s_friendRequestComposeViewControllerDidFinish, value); } }
        remove { lock (typeof(GameServiceMultiplayerManager)) { s_friendRequestComposeViewControllerDidFinish = (NoArgumentHandler)Delegate.Remove(s_friendRequestComposeViewControllerDidFinish, value); } }
    }

    static NoArgumentHandler s_inviteRequestReceived;
    public static event NoArgumentHandler inviteRequestReceivedEvent
    {
        add { lock (typeof(GameServiceMultiplayerManager)) { s_inviteRequestReceived = (NoArgumentHandler)Delegate.Combine(s_inviteRequestReceived, value); } }
        remove { lock (typeof(GameServiceMultiplayerManager)) { s_inviteRequestReceived = (NoArgumentHandler)Delegate.Remove(s_inviteRequestReceived, value); } }
    }

    static PlayerHandler s_playerDidConnectToMatch;
    public static event PlayerHandler playerDidConnectToMatchEvent
    {
        add { lock (typeof(GameServiceMultiplayerManager)) { s_playerDidConnectToMatch = (PlayerHandler)Delegate.Combine(s_playerDidConnectToMatch, value); } }
        remove { lock (typeof(GameServiceMultiplayerManager)) { s_playerDidConnectToMatch = (PlayerHandler)Delegate.Remove(s_playerDidConnectToMatch, value); } }
    }

    static PlayerHandler s_playerDidDisconnectFromMatch;
    public static event PlayerHandler playerDidDisconnectFromMatchEvent
    {
        add { lock (typeof(GameServiceMultiplayerManager)) { s_playerDidDisconnectFromMatch = (PlayerHandler)Delegate.Combine(s_playerDidDisconnectFromMatch, value); } }
        remove { lock (typeof(GameServiceMultiplayerManager)) { s_playerDidDisconnectFromMatch = (PlayerHandler)Delegate.Remove(s_playerDidDisconnectFromMatch, value); } }
    }

    static PlayerHandler s_playerIsSpeaking;
    public static event PlayerHandler playerIsSpeakingEvent
    {
        add { lock (typeof(GameServiceMultiplayerManager)) { s_playerIsSpeaking = (PlayerHandler)Delegate.Combine(s_playerIsSpeaking, value); } }
        remove { lock (typeof(GameServiceMultiplayerManager)) { s_playerIsSpeaking = (PlayerHandler)Delegate.Remove(s_playerIsSpeaking, value); } }
    }

    static PlayerHandler s_playerIsSilent;
    public static event PlayerHandler playerIsSilentEvent
    {
        add { lock (typeof(GameServiceMultiplayerManager)) { s_playerIsSilent = (PlayerHandler)Delegate.Combine(s_playerIsSilent, value); } }
        remove { lock (typeof(GameServiceMultiplayerManager)) { s_playerIsSilent = (PlayerHandler)Delegate.Remove(s_playerIsSilent, value); } }
    }

    static CountHandler s_findMatchProgramaticallyFinishedWithExpectedPlayerCount;
    public static event CountHandler findMatchProgramaticallyFinishedWithExpectedPlayerCountEvent
    {
        add { lock (typeof(GameServiceMultiplayerManager)) { s_findMatchProgramaticallyFinishedWithExpectedPlayerCount = (CountHandler)Delegate.Combine(s_findMatchProgramaticallyFinishedWithExpectedPlayerCount, value); } }
        remove { lock (typeof(GameServiceMultiplayerManager)) { s_findMatchProgramaticallyFinishedWithExpectedPlayerCount = (CountHandler)Delegate.Remove(s_findMatchProgramaticallyFinishedWithExpectedPlayerCount, value); } }
    }

    static FailureHandler s_findMatchProgramaticallyFailed;
    public static event FailureHandler findMatchProgramaticallyFailedEvent
    {
        add { lock (typeof(GameServiceMultiplayerManager)) { s_findMatchProgramaticallyFailed = (FailureHandler)Delegate.Combine(s_findMatchProgramaticallyFailed, value); } }
        remove { lock (typeof(GameServiceMultiplayerManager)) { s_findMatchProgramaticallyFailed = (FailureHandler)Delegate.Remove(s_findMatchProgramaticallyFailed, value); } }
    }

    static CountHandler s_findAllActivityFinished;
    public static event CountHandler findAllActivityFinishedEvent
    {
        add { lock (typeof(GameServiceMultiplayerManager)) { s_findAllActivityFinished = (CountHandler)Delegate.Combine(s_findAllActivityFinished, value); } }
        remove { lock (typeof(GameServiceMultiplayerManager)) { s_findAllActivityFinished = (CountHandler)Delegate.Remove(s_findAllActivityFinished, value); } }
    }

    static FailureHandler s_findAllActivityFailed;
    public static event FailureHandler findAllActivityFailedEvent
    {
        add { lock (typeof(GameServiceMultiplayerManager)) { s_findAllActivityFailed = (FailureHandler)Delegate.Combine(s_findAllActivityFailed, value); } }
        remove { lock (typeof(GameServiceMultiplayerManager)) { s_findAllActivityFailed = (FailureHandler)Delegate.Remove(s_findAllActivityFailed, value); } }
    }

    static FailureHandler s_addPlayersToCurrentMatchFailed;
    public static event FailureHandler addPlayersToCurrentMatchFailedEvent
    {
        add { lock (typeof(GameServiceMultiplayerManager)) { s_addPlayersToCurrentMatchFailed = (FailureHandler)Delegate.Combine(s_addPlayersToCurrentMatchFailed, value); } }
        remove { lock (typeof(GameServiceMultiplayerManager)) { s_addPlayersToCurrentMatchFailed = (FailureHandler)Delegate.Remove(s_addPlayersToCurrentMatchFailed, value); } }
    }

    static CountHandler s_findAllActivityForPlayerGroupFinished;
    public static event CountHandler findAllActivityForPlayerGroupFinishedEvent
    {
        add { lock (typeof(GameServiceMultiplayerManager)) { s_findAllActivityForPlayerGroupFinished = (CountHandler)Delegate.Combine(s_findAllActivityForPlayerGroupFinished, value); } }
        remove { lock (typeof(GameServiceMultiplayerManager)) { s_findAllActivityForPlayerGroupFinished = (CountHandler)Delegate.Remove(s_findAllActivityForPlayerGroupFinished, value); } }
    }

    static FailureHandler s_findAllActivityForPlayerGroupFailed;
    public static event FailureHandler findAllActivityForPlayerGroupFailedEvent
    {
        add { lock (typeof(GameServiceMultiplayerManager)) { s_findAllActivityForPlayerGroupFailed = (FailureHandler)Delegate.Combine(s_findAllActivityForPlayerGroupFailed, value); } }
        remove { lock (typeof(GameServiceMultiplayerManager)) { s_findAllActivityForPlayerGroupFailed = (FailureHandler)Delegate.Remove(s_findAllActivityForPlayerGroupFailed, value); } }
    }

    static FailureHandler s_retrieveMatchesBestScoresDidFail;
    public static event FailureHandler retrieveMatchesBestScoresDidFailEvent
    {
        add { lock (typeof(GameServiceMultiplayerManager)) { s_retrieveMatchesBestScoresDidFail = (FailureHandler)Delegate.Combine(s_retrieveMatchesBestScoresDidFail, value); } }
        remove { lock (typeof(GameServiceMultiplayerManager)) { s_retrieveMatchesBestScoresDidFail = (FailureHandler)Delegate.Remove(s_retrieveMatchesBestScoresDidFail, value); } }
    }

    void Awake()
    {
        gameObject.name = GetType().Name;
        DontDestroyOnLoad(this);
    }

    public void matchmakerWasCancelled(string text)
    {
        NoArgumentHandler handler = s_matchmakerWasCancelled;
        if (handler != null)
            handler();
    }

    // The count is parsed before anything else: a text that is no number
    // fails the answer.
    public void matchmakerFoundMatchWithExpectedPlayerCount(string text)
    {
        int count = int.Parse(text, System.Globalization.CultureInfo.InvariantCulture);
        CountHandler handler = s_matchmakerFoundMatchWithExpectedPlayerCount;
        if (handler != null)
            handler(count);
    }

    public void friendRequestComposeViewControllerDidFinish(string text)
    {
        NoArgumentHandler handler = s_friendRequestComposeViewControllerDidFinish;
        if (handler != null)
            handler();
    }

    public void inviteRequestReceived(string text)
    {
        NoArgumentHandler handler = s_inviteRequestReceived;
        if (handler != null)
            handler();
    }

    public void playerDidConnectToMatch(string text)
    {
        PlayerHandler handler = s_playerDidConnectToMatch;
        if (handler != null)
            handler(text);
    }

    public void playerDidDisconnectFromMatch(string text)
    {
        PlayerHandler handler = s_playerDidDisconnectFromMatch;
        if (handler != null)
            handler(text);
    }

    public void playerIsSpeaking(string text)
    {
        PlayerHandler handler = s_playerIsSpeaking;
        if (handler != null)
            handler(text);
    }

    public void playerIsSilent(string text)
    {
        PlayerHandler handler = s_playerIsSilent;
        if (handler != null)
            handler(text);
    }

    // The count is parsed before anything else: a text that is no number
    // fails the answer.
    public void findMatchProgramaticallyFinishedWithExpectedPlayerCount(string text)
    {
        int count = int.Parse(text, System.Globalization.CultureInfo.InvariantCulture);
        CountHandler handler = s_findMatchProgramaticallyFinishedWithExpectedPlayerCount;
        if (handler != null)
            handler(count);
    }

    public void findMatchProgramaticallyFailed(string text)
    {
        FailureHandler handler = s_findMatchProgramaticallyFailed;
        if (handler != null)
            handler(text);
    }

    // The count is parsed before anything else: a text that is no number
    // fails the answer.
    public void findAllActivityFinished(string text)
    {
        int count = int.Parse(text, System.Globalization.CultureInfo.InvariantCulture);
        CountHandler handler = s_findAllActivityFinished;
        if (handler != null)
            handler(count);
    }

    public void findAllActivityFailed(string text)
    {
        FailureHandler handler = s_findAllActivityFailed;
        if (handler != null)
            handler(text);
    }

    public void addPlayersToCurrentMatchFailed(string text)
    {
        FailureHandler handler = s_addPlayersToCurrentMatchFailed;
        if (handler != null)
            handler(text);
    }

    // The count is parsed before anything else: a text that is no number
    // fails the answer.
    public void findAllActivityForPlayerGroupFinished(string text)
    {
        int count = int.Parse(text, System.Globalization.CultureInfo.InvariantCulture);
        CountHandler handler = s_findAllActivityForPlayerGroupFinished;
        if (handler != null)
            handler(count);
    }

    public void findAllActivityForPlayerGroupFailed(string text)
    {
        FailureHandler handler = s_findAllActivityForPlayerGroupFailed;
        if (handler != null)
            handler(text);
    }

    public void retrieveMatchesBestScoresDidFail(string text)
    {
        FailureHandler handler = s_retrieveMatchesBestScoresDidFail;
        if (handler != null)
            handler(text);
    }
}
