using System;
using System.Collections.Generic;
using VexelEngine;

// The game service's answers, turned into static events. The component
// lives on the object the plug-in answers to ("GameServiceManager"), which
// must be in a loaded scene. List answers are converted even when nobody
// listens, so a malformed answer always reports its failure.
public class GameServiceManager : MonoBehaviour
{
    public delegate void NoArgumentHandler();
    public delegate void FailureHandler(string error);
    public delegate void ValueHandler(string value);
    public delegate void PlayerListHandler(List<GameServicePlayer> players);
    public delegate void ScoreListHandler(List<GameServiceScore> scores);
    public delegate void AchievementListHandler(List<GameServiceAchievement> achievements);
    public delegate void AchievementMetadataListHandler(List<GameServiceAchievementMetadata> achievements);
    public delegate void LeaderboardListHandler(List<GameServiceLeaderboard> leaderboards);

    static NoArgumentHandler s_playerDidAuthenticate;
    public static event NoArgumentHandler playerDidAuthenticateEvent
    {
        add { lock (typeof(GameServiceManager)) { s_playerDidAuthenticate = (NoArgumentHandler)Delegate.Combine(s_playerDidAuthenticate, value); } }
        remove { lock (typeof(GameServiceManager)) { s_playerDidAuthenticate = (NoArgumentHandler)Delegate.Remove(s_playerDidAuthenticate, value); } }
    }

    static FailureHandler s_playerAuthenticationFailed;
    public static event FailureHandler playerAuthenticationFailedEvent
    {
        add { lock (typeof(GameServiceManager)) { s_playerAuthenticationFailed = (FailureHandler)Delegate.Combine(s_playerAuthenticationFailed, value); } }
        remove { lock (typeof(GameServiceManager)) { s_playerAuthenticationFailed = (FailureHandler)Delegate.Remove(s_playerAuthenticationFailed, value); } }
    }

    static NoArgumentHandler s_playerDidLogOut;
    public static event NoArgumentHandler playerDidLogOutEvent
    {
        add { lock (typeof(GameServiceManager)) { s_playerDidLogOut = (NoArgumentHandler)Delegate.Combine(s_playerDidLogOut, value); } }
        remove { lock (typeof(GameServiceManager)) { s_playerDidLogOut = (NoArgumentHandler)Delegate.Remove(s_playerDidLogOut, value); } }
    }

    static PlayerListHandler s_loadPlayerDataDidLoad;
    public static event PlayerListHandler loadPlayerDataDidLoadEvent
    {
        add { lock (typeof(GameServiceManager)) { s_loadPlayerDataDidLoad = (PlayerListHandler)Delegate.Combine(s_loadPlayerDataDidLoad, value); } }
        remove { lock (typeof(GameServiceManager)) { s_loadPlayerDataDidLoad = (PlayerListHandler)Delegate.Remove(s_loadPlayerDataDidLoad, value); } }
    }

    static FailureHandler s_loadPlayerDataDidFail;
    public static event FailureHandler loadPlayerDataDidFailEvent
    {
        add { lock (typeof(GameServiceManager)) { s_loadPlayerDataDidFail = (FailureHandler)Delegate.Combine(s_loadPlayerDataDidFail, value); } }
        remove { lock (typeof(GameServiceManager)) { s_loadPlayerDataDidFail = (FailureHandler)Delegate.Remove(s_loadPlayerDataDidFail, value); } }
    }

    static LeaderboardListHandler s_categoriesDidLoad;
    public static event LeaderboardListHandler categoriesDidLoadEvent
    {
        add { lock (typeof(GameServiceManager)) { s_categoriesDidLoad = (LeaderboardListHandler)Delegate.Combine(s_categoriesDidLoad, value); } }
        remove { lock (typeof(GameServiceManager)) { s_categoriesDidLoad = (LeaderboardListHandler)Delegate.Remove(s_categoriesDidLoad, value); } }
    }

