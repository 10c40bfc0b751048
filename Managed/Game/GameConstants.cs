// Every fixed text of the game in one place: names of objects, layers, tags,
// messages, faces and (as the game grows) sounds, keys, levels and screens.
// Where two places must agree on a text they both read it from here.
public static class GameConstants
{
    // Messages sent by name between game objects.
    public const string RegisterWithChunkMessage = "RegisterWithChunk";
    public const string HookAMessage = "RaiseHookA";
    public const string HookBMessage = "RaiseHookB";

    // The two meshes of a world chunk.
    public const string BlockMeshName = "Blocks";
    public const string GroundMeshName = "Ground";

    // Faces of a chunk cell.
    public const string FaceTop = "Top";
    public const string FaceBackWall = "BackWall";
    public const string FaceLeftWall = "LeftWall";
    public const string FaceRightWall = "RightWall";

    // Layers and tags. Chunk blocks are walls the vehicle collides with; the
    // ground mesh gets no collider, so its layer and tag are the defaults.
    public const string BlockLayer = "Blocks";
    public const string WallTag = "Wall";
    public const string GroundLayer = "Default";
    public const string GroundTag = "Untagged";

    public const string ObstacleTag = "Obstacle";

    // Messages between the vehicle and what it meets.
    public const string DebrisMessage = "SetClips";
    public const string DeflectMessage = "Deflect";
    public const string ScaleBySpeedMessage = "ScaleBySpeed";
    public const string SetTargetMessage = "SetTarget";

    // Coroutines started by name.
    public const string BurstRoutine = "BurstRoutine";
    public const string CollectRoutine = "CollectRoutine";
    public const string ExpiryRoutine = "ExpiryRoutine";

    // Objects made by the vehicle.
    public const string HeadingPivotName = "Heading";
    public const string EngineSoundName = "Engine";

    // The input axis that steers without a tilt source.
    public const string SteerAxis = "Horizontal";

    // Material properties: the glow shared by thrusters and the flash, and
    // the texture a scroller moves.
    public const string GlowProperty = "_Glow";
    public const string ScrollTextureProperty = "_MainTex";

    // Sound names; some are prefixes completed by a number.
    public const string ThrusterBurstSound = "ThrusterBurst";
    public const string FlashSound = "Flash";
    public const string ScrapeSound = "Scrape";
    public const string DebrisSoundPrefix = "Debris";
    public const string BurstSoundPrefix = "Burst";
    public const string JumpSoundPrefix = "Jump";
    public const string SmashSoundPrefix = "Smash";
    public const string RollSoundText = "Roll";

    // Tween easings, by the tween engine's names.
    public const string ZoomEase = "QuadOut";
    public const string OrbPopEase = "BackOut";
    public const string OrbShrinkEase = "QuadIn";

    // Statistics: preference prefixes of the all-time value and the best
    // report, and how times are written.
    public const string StatTotalPrefix = "stat.total.";
    public const string StatBestPrefix = "stat.best.";
    public const string FillText = "0";
    public const string TimeSeparator = ":";

    // The chunk level: levels, objects, messages and classes by name.
    public const string RaceLevel = "Race";
    public const string VehicleName = "Vehicle";
    public const string RaceScreenObject = "RaceScreen";
    public const string CameraRigObject = "CameraRig";
    public const string AttachVehicleMessage = "AttachVehicle";
    public const string SetGridBuilderMessage = "SetGridBuilder";
    public const string PrefabSetupMessage = "ChunkPrefabSetup";
    public const string BuildRoutine = "BuildRoutine";
    public const string FinishLoadingRoutine = "FinishLoadingRoutine";
    public const string VehicleClass = "VehicleEntity";
    public const string WorldChunkClass = "WorldChunk";
    public const string BoxColliderClass = "BoxCollider";
    public const string GroundColliderName = "GroundCollider";
    public const string GroundColliderLayer = "Ground";
    public const string StartChunkName = "StartChunk";
    public const string PoolGroupPrefix = "Pool ";
    public const string PoolEntrySuffix = " chunks";
    public const string ChunkObjectPrefix = "Chunk ";
    // The orb entry shares its name with the race screen's orb sound prefix,
    // the jump entry with its jump sound and jump track.
    public const string OrbEntryName = "Orb";
    public const string JumpEntryName = "Jump";

