using System.Collections;
using System.Collections.Generic;
using System.IO;
using VexelEngine;

// A store with one bad entry among good ones: the first run finds every good
// score, title and achievement, the bad one logged and the original kept
// beside the store; it reports a score. The second run, on the same home,
// finds all of them again, and nothing more is skipped or copied.
public class GameServiceRepairCheck : SceneCheck
{
    const string Original =
        "{\"version\":1,\"scores\":[" +
        "{\"category\":\"runs\",\"playerId\":\"p1\",\"alias\":\"One\",\"value\":10,\"date\":5.0}," +
        "{\"category\":\"runs\",\"playerId\":\"p2\",\"alias\":\"Two\",\"value\":20,\"date\":6.0}," +
        "{\"category\":\"runs\",\"playerId\":\"p3\",\"alias\":\"Three\",\"value\":1.5,\"date\":7.0}]," +
        "\"categories\":{\"Runs\":\"runs\"},\"defaultCategory\":\"runs\"," +
        "\"achievements\":[{\"identifier\":\"first\",\"percentComplete\":50.0,\"lastReportedDate\":1.0}]}";

    List<GameServiceScore> m_Scores;
    List<GameServiceLeaderboard> m_Boards;
    List<GameServiceAchievement> m_Achievements;

    void OnScores(List<GameServiceScore> scores) { m_Scores = scores; }
    void OnBoards(List<GameServiceLeaderboard> boards) { m_Boards = boards; }
    void OnAchievements(List<GameServiceAchievement> achievements) { m_Achievements = achievements; }

    void OnEnable()
    {
        GameServiceManager.retrieveScoresDidLoadEvent += OnScores;
        GameServiceManager.categoriesDidLoadEvent += OnBoards;
        GameServiceManager.achievementsDidLoadEvent += OnAchievements;
    }

    void OnDisable()
    {
        GameServiceManager.retrieveScoresDidLoadEvent -= OnScores;
        GameServiceManager.categoriesDidLoadEvent -= OnBoards;
        GameServiceManager.achievementsDidLoadEvent -= OnAchievements;
    }

    protected override IEnumerator Run()
    {
        bool secondRun = System.Environment.GetEnvironmentVariable("VEXEL_SCENE_RUN") == "2";
        string store = Path.Combine(Application.persistentDataPath, "game-service.json");
        if (!secondRun)
        {
            Directory.CreateDirectory(Application.persistentDataPath);
            File.WriteAllText(store, Original);
            ExpectLog(LogType.Error, "game-service.json: scores[2] \"value\" is not a whole number");
            ExpectLog(LogType.Error, "1 entries were skipped; the original was set aside as " + store + ".damaged");
        }

        GameServiceBinding.AuthenticateLocalPlayer();
        yield return null;
        Check(m_Achievements != null && m_Achievements.Count == 1 && m_Achievements[0].identifier == "first" &&
              m_Achievements[0].percentComplete == 50f, "the achievement is kept");
        GameServiceBinding.LoadLeaderboardCategoryTitles();
        GameServiceBinding.RetrieveScoresForCategory(false, 2, 1, 10, "runs");
        yield return null;
        Check(m_Boards != null && m_Boards.Count == 1 && m_Boards[0].title == "Runs" && m_Boards[0].categoryId == "runs",
              "the category title is kept");
        CheckEqual(secondRun ? 3L : 2L, (long)(m_Scores == null ? -1 : m_Scores.Count),
                   secondRun ? "the good scores and the new one after the restart" : "both good scores are read");
        if (m_Scores != null && m_Scores.Count >= 2)
        {
            CheckEqual(secondRun ? 42L : 20L, (long)m_Scores[0].value, "the best first");
            CheckEqual(secondRun ? "p2" : "p1", m_Scores[1].playerId, "then the next");
        }
        if (!secondRun)
        {
            GameServiceBinding.ReportScore(42L, "runs");
            yield return null;
        }
        CheckEqual(Original, File.Exists(store + ".damaged") ? File.ReadAllText(store + ".damaged") : null,
                   "the original is kept beside the store");
        Check(!File.Exists(store + ".damaged-2"), "and copied only once");
    }
}