    static FailureHandler s_loadCategoryTitlesDidFail;
    public static event FailureHandler loadCategoryTitlesDidFailEvent
    {
        add { lock (typeof(GameServiceManager)) { s_loadCategoryTitlesDidFail = (FailureHandler)Delegate.Combine(s_loadCategoryTitlesDidFail, value); } }
        remove { lock (typeof(GameServiceManager)) { s_loadCategoryTitlesDidFail = (FailureHandler)Delegate.Remove(s_loadCategoryTitlesDidFail, value); } }
    }

    static ValueHandler s_reportScoreDidFinish;
    public static event ValueHandler reportScoreDidFinishEvent
    {
        add { lock (typeof(GameServiceManager)) { s_reportScoreDidFinish = (ValueHandler)Delegate.Combine(s_reportScoreDidFinish, value); } }
        remove { lock (typeof(GameServiceManager)) { s_reportScoreDidFinish = (ValueHandler)Delegate.Remove(s_reportScoreDidFinish, value); } }
    }

    static ValueHandler s_reportScoreDidFail;
    public static event ValueHandler reportScoreDidFailEvent
    {
        add { lock (typeof(GameServiceManager)) { s_reportScoreDidFail = (ValueHandler)Delegate.Combine(s_reportScoreDidFail, value); } }
        remove { lock (typeof(GameServiceManager)) { s_reportScoreDidFail = (ValueHandler)Delegate.Remove(s_reportScoreDidFail, value); } }
    }

    static ScoreListHandler s_retrieveScoresDidLoad;
    public static event ScoreListHandler retrieveScoresDidLoadEvent
    {
        add { lock (typeof(GameServiceManager)) { s_retrieveScoresDidLoad = (ScoreListHandler)Delegate.Combine(s_retrieveScoresDidLoad, value); } }
        remove { lock (typeof(GameServiceManager)) { s_retrieveScoresDidLoad = (ScoreListHandler)Delegate.Remove(s_retrieveScoresDidLoad, value); } }
    }

    static FailureHandler s_retrieveScoresDidFail;
    public static event FailureHandler retrieveScoresDidFailEvent
    {
        add { lock (typeof(GameServiceManager)) { s_retrieveScoresDidFail = (FailureHandler)Delegate.Combine(s_retrieveScoresDidFail, value); } }
        remove { lock (typeof(GameServiceManager)) { s_retrieveScoresDidFail = (FailureHandler)Delegate.Remove(s_retrieveScoresDidFail, value); } }
    }

    static ScoreListHandler s_retrieveScoresForPlayerIdDidLoad;
    public static event ScoreListHandler retrieveScoresForPlayerIdDidLoadEvent
    {
        add { lock (typeof(GameServiceManager)) { s_retrieveScoresForPlayerIdDidLoad = (ScoreListHandler)Delegate.Combine(s_retrieveScoresForPlayerIdDidLoad, value); } }
        remove { lock (typeof(GameServiceManager)) { s_retrieveScoresForPlayerIdDidLoad = (ScoreListHandler)Delegate.Remove(s_retrieveScoresForPlayerIdDidLoad, value); } }
    }

    static FailureHandler s_retrieveScoresForPlayerIdDidFail;
    public static event FailureHandler retrieveScoresForPlayerIdDidFailEvent
    {
        add { lock (typeof(GameServiceManager)) { s_retrieveScoresForPlayerIdDidFail = (FailureHandler)Delegate.Combine(s_retrieveScoresForPlayerIdDidFail, value); } }
        remove { lock (typeof(GameServiceManager)) { s_retrieveScoresForPlayerIdDidFail = (FailureHandler)Delegate.Remove(s_retrieveScoresForPlayerIdDidFail, value); } }
    }

    static ValueHandler s_reportAchievementDidFinish;
    public static event ValueHandler reportAchievementDidFinishEvent
    {
        add { lock (typeof(GameServiceManager)) { s_reportAchievementDidFinish = (ValueHandler)Delegate.Combine(s_reportAchievementDidFinish, value); } }
        remove { lock (typeof(GameServiceManager)) { s_reportAchievementDidFinish = (ValueHandler)Delegate.Remove(s_reportAchievementDidFinish, value); } }
    }