    // Screens: the key that hands a start screen to the next level, and the
    // message a manager broadcasts when its level is left.
    public const string StartScreenKey = "startScreen";
    public const string LeaveMessage = "OnLevelLeave";

    // The race screen.
    public const string PauseMethod = "Pause";
    public const string RaceTitleKey1 = "race.title.score";
    public const string RaceTitleKey2 = "race.title.speed";
    public const string TimeScaleKey = "timeScale";
    // The empty score is the same character that fills times.
    public const string EmptyScoreText = FillText;
    public const string PointsPrefix = "+";
    public const string PopupHiderRoutine = "HidePopupLater";
    public const string ChainPulseRoutine = "PulseChainIcon";
    public const string GameOverRoutine = "GameOverRoutine";
    public const string PauseRoutine = "PauseRoutine";
    public const string ChainPopInEase = "QuadOut";
    public const string ChainPopOutEase = "QuadIn";
    // The run's final score, which the results screen reads, and whether
    // it is the vehicle's new best (an int, 1 yes).
    public const string ScoreKey = "score";
    public const string NewBestStoreKey = "newBest";
    // A race's score and the vehicle's leaderboard stored with the race
    // and not yet known to be in the game service's store ("" when none),
    // and a reset not yet known to have reached it (an int, 1 yes).
    public const string UnreportedScorePref = "unreported.score";
    public const string UnreportedBoardPref = "unreported.leaderboard";
    // The races before the last one still to reach the store, a
    // "board=score" line each.
    public const string UnreportedEarlierPref = "unreported.earlier";
    public const string UnfinishedResetPref = "unfinished.reset";
    // The vibration switch of the in-game settings (an int, 1 on).
    public const string VibrationKey = "vibration";
    public const string PauseScreenName = "pause";
    public const string ResultsScreenName = "results";
    // Race sounds. The orb and bumper names get a random number appended, so
    // several play at once; one jump or landing sound plays at a time.
    public const string OrbSoundPrefix = OrbEntryName;
    public const string BumperSoundPrefix = "Bumper";
    public const string JumpSound = JumpEntryName;
    public const string LandingSound = "Land";
    public const string ExplosionSound = "Explosion";
    public const string PopupEase = "BackOut";
    public const string MusicChannel = "Music";
    public const string BeepSound = "Beep";
    public const string CountdownSoundPrefix = "Count";
    public const string PulseProperty = "_Pulse";
    public const string InitialTrack = "None";
    public const string CalmTrack = "Calm";
    public const string RaceTrack = "Race";
    public const string JumpTrack = JumpEntryName;
    public const string LandingTrack = "Landing";
    public static readonly string[] VehicleIdentifiers = { "vehicle1", "vehicle2", "vehicle3" };
    // Game-service achievements of the race.
    public const string RunTimeAchievement = "achievement.runtime";
    public const string SpeedAchievement1 = "achievement.speed750";
    public const string SpeedAchievement2 = "achievement.speed1000";
    public const string SpeedAchievement3 = "achievement.speed1500";
    public const string OrbsAchievement = "achievement.orbs";
    public const string Chain20Achievement = "achievement.chain20";
    public const string BumpersAchievement = "achievement.bumpers";
    public const string BumperComboAchievement = "achievement.bumpercombo";
    public const string MidAirJumpAchievement = "achievement.midairjump";
    public const string AirTimeAchievement = "achievement.airtime";
    public const string CrashesAchievement = "achievement.crashes";

    // The grid world: its objects, layers, the prop tag (also a prop type's
    // name) and the message a placed prop receives.
    public const string GridBlockLayerName = "GridBlocks";
    public const string GridGroundLayerName = "GridGround";
    public const string GridTerrainMeshName = "Terrain";
    public const string GridColliderName = "GridCollider";
    public const string GridColliderKeySeparator = "_";
    public const string FollowColliderName = "FollowCollider";
    public const string PropPoolRootName = "Props";
    public const string PropPoolSuffix = " pool";
    public const string GridPropTag = "Prop";
    public const string PropPlacedMessage = "PropPlaced";
    public const string GridPulseProperty = "_Pulse";
    public const string MeshRendererClass = "MeshRenderer";
    public const string MeshFilterClass = "MeshFilter";

