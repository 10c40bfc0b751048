using System.Collections.Generic;
using VexelEngine;

// Logs every answer of the game service while enabled.
public class GameServiceEventLogger : MonoBehaviour
{
    void OnEnable()
    {
        GameServiceManager.playerDidAuthenticateEvent += OnPlayerDidAuthenticate;
        GameServiceManager.playerAuthenticationFailedEvent += OnPlayerAuthenticationFailed;
        GameServiceManager.playerDidLogOutEvent += OnPlayerDidLogOut;
        GameServiceManager.loadPlayerDataDidLoadEvent += OnLoadPlayerDataDidLoad;
        GameServiceManager.loadPlayerDataDidFailEvent += OnLoadPlayerDataDidFail;
        GameServiceManager.categoriesDidLoadEvent += OnCategoriesDidLoad;
        GameServiceManager.loadCategoryTitlesDidFailEvent += OnLoadCategoryTitlesDidFail;
        GameServiceManager.reportScoreDidFinishEvent += OnReportScoreDidFinish;
        GameServiceManager.reportScoreDidFailEvent += OnReportScoreDidFail;
        GameServiceManager.retrieveScoresDidLoadEvent += OnRetrieveScoresDidLoad;
        GameServiceManager.retrieveScoresDidFailEvent += OnRetrieveScoresDidFail;
        GameServiceManager.retrieveScoresForPlayerIdDidLoadEvent += OnRetrieveScoresForPlayerIdDidLoad;
        GameServiceManager.retrieveScoresForPlayerIdDidFailEvent += OnRetrieveScoresForPlayerIdDidFail;
        GameServiceManager.reportAchievementDidFinishEvent += OnReportAchievementDidFinish;
        GameServiceManager.reportAchievementDidFailEvent += OnReportAchievementDidFail;
        GameServiceManager.achievementsDidLoadEvent += OnAchievementsDidLoad;
        GameServiceManager.loadAchievementsDidFailEvent += OnLoadAchievementsDidFail;
        GameServiceManager.resetAchievementsDidFinishEvent += OnResetAchievementsDidFinish;
        GameServiceManager.resetAchievementsDidFailEvent += OnResetAchievementsDidFail;
        GameServiceManager.achievementMetadataDidLoadEvent += OnAchievementMetadataDidLoad;
        GameServiceManager.retrieveAchievementsMetaDataDidFailEvent += OnRetrieveAchievementsMetaDataDidFail;
    }

    void OnDisable()
    {
        GameServiceManager.playerDidAuthenticateEvent -= OnPlayerDidAuthenticate;
        GameServiceManager.playerAuthenticationFailedEvent -= OnPlayerAuthenticationFailed;
        GameServiceManager.playerDidLogOutEvent -= OnPlayerDidLogOut;
        GameServiceManager.loadPlayerDataDidLoadEvent -= OnLoadPlayerDataDidLoad;
        GameServiceManager.loadPlayerDataDidFailEvent -= OnLoadPlayerDataDidFail;
        GameServiceManager.categoriesDidLoadEvent -= OnCategoriesDidLoad;
        GameServiceManager.loadCategoryTitlesDidFailEvent -= OnLoadCategoryTitlesDidFail;
        GameServiceManager.reportScoreDidFinishEvent -= OnReportScoreDidFinish;
        GameServiceManager.reportScoreDidFailEvent -= OnReportScoreDidFail;
        GameServiceManager.retrieveScoresDidLoadEvent -= OnRetrieveScoresDidLoad;
        GameServiceManager.retrieveScoresDidFailEvent -= OnRetrieveScoresDidFail;
        GameServiceManager.retrieveScoresForPlayerIdDidLoadEvent -= OnRetrieveScoresForPlayerIdDidLoad;
        GameServiceManager.retrieveScoresForPlayerIdDidFailEvent -= OnRetrieveScoresForPlayerIdDidFail;
        GameServiceManager.reportAchievementDidFinishEvent -= OnReportAchievementDidFinish;
        GameServiceManager.reportAchievementDidFailEvent -= OnReportAchievementDidFail;
        GameServiceManager.achievementsDidLoadEvent -= OnAchievementsDidLoad;
        GameServiceManager.loadAchievementsDidFailEvent -= OnLoadAchievementsDidFail;
        GameServiceManager.resetAchievementsDidFinishEvent -= OnResetAchievementsDidFinish;
        GameServiceManager.resetAchievementsDidFailEvent -= OnResetAchievementsDidFail;
        GameServiceManager.achievementMetadataDidLoadEvent -= OnAchievementMetadataDidLoad;
        GameServiceManager.retrieveAchievementsMetaDataDidFailEvent -= OnRetrieveAchievementsMetaDataDidFail;
    }

