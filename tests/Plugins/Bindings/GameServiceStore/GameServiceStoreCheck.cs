using System.Collections;
using System.Collections.Generic;
using System.IO;
using VexelEngine;

// The local game service through its binding and manager: sign-in, a score
// reported and read back (and found again by a second run on the same
// home), achievements, and the test controls' failures.
public class GameServiceStoreCheck : SceneCheck
{
    int m_Authenticated;
    string m_AuthenticationFailed;
    string m_ReportFinished;
    string m_ReportFailed;
    List<GameServiceScore> m_Scores;
    int m_ScoreLoads;
    string m_ScoresFailed;
    List<GameServiceAchievement> m_Achievements;

    void OnEnable()
    {
        GameServiceManager.playerDidAuthenticateEvent += OnAuthenticated;
        GameServiceManager.playerAuthenticationFailedEvent += OnAuthenticationFailed;
        GameServiceManager.reportScoreDidFinishEvent += OnReportFinished;
        GameServiceManager.reportScoreDidFailEvent += OnReportFailed;
        GameServiceManager.retrieveScoresDidLoadEvent += OnScores;
        GameServiceManager.retrieveScoresDidFailEvent += OnScoresFailed;
        GameServiceManager.achievementsDidLoadEvent += OnAchievements;
    }

    void OnDisable()
    {
        GameServiceManager.playerDidAuthenticateEvent -= OnAuthenticated;
        GameServiceManager.playerAuthenticationFailedEvent -= OnAuthenticationFailed;
        GameServiceManager.reportScoreDidFinishEvent -= OnReportFinished;
        GameServiceManager.reportScoreDidFailEvent -= OnReportFailed;
        GameServiceManager.retrieveScoresDidLoadEvent -= OnScores;
        GameServiceManager.retrieveScoresDidFailEvent -= OnScoresFailed;
        GameServiceManager.achievementsDidLoadEvent -= OnAchievements;
    }

    void OnAuthenticated() { m_Authenticated++; }
    void OnAuthenticationFailed(string error) { m_AuthenticationFailed = error; }
    void OnReportFinished(string category) { m_ReportFinished = category; }
    void OnReportFailed(string category) { m_ReportFailed = category; }
    void OnScores(List<GameServiceScore> scores) { m_Scores = scores; m_ScoreLoads++; }
    void OnScoresFailed(string error) { m_ScoresFailed = error; }
    void OnAchievements(List<GameServiceAchievement> achievements) { m_Achievements = achievements; }

    protected override IEnumerator Run()
    {
        PluginProbe.Control("reset");
        Directory.CreateDirectory(Application.persistentDataPath);
        string marker = Path.Combine(Application.persistentDataPath, "game service check ran");
        bool secondRun = System.Environment.GetEnvironmentVariable("VEXEL_SCENE_RUN") == "2";
        CheckEqual(secondRun, File.Exists(marker), "the restarted player finds the first run's documents");

        Check(GameServiceBinding.IsGameServiceAvailable(), "the local service is available");
        Check(!GameServiceBinding.IsPlayerAuthenticated(), "nobody is signed in at start");
        CheckEqual(null, GameServiceBinding.PlayerAlias(), "no alias before signing in");
        GameServiceBinding.ReportScore(1L, "runs");
        yield return null;
        CheckEqual("runs", m_ReportFailed, "a score before signing in fails with its category");

        GameServiceBinding.AuthenticateLocalPlayer();
        CheckEqual(0L, (long)m_Authenticated, "signing in answers later");
        yield return null;
        CheckEqual(1L, (long)m_Authenticated, "signed in (the handler takes no argument)");
        Check(GameServiceBinding.IsPlayerAuthenticated(), "signed in");
        string alias = GameServiceBinding.PlayerAlias();
        string id = GameServiceBinding.PlayerIdentifier();
        Check(!string.IsNullOrEmpty(alias) && !string.IsNullOrEmpty(id), "the local player has an alias and an identifier");
        Check(m_Achievements != null, "signing in loads the achievements");

        GameServiceBinding.RetrieveScoresForCategory(false, 2, 1, 10, "runs");
        yield return null;
        CheckEqual(secondRun ? 1L : 0L, (long)(m_Scores == null ? -1 : m_Scores.Count),
                   "before reporting: no score in the first run, the first run's score in the second");

        GameServiceBinding.ReportScore(42L, "runs");
        // Answered once the store's writer has written it.
        PluginProbe.Control("saves");
        yield return null;
        CheckEqual("runs", m_ReportFinished, "the report finished");
        GameServiceBinding.ReportScore(7L, "runs");
        GameServiceBinding.RetrieveScoresForCategory(false, 2, 1, 10, "runs");
        yield return null;
        Check(m_Scores != null && m_Scores.Count == 1, "one score in the category");
        if (m_Scores != null && m_Scores.Count == 1)
        {
            GameServiceScore score = m_Scores[0];
            CheckEqual(42L, (long)score.value, "the best score is kept");
            CheckEqual("42", score.formattedValue, "formatted");
            CheckEqual(1L, (long)score.rank, "rank");
            CheckEqual("runs", score.category, "category");
            CheckEqual(alias, score.alias, "the player's alias");
            CheckEqual(id, score.playerId, "the player's identifier");
            Check(!score.isFriend, "the local player is not a friend of itself");
        }
        GameServiceBinding.RetrieveScoresForCategory(false, 2, 2, 10, "runs");
        yield return null;
        CheckEqual(0L, (long)m_Scores.Count, "ranks from 2 on: none");

        GameServiceBinding.ReportAchievement("first", 100f);
        GameServiceBinding.GetAchievements();
        yield return null;
        Check(m_Achievements.Count == 1 && m_Achievements[0].identifier == "first" && m_Achievements[0].completed &&
              m_Achievements[0].percentComplete == 100f, "a reported achievement is completed");

        // A failed player lookup sends the failure alone.
        PluginProbe.Control("fail lookup");
        int loads = m_ScoreLoads;
        m_ScoresFailed = null;
        GameServiceBinding.RetrieveScoresForCategory(false, 2, 1, 10, "runs");
        yield return null;
        Check(m_ScoresFailed != null, "a failed lookup answers the failure");
        CheckEqual((long)loads, (long)m_ScoreLoads, "and no list");

        PluginProbe.Control("reset");
        PluginProbe.Control("fail signin");
        GameServiceBinding.AuthenticateLocalPlayer();
        yield return null;
        Check(m_AuthenticationFailed != null && !GameServiceBinding.IsPlayerAuthenticated(), "a failing sign-in");

        PluginProbe.Control("reset");
        PluginProbe.Control("fail service");
        Check(!GameServiceBinding.IsGameServiceAvailable(), "the service made unavailable");
        PluginProbe.Control("reset");

        BindingPlatform.SetForTests(0);
        PluginProbe.Control("record");
        GameServiceBinding.ReportScore(99L, "runs");
        GameServiceBinding.AuthenticateLocalPlayer();
        CheckEqual("", PluginProbe.Control("calls"), "platform 0: nothing reaches the service");
        BindingPlatform.SetForTests(-1);
        PluginProbe.Control("reset");

        File.WriteAllText(marker, "ran");
    }
}