    // Small scene behaviours: the kit classes a screen scaler looks up, the
    // path a path mover follows, the frame rate text and the routine names.
    public const string SpriteTextClass = "SpriteText";
    public const string KitSpriteClass = "FrameAnimatedSprite";
    public const string MenuButtonClass = "SoundStateButton";
    public const string MoverPathName = "MenuPath";
    public const string FrameRateFormat = "{0:0.0} fps";
    public const string DestroyAfterRoutine = "DestroyAfter";
    public const string PlayRandomSoundMethod = "PlayRandomSound";

    // Mesh combining and the curve and random utilities.
    public const string CombinedChildName = "Combined";
    public const string CombinedMeshName = "Combined mesh";
    public const string EmptyListText = "[]";
    public const string ListSeparator = ", ";
    public const string AliasWeightsFormat = "alias sampler: probabilities {0}";
    public const string AliasAverageFormat = "alias sampler: average {0}";
    public const string AliasOrderFormat = "alias sampler: order {0}";
    public const string AliasLargeFormat = "alias sampler: first large {0}";

    // Menu effects: the tip keys, the wave kinds and the two material
    // properties a wave animator drives.
    public const string TipKeyPrefix = "menu.tip.";
    public const string WaveSine = "sine";
    public const string WaveTriangle = "triangle";
    public const string WaveSquare = "square";
    public const string WaveSaw = "saw";
    public const string WaveInverseSaw = "inverseSaw";
    public const string WaveNoise = "noise";
    public const string WaveTextureProperty = "_MainTex";
    public const string WaveProperty = "_Glow";

    // The results, pause and settings screens: screen and level names, the
    // display-text keys, button
    // methods, the statistic rows' messages and layer. (The score key, the
    // vibration key and the pause and results screen names are the race
    // screen's, above.)
    // The race screen is named as its level.
    public const string RaceScreenName = RaceLevel;
    public const string MenuLevel = "Menu";
    public const string MenuStartScreen = "start";
    public const string SettingsBackScreen = "start";
    public const string TrackLevelPrefix = "Track";
    public const string ResultsTitleKey = "results";
    public const string ReplayKey = "retry";
    public const string MenuKey = "menu";
    public const string ShareKey = "share";
    public const string ScoreTitleKey = "score";
    public const string StatLabelPrefix = "stat.";
    public const string ReviewTitleKey = "review.title";
    public const string ReviewMessageKey = "review.message";
    public const string ReviewLinkKey = "review.link";
    public const string ShareMessageKey = "share.message";
    public const string ShareLinkKey = "link.1";
    public const string ShareLinkNameKey = "share.link.name";
    public const string ShareImageKey = "link.2";
    public const string ShareCaptionKey = "share.caption";
    public const string ReplayMethod = "Replay";
    public const string QuitToMenuMethod = "QuitToMenu";
    public const string ShareMethod = "Share";
    public const string ResumeMethod = "Resume";
    public const string RestartMethod = "Restart";
    public const string PauseTitleKey = "paused";
    public const string ResumeKey = "resume";
    public const string RestartKey = "retry";
    public const string QuitKey = "menu";
    public const string RowLabelMessage = "SetLabel";
    public const string RowValueMessage = "SetValue";
    public const string RowNewRecordMessage = "ShowNewRecord";
    public const string StatRowLayer = "UI";
    public const string DragScrollerClass = "DragScroller";
    public const string SettingsTitleKey1 = "settings";
    public const string SettingsTitleKey2 = "progress";
    public const string ResetKey = "reset";
    public const string SoundOnKey = "sound.on";
    public const string SoundOffKey = "sound.off";
    public const string MusicOnKey = "music.on";
    public const string MusicOffKey = "music.off";
    public const string VibrationOnKey = "vibration.on";
    public const string VibrationOffKey = "vibration.off";
    public const string ToggleSoundMethod = "ToggleSound";
    public const string ToggleMusicMethod = "ToggleMusic";
    public const string ToggleVibrationMethod = "ToggleVibration";
    public const string AskResetMethod = "AskReset";
    public const string BackMethod = "Back";
    public const string ResetAlertTitleKey = "reset.title";
    public const string ResetAlertMessageKey = "reset.message";
    public const string ResetConfirmKey = "reset.confirm";
    public const string ResetCancelKey = "reset.cancel";
    public const string ResetDoneTitleKey = "reset.done.title";
    public const string ResetDoneMessageKey = "reset.done.message";
    public const string ResetDoneButtonKey = "reset.done.button";
    // A reset a file did not take; the message when the game service's
    // store kept another program's file (finished at a later start).
    public const string ResetKeptTitleKey = "reset.kept.title";
    public const string ResetKeptMessageKey = "reset.kept.message";
    // The reset's box when a file did not take it whole: what each file
    // came to, and what happens next.
    public const string ResetUnsyncedMessageKey = "reset.unsynced.message";
    public const string ResetPrefsKeptKey = "reset.prefs.kept";
    public const string ResetPrefsUnreadableKey = "reset.prefs.unreadable";
    public const string ResetPrefsFailedKey = "reset.prefs.failed";
    public const string ResetStoreFailedKey = "reset.store.failed";
    public const string ResetStoreUnreadableKey = "reset.store.unreadable";
    public const string ResetStoreRefusedKey = "reset.store.refused";
    public const string ResetStoreAlsoKey = "reset.store.also";
    public const string ResetRoutine = "ResetRoutine";
    public const string ResetLogLine = "Resetting the player's progress";
    public const string PopInEase = "BackOut";
    public const string PopOutEase = "BackIn";

