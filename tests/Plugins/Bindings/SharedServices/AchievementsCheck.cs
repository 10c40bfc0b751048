using System;
using System.Collections;
using System.Collections.Generic;
using VexelEngine;

// The game's eight achievements through the tracker and the local game
// service: progress added in one run is found by the next, and completing
// one reports 100 to the service.
public class AchievementsCheck : SceneCheck
{
    static readonly float[] Targets = { 2f, 1f, 1f, 1f, 500f, 600f, 100f, 1f };
    // The game's twelve achievements, the eight it registers first.
    static readonly string[] GameAchievements = {
        GameConstants.LaunchAchievement, GameConstants.SpeedAchievement1, GameConstants.SpeedAchievement2,
        GameConstants.SpeedAchievement3, GameConstants.OrbsAchievement, GameConstants.AirTimeAchievement,
        GameConstants.CrashesAchievement, GameConstants.MidAirJumpAchievement, GameConstants.RunTimeAchievement,
        GameConstants.Chain20Achievement, GameConstants.BumpersAchievement, GameConstants.BumperComboAchievement };

    List<GameServiceAchievement> m_Achievements;

    void OnAchievements(List<GameServiceAchievement> achievements)
    {
        m_Achievements = achievements;
    }

    protected override IEnumerator Run()
    {
        bool second = Environment.GetEnvironmentVariable("VEXEL_SCENE_RUN") == "2";
        GameServiceManager.achievementsDidLoadEvent += OnAchievements;
        AchievementTracker tracker = AchievementTracker.Instance;
        foreach (string id in GameAchievements)
            Check(Array.IndexOf(PluginTexts.ProfiledAchievements, id) >= 0, id + " reaches the device-profile hook");
        CheckEqual((long)GameAchievements.Length, (long)PluginTexts.ProfiledAchievements.Length, "and nothing else does");
        for (int i = 0; i < Targets.Length; i++)
            tracker.Register(GameAchievements[i], Targets[i]);
        for (int i = 0; i < Targets.Length; i++)
            CheckEqual(Targets[i], tracker.Find(GameAchievements[i]).target, "achievement " + i + " registered with its target");

        string first = GameAchievements[0];
        CheckEqual(second ? 1f : 0f, tracker.Find(first).progress, "the progress of the first run is found after the restart");
        GameServiceBinding.AuthenticateLocalPlayer();
        yield return null;
        tracker.AddProgress(first, 1f);
        GameServiceBinding.GetAchievements();
        yield return null;
        GameServiceAchievement reported = null;
        foreach (GameServiceAchievement a in m_Achievements)
            if (a.identifier == first)
                reported = a;
        Check(reported != null, "the local game service has the achievement");
        if (reported != null)
        {
            CheckEqual(second ? 100f : 50f, reported.percentComplete, "its percentage");
            CheckEqual(second, reported.completed, "completed in the second run");
        }
        GameServiceManager.achievementsDidLoadEvent -= OnAchievements;
    }
}