    static void LogList<T>(string what, List<T> list)
    {
        Debug.Log(what + ": " + list.Count);
        foreach (T element in list)
            Debug.Log(element.ToString());
    }

    void OnPlayerDidAuthenticate()
    {
        Debug.Log("playerDidAuthenticateEvent");
    }

    void OnPlayerAuthenticationFailed(string text)
    {
        Debug.Log("playerAuthenticationFailedEvent: " + text);
    }

    void OnPlayerDidLogOut()
    {
        Debug.Log("playerDidLogOutEvent");
    }

    void OnLoadPlayerDataDidLoad(List<GameServicePlayer> list)
    {
        LogList("loadPlayerDataDidLoadEvent", list);
    }

    void OnLoadPlayerDataDidFail(string text)
    {
        Debug.Log("loadPlayerDataDidFailEvent: " + text);
    }

    void OnCategoriesDidLoad(List<GameServiceLeaderboard> list)
    {
        LogList("categoriesDidLoadEvent", list);
    }

    void OnLoadCategoryTitlesDidFail(string text)
    {
        Debug.Log("loadCategoryTitlesDidFailEvent: " + text);
    }

    void OnReportScoreDidFinish(string text)
    {
        Debug.Log("reportScoreDidFinishEvent: " + text);
    }

    void OnReportScoreDidFail(string text)
    {
        Debug.Log("reportScoreDidFailEvent: " + text);
    }

    void OnRetrieveScoresDidLoad(List<GameServiceScore> list)
    {
        LogList("retrieveScoresDidLoadEvent", list);
    }

    void OnRetrieveScoresDidFail(string text)
    {
        Debug.Log("retrieveScoresDidFailEvent: " + text);
    }

    void OnRetrieveScoresForPlayerIdDidLoad(List<GameServiceScore> list)
    {
        LogList("retrieveScoresForPlayerIdDidLoadEvent", list);
    }

    void OnRetrieveScoresForPlayerIdDidFail(string text)
    {
        Debug.Log("retrieveScoresForPlayerIdDidFailEvent: " + text);
    }

    void OnReportAchievementDidFinish(string text)
    {
        Debug.Log("reportAchievementDidFinishEvent: " + text);
    }

    void OnReportAchievementDidFail(string text)
    {
        Debug.Log("reportAchievementDidFailEvent: " + text);
    }

    void OnAchievementsDidLoad(List<GameServiceAchievement> list)
    {
        LogList("achievementsDidLoadEvent", list);
    }

    void OnLoadAchievementsDidFail(string text)
    {
        Debug.Log("loadAchievementsDidFailEvent: " + text);
    }

    void OnResetAchievementsDidFinish()
    {
        Debug.Log("resetAchievementsDidFinishEvent");
    }

    void OnResetAchievementsDidFail(string text)
    {
        Debug.Log("resetAchievementsDidFailEvent: " + text);
    }

    void OnAchievementMetadataDidLoad(List<GameServiceAchievementMetadata> list)
    {
        LogList("achievementMetadataDidLoadEvent", list);
    }

    void OnRetrieveAchievementsMetaDataDidFail(string text)
    {
        Debug.Log("retrieveAchievementsMetaDataDidFailEvent: " + text);
    }
}