    static FailureHandler s_reportAchievementDidFail;
    public static event FailureHandler reportAchievementDidFailEvent
    {
        add { lock (typeof(GameServiceManager)) { s_reportAchievementDidFail = (FailureHandler)Delegate.Combine(s_reportAchievementDidFail, value); } }
        remove { lock (typeof(GameServiceManager)) { s_reportAchievementDidFail = (FailureHandler)Delegate.Remove(s_reportAchievementDidFail, value); } }
    }

    static AchievementListHandler s_achievementsDidLoad;
    public static event AchievementListHandler achievementsDidLoadEvent
    {
        add { lock (typeof(GameServiceManager)) { s_achievementsDidLoad = (AchievementListHandler)Delegate.Combine(s_achievementsDidLoad, value); } }
        remove { lock (typeof(GameServiceManager)) { s_achievementsDidLoad = (AchievementListHandler)Delegate.Remove(s_achievementsDidLoad, value); } }
    }

    static FailureHandler s_loadAchievementsDidFail;
    public static event FailureHandler loadAchievementsDidFailEvent
    {
        add { lock (typeof(GameServiceManager)) { s_loadAchievementsDidFail = (FailureHandler)Delegate.Combine(s_loadAchievementsDidFail, value); } }
        remove { lock (typeof(GameServiceManager)) { s_loadAchievementsDidFail = (FailureHandler)Delegate.Remove(s_loadAchievementsDidFail, value); } }
    }

    static NoArgumentHandler s_resetAchievementsDidFinish;
    public static event NoArgumentHandler resetAchievementsDidFinishEvent
    {
        add { lock (typeof(GameServiceManager)) { s_resetAchievementsDidFinish = (NoArgumentHandler)Delegate.Combine(s_resetAchievementsDidFinish, value); } }
        remove { lock (typeof(GameServiceManager)) { s_resetAchievementsDidFinish = (NoArgumentHandler)Delegate.Remove(s_resetAchievementsDidFinish, value); } }
    }

    static FailureHandler s_resetAchievementsDidFail;
    public static event FailureHandler resetAchievementsDidFailEvent
    {
        add { lock (typeof(GameServiceManager)) { s_resetAchievementsDidFail = (FailureHandler)Delegate.Combine(s_resetAchievementsDidFail, value); } }
        remove { lock (typeof(GameServiceManager)) { s_resetAchievementsDidFail = (FailureHandler)Delegate.Remove(s_resetAchievementsDidFail, value); } }
    }

    static AchievementMetadataListHandler s_achievementMetadataDidLoad;
    public static event AchievementMetadataListHandler achievementMetadataDidLoadEvent
    {
        add { lock (typeof(GameServiceManager)) { s_achievementMetadataDidLoad = (AchievementMetadataListHandler)Delegate.Combine(s_achievementMetadataDidLoad, value); } }
        remove { lock (typeof(GameServiceManager)) { s_achievementMetadataDidLoad = (AchievementMetadataListHandler)Delegate.Remove(s_achievementMetadataDidLoad, value); } }
    }

    static FailureHandler s_retrieveAchievementsMetaDataDidFail;
    public static event FailureHandler retrieveAchievementsMetaDataDidFailEvent
    {
        add { lock (typeof(GameServiceManager)) { s_retrieveAchievementsMetaDataDidFail = (FailureHandler)Delegate.Combine(s_retrieveAchievementsMetaDataDidFail, value); } }
        remove { lock (typeof(GameServiceManager)) { s_retrieveAchievementsMetaDataDidFail = (FailureHandler)Delegate.Remove(s_retrieveAchievementsMetaDataDidFail, value); } }
    }

    void Awake()
    {
        gameObject.name = GetType().Name;
        DontDestroyOnLoad(this);
    }

    public void playerDidAuthenticate()
    {
        NoArgumentHandler handler = s_playerDidAuthenticate;
        if (handler != null)
            handler();
    }