    // Small interface behaviours: the vehicle panel's keys and separators,
    // the popup's eases and close method, the backdrop mesh, the reveal
    // routine, the game button's messages and sound prefix.
    public const string VehicleTitleSuffix1 = ".name";
    public const string VehicleTitleSuffix2 = ".tagline";
    public const string RatingLabelKey1 = "rating.top";
    public const string RatingLabelKey2 = "rating.handling";
    public const string RatingLabelKey3 = "rating.start";
    public const string RatingLabelKey4 = "rating.grip";
    public const string RatingLabelEnd = ": ";
    public const string RatingGap = "   ";
    public const string RatingEnd = "";
    public const string PopupShowEase = "BackOut";
    public const string PopupHideEase = "QuadIn";
    public const string PopupCloseMethod = "Close";
    public const string BackdropMeshName = "Backdrop";
    public const string RevealRoutine = "RevealRoutine";
    public const string ButtonDownMessage = "OnButtonDown";
    public const string ButtonReleasedMessage = "OnButtonReleased";
    public const string ButtonNormalMessage = "OnButtonNormal";
    public const string ButtonSoundPrefix = "Button";

    // The vehicle carousel: the selection message, its tick sound and the
    // gauge class looked up on a display copy.
    public const string VehicleSelectedMessage = "ShowVehicle";
    public const string CarouselTickSound = "CarouselTick";
    public const string ChargeGaugeClass = "ChargeGauge";

    // The chain announcer: display-text keys (the tiers are the prefix and
    // 1 to 7), its routines, the tween's update receiver, eases and sound.
    public const string ChainTitleKey = "chain.title";
    public const string ChainSingularKey = "chain.one";
    public const string ChainPluralKey = "chain.many";
    public const string ComplimentKeyPrefix = "compliment.";
    public const string NewBestKey = "new.best";
    public const string ChainSeparator = " ";
    public const string ChainRoutine = "ChainRoutine";
    public const string NewBestRoutine = "NewBestRoutine";
    public const string SlideBannersMethod = "SlideBanners";
    public const string BannerEase = "Linear";
    public const string GrowEase = "BackOut";
    public const string ShrinkEase = "BackIn";
    public const string NewBestSound = "NewBest";

    // The drag scroller's tick sound.
    public const string ScrollerTickSound = "ScrollTick";

