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
        for (int i = 0; i < Targets.Length; i++)
            tracker.Register(PluginTexts.ProfiledAchievements[i], Targets[i]);
        for (int i = 0; i < Targets.Length; i++)
            CheckEqual(Targets[i], tracker.Find(PluginTexts.ProfiledAchievements[i]).target, "achievement " + i + " registered with its target");

        string first = PluginTexts.ProfiledAchievements[0];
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