    public void playerAuthenticationFailed(string text)
    {
        FailureHandler handler = s_playerAuthenticationFailed;
        if (handler != null)
            handler(text);
    }

    public void playerDidLogOut()
    {
        NoArgumentHandler handler = s_playerDidLogOut;
        if (handler != null)
            handler();
    }

    public void loadPlayerDataDidLoad(string json)
    {
        List<GameServicePlayer> list = GameServicePlayer.ListFromJson(json);
        PlayerListHandler handler = s_loadPlayerDataDidLoad;
        if (handler != null)
            handler(list);
    }

    public void loadPlayerDataDidFail(string text)
    {
        FailureHandler handler = s_loadPlayerDataDidFail;
        if (handler != null)
            handler(text);
    }

    public void categoriesDidLoad(string json)
    {
        List<GameServiceLeaderboard> list = GameServiceLeaderboard.ListFromJson(json);
        LeaderboardListHandler handler = s_categoriesDidLoad;
        if (handler != null)
            handler(list);
    }

    public void loadCategoryTitlesDidFail(string text)
    {
        FailureHandler handler = s_loadCategoryTitlesDidFail;
        if (handler != null)
            handler(text);
    }

    public void reportScoreDidFinish(string text)
    {
        ValueHandler handler = s_reportScoreDidFinish;
        if (handler != null)
            handler(text);
    }

    public void reportScoreDidFail(string text)
    {
        ValueHandler handler = s_reportScoreDidFail;
        if (handler != null)
            handler(text);
    }

    public void retrieveScoresDidLoad(string json)
    {
        List<GameServiceScore> list = GameServiceScore.ListFromJson(json);
        ScoreListHandler handler = s_retrieveScoresDidLoad;
        if (handler != null)
            handler(list);
    }

    public void retrieveScoresDidFail(string text)
    {
        FailureHandler handler = s_retrieveScoresDidFail;
        if (handler != null)
            handler(text);
    }

    public void retrieveScoresForPlayerIdDidLoad(string json)
    {
        List<GameServiceScore> list = GameServiceScore.ListFromJson(json);
        ScoreListHandler handler = s_retrieveScoresForPlayerIdDidLoad;
        if (handler != null)
            handler(list);
    }

    public void retrieveScoresForPlayerIdDidFail(string text)
    {
        FailureHandler handler = s_retrieveScoresForPlayerIdDidFail;
        if (handler != null)
            handler(text);
    }

    public void reportAchievementDidFinish(string text)
    {
        ValueHandler handler = s_reportAchievementDidFinish;
        if (handler != null)
            handler(text);
    }

    public void reportAchievementDidFail(string text)
    {
        FailureHandler handler = s_reportAchievementDidFail;
        if (handler != null)
            handler(text);
    }

    public void achievementsDidLoad(string json)
    {
        List<GameServiceAchievement> list = GameServiceAchievement.ListFromJson(json);
        AchievementListHandler handler = s_achievementsDidLoad;
        if (handler != null)
            handler(list);
    }

    public void loadAchievementsDidFail(string text)
    {
        FailureHandler handler = s_loadAchievementsDidFail;
        if (handler != null)
            handler(text);
    }

    public void resetAchievementsDidFinish(string text)
    {
        NoArgumentHandler handler = s_resetAchievementsDidFinish;
        if (handler != null)
            handler();
    }

    public void resetAchievementsDidFail(string text)
    {
        FailureHandler handler = s_resetAchievementsDidFail;
        if (handler != null)
            handler(text);
    }

    public void achievementMetadataDidLoad(string json)
    {
        List<GameServiceAchievementMetadata> list = GameServiceAchievementMetadata.ListFromJson(json);
        AchievementMetadataListHandler handler = s_achievementMetadataDidLoad;
        if (handler != null)
            handler(list);
    }

    public void retrieveAchievementsMetaDataDidFail(string text)
    {
        FailureHandler handler = s_retrieveAchievementsMetaDataDidFail;
        if (handler != null)
            handler(text);
    }
}