    // Start-up: the two published texts (the text page shows the first),
    // the services' accounts, the languages, the launch achievements, the
    // sound preferences the settings screens write, the push report and the
    // two levels loaded after it.
    public const string PublishedTextKey1 = "published.text1";
    public const string PublishedTextKey2 = "published.text2";
    public const string SocialAppId = "vexelracer-social";
    public const string AdAccountKey = "vexelracer-ads";
    public const string AdAccountSecret = "vexelracer-ads-secret";
    public const string DefaultLanguage = "en";
    public const string LaunchAchievement = "achievement.launch";
    // The race counts progress for these, by their targets: the speeds 1 each,
    // orbs 500, air time 600, crashes 100, mid-air jumps 1.
    public static readonly string[] StartupAchievements = {
        LaunchAchievement, SpeedAchievement1, SpeedAchievement2, SpeedAchievement3,
        OrbsAchievement, AirTimeAchievement, CrashesAchievement, MidAirJumpAchievement };
    public static readonly float[] StartupAchievementTargets = { 2, 1, 1, 1, 500, 600, 100, 1 };
    public const string SoundMutedPref = "soundMuted";
    public const string MusicMutedPref = "musicMuted";
    public const string PushTokenLogPrefix = "push token: ";
    public const string PushTokenStrip1 = " ";
    public const string PushTokenStrip2 = "-";
    public const string PushAppName = "vexelracer";
    public const string PushServerSuffix = "vexel-push-salt";
    public const string PushFieldApp = "app";
    public const string PushFieldDevice = "device";
    public const string PushFieldToken = "token";
    public const string PushFieldDigest = "digest";
    public const string PushRegistrationAddress = "http://127.0.0.1:47391/push/register";
    public const string StartupLevel = LevelLoadTexts.LoadingLevel;
    public const string MainLevel = "Menu";
    public const string StartupLoadRoutine = "StartupLoad";
    // What the first scene lost to a damaged data file, named at start.
    public const string StartupMissingPrefix = "Start-up: the scene has lost ";
    public const string MainLevelLoadRoutine = "MainLevelLoad";

    // The menu: its screens' overlay texture and kit classes, the flights'
    // eases, the navigator's callbacks and the message a menu left sends.
    public const string FadeTextureProperty = "_MainTex";
    public const string KitButtonClass = "StateButton";
    public const string MenuForwardEase = "SineInOut";
    public const string MenuBackEase = "QuadInOut";
    public const string FinishTransitionMethod = "FinishTransition";
    public const string UpdateTransitionMethod = "UpdateTransition";
    public const string LeaveMenuMessage = LeaveMessage;

    // The tutorial: the driver screen, the levels it falls back to, the
    // manager's object (named as its class), the hint keys and the device
    // word, the eases and the page clock.
    public const string TutorialDriverScreen = "TutorialDriver";
    public const string TutorialDefaultLevel = "Menu";
    public const string TutorialExitLevel = "Menu";
    public const string ScreenManagerName = "GameScreenManager";
    public const string TutorialTapSound = "TutorialTap";
    public const string TutorialTabletKey = "tutorial.device.tablet";
    public const string TutorialPhoneKey = "tutorial.device.phone";
    public const string TutorialDevicePlaceholder = "{device}";
    public const string TutorialHintA = "tutorial.hint.a";
    // Page A's hint where nothing tilts (a desktop): the steering keys.
    public const string TutorialHintKeys = "tutorial.hint.keys";
    public const string TutorialHintB = "tutorial.hint.b";
    public const string TutorialHintC = "tutorial.hint.c";
    public const string TutorialEaseIn = "BackOut";
    public const string TutorialEaseOut = "QuadIn";
    public const string TutorialEasePopIn = "ElasticOut";
    public const string TutorialEasePopOut = "BackIn";
    public const string AutoAdvanceRoutine = "AutoAdvance";
    public const string LeaveTutorialMethod = "LeaveTutorial";

    // The menu's list screens: the kit classes looked up on an entry, the
    // back entry shared by every list, and the screens' names.
    public const string SelectScreenName = "select";
    public const string SettingsScreenName = "settings";
    public const string ExtrasScreenName = "extras";
    public const string StatsScreenName = "stats";
    public const string TextPageScreenName = "about";
    public const string WallpaperScreenName = "wallpapers";

    // The title screen: its buttons' handlers and captions, two links and
    // the menu music.
    public const string TitleButton1Method = "OnTitleButton1";
    public const string TitleButton2Method = "OnTitleButton2";
    public const string TitleButton3Method = "OnTitleButton3";
    public const string TitleButton4Method = "OnAdsOff";
    public const string TitleCaption1Key = "title.race";
    public const string TitleCaption2Key = "title.settings";
    public const string TitleCaption3Key = "title.extras";
    public const string TitleCaption4Key = "title.ads";
    public const string TitleLink1Key = "title.link1";
    public const string TitleLink2Key = "title.link2";
    public const string MenuMusicName = "MenuMusic";

