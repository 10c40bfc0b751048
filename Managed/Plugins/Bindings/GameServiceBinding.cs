using System.Runtime.InteropServices;

// The platform's game service: sign-in, scores and leaderboards,
// achievements. Answers arrive at GameServiceManager. Off the device no
// native function is called and each operation returns its fixed default.
public class GameServiceBinding
{
    [DllImport("__Internal")] [return: MarshalAs(UnmanagedType.I1)] static extern bool _gameServiceIsGameServiceAvailable();
    [DllImport("__Internal")] static extern void _gameServiceAuthenticateLocalPlayer();
    [DllImport("__Internal")] [return: MarshalAs(UnmanagedType.I1)] static extern bool _gameServiceIsPlayerAuthenticated();
    [DllImport("__Internal")] static extern string _gameServicePlayerAlias();
    [DllImport("__Internal")] static extern string _gameServicePlayerIdentifier();
    [DllImport("__Internal")] [return: MarshalAs(UnmanagedType.I1)] static extern bool _gameServiceIsUnderage();
    [DllImport("__Internal")] static extern void _gameServiceRetrieveFriends();
    [DllImport("__Internal")] static extern void _gameServiceLoadPlayerData(string playerIds);
    [DllImport("__Internal")] static extern void _gameServiceLoadLeaderboardCategoryTitles();
    [DllImport("__Internal")] static extern void _gameServiceReportScore(long score, string category);
    [DllImport("__Internal")] static extern void _gameServiceShowLeaderboardWithTimeScope(int timeScope);
    [DllImport("__Internal")] static extern void _gameServiceShowLeaderboardWithTimeScopeAndCategoryId(int timeScope, string category);
    [DllImport("__Internal")] static extern void _gameServiceRetrieveScores(bool friendsOnly, int timeScope, int start, int end);
    [DllImport("__Internal")] static extern void _gameServiceRetrieveScoresForCategory(bool friendsOnly, int timeScope, int start, int end, string category);
    [DllImport("__Internal")] static extern void _gameServiceRetrieveScoresForPlayerId(string playerId);
    [DllImport("__Internal")] static extern void _gameServiceRetrieveScoresForPlayerIdAndCategory(string playerId, string category);
    [DllImport("__Internal")] static extern void _gameServiceReportAchievement(string identifier, float percentComplete);
    [DllImport("__Internal")] static extern void _gameServiceGetAchievements();
    [DllImport("__Internal")] static extern void _gameServiceResetAchievements();
    [DllImport("__Internal")] static extern void _gameServiceShowAchievements();
    [DllImport("__Internal")] static extern void _gameServiceRetrieveAchievementMetadata();

    public static bool IsGameServiceAvailable()
    {
        if (BindingPlatform.OnDevice)
            return _gameServiceIsGameServiceAvailable();
        return false;
    }

    public static void AuthenticateLocalPlayer()
    {
        if (BindingPlatform.OnDevice)
            _gameServiceAuthenticateLocalPlayer();
    }

    public static bool IsPlayerAuthenticated()
    {
        if (BindingPlatform.OnDevice)
            return _gameServiceIsPlayerAuthenticated();
        return false;
    }

    public static string PlayerAlias()
    {
        if (BindingPlatform.OnDevice)
            return _gameServicePlayerAlias();
        return "";
    }

    public static string PlayerIdentifier()
    {
        if (BindingPlatform.OnDevice)
            return _gameServicePlayerIdentifier();
        return "";
    }

    public static bool IsUnderage()
    {
        if (BindingPlatform.OnDevice)
            return _gameServiceIsUnderage();
        return false;
    }

    public static void RetrieveFriends()
    {
        if (BindingPlatform.OnDevice)
            _gameServiceRetrieveFriends();
    }

    // The identifiers travel as one text joined by ",".
    public static void LoadPlayerData(string[] playerIds)
    {
        if (BindingPlatform.OnDevice)
            _gameServiceLoadPlayerData(string.Join(",", playerIds));
    }

    public static void LoadLeaderboardCategoryTitles()
    {
        if (BindingPlatform.OnDevice)
            _gameServiceLoadLeaderboardCategoryTitles();
    }

    public static void ReportScore(long score, string category)
    {
        if (BindingPlatform.OnDevice)
            _gameServiceReportScore(score, category);
    }

    public static void ShowLeaderboardWithTimeScope(int timeScope)
    {
        if (BindingPlatform.OnDevice)
            _gameServiceShowLeaderboardWithTimeScope(timeScope);
    }

    public static void ShowLeaderboardWithTimeScopeAndCategoryId(int timeScope, string category)
    {
        if (BindingPlatform.OnDevice)
            _gameServiceShowLeaderboardWithTimeScopeAndCategoryId(timeScope, category);
    }

    public static void RetrieveScores(bool friendsOnly, int timeScope, int start, int end)
    {
        if (BindingPlatform.OnDevice)
            _gameServiceRetrieveScores(friendsOnly, timeScope, start, end);
    }

    public static void RetrieveScoresForCategory(bool friendsOnly, int timeScope, int start, int end, string category)
    {
        if (BindingPlatform.OnDevice)
            _gameServiceRetrieveScoresForCategory(friendsOnly, timeScope, start, end, category);
    }

    public static void RetrieveScoresForPlayerId(string playerId)
    {
        if (BindingPlatform.OnDevice)
            _gameServiceRetrieveScoresForPlayerId(playerId);
    }

    public static void RetrieveScoresForPlayerIdAndCategory(string playerId, string category)
    {
        if (BindingPlatform.OnDevice)
            _gameServiceRetrieveScoresForPlayerIdAndCategory(playerId, category);
    }

    public static void ReportAchievement(string identifier, float percentComplete)
    {
        if (BindingPlatform.OnDevice)
            _gameServiceReportAchievement(identifier, percentComplete);
    }

    public static void GetAchievements()
    {
        if (BindingPlatform.OnDevice)
            _gameServiceGetAchievements();
    }

    public static void ResetAchievements()
    {
        if (BindingPlatform.OnDevice)
            _gameServiceResetAchievements();
    }

    public static void ShowAchievements()
    {
        if (BindingPlatform.OnDevice)
            _gameServiceShowAchievements();
    }

    public static void RetrieveAchievementMetadata()
    {
        if (BindingPlatform.OnDevice)
            _gameServiceRetrieveAchievementMetadata();
    }
}