    // The extras list: six entries in order, the tutorial and the game
    // service's all-time leaderboard.
    public static readonly string[] ExtrasMethods = {
        "OnExtrasTutorial", "OnExtrasStatistics", "OnExtrasLeaderboard",
        "OnExtrasAchievements", "OnExtrasTextPage", "OnExtrasWallpapers" };
    public static readonly string[] ExtrasLabelKeys = {
        "extras.tutorial", "extras.statistics", "extras.leaderboard",
        "extras.achievements", "extras.about", "extras.wallpapers" };
    public const int AllTimeScope = 2;
    public const string LeaderboardCategory = "vexelracer.score";

    // The settings list and its preferences (1 = vibration on).
    public const string SettingsTitleKey = "settings.title";
    public const string ResetProgressMethod = "OnResetProgress";
    public const string ResetLabelKey = "settings.reset";
    public const string ResetLogMessage = "resetting all progress";

    // The statistics list: a row's three messages; a statistic's name key is
    // the screen's name followed by its number.
    public const string StatsTitleKey = "stats.title";
    public const string StatRowInitMessage = "InitRow";
    public const string StatRowNameMessage = "SetLabel";
    public const string StatRowValueMessage = "SetValue";

    // The wallpapers: resources by prefix and index, the cache file's name,
    // the alerts and the logs.
    public const string WallpaperTitleKey = "wallpapers.title";
    public const string WallpaperResourcePrefix = "Wallpaper";
    public const string WallpaperPathSeparator = "/wallpaper";
    public const string WallpaperExtension = ".png";
    public const string WallpaperSaveRoutine = "SaveWallpaper";
    public const string WallpaperAlertTitleKey = "wallpaper.title";
    public const string WallpaperAlertMessageKey = "wallpaper.message";
    public const string WallpaperConfirmKey = "wallpaper.confirm";
    public const string WallpaperCancelKey = "wallpaper.cancel";
    public const string WallpaperSavedTitleKey = "wallpaper.saved.title";
    public const string WallpaperSavedMessageKey = "wallpaper.saved.message";
    public const string WallpaperSavedButtonKey = "wallpaper.saved.button";
    public const string WallpaperFailedTitleKey = "wallpaper.failed.title";
    public const string WallpaperFailedMessageKey = "wallpaper.failed.message";
    public const string WallpaperSaveLog = "saving a wallpaper";
    public const string WallpaperWrittenLog = "wallpaper saved to ";
    public const string WallpaperMissingLog = "no wallpaper resource ";
    public const string PageTextMissingLog = "the page's text is missing from the data, the page shows without it: ";
    public const string WallpaperWriteFailedLog = "could not write the wallpaper ";
    public const string WallpaperNotSavedLog = "the album did not take the wallpaper: ";
    // Menu lists: the entry class, the back entry, the text page's keys,
    // handlers and the placeholder the first published text fills.
    public const string ListEntryClass = "ListEntry";
    public const string FlashHighlightRoutine = "FlashHighlightRoutine";
    public const string BackTextKey = "back";
    public const string ExtrasTitleKey = "extras";
    public const string AboutTitleKey = "about.title";
    public const string OpenLink1Method = "OnOpenLink1";
    public const string OpenLink2Method = "OnOpenLink2";
    public const string Link1LabelKey = "page.link1";
    public const string Link2LabelKey = "page.link2";
    public const string Link1UrlKey = "link.1";
    public const string Link2UrlKey = "link.2";
    public const string PagePlaceholder = "{published}";

    // Vehicle selection: caption keys, the name and description key
    // suffixes, the start key and handler, the refresh routine, the
    // preferences it writes and the levels it starts.
    public const string VehicleCaptionKey1 = "select.caption1";
    public const string VehicleCaptionKey2 = "select.caption2";
    public const string VehicleCaptionKey3 = "select.caption3";
    public const string VehicleCaptionKey4 = "select.caption4";
    public const string VehicleNameSuffix = ".name";
    public const string VehicleDescriptionSuffix = ".description";
    public const string StartGameKey = "play";
    public const string PlayMethod = "OnPlay";
    public const string VehicleRefreshRoutine = "RefreshVehicleTexts";
    public const string LastVehiclePref = "lastVehicle";
    public const string FirstStartPref = "firstStart";
    public const string TutorialLevel = "Tutorial";
}
