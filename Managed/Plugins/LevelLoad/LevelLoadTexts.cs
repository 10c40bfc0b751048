// Level loading's fixed texts.
public static class LevelLoadTexts
{
    // The loading level, and the game object in it that marks it: loaded
    // first, its object removed when the game says the levels are ready.
    public const string LoadingLevel = "Loader";
    // The game object a runner made in code lives on.
    public const string RunnerRoot = "Load";
    // The message that closes a loading screen.
    public const string CloseMessage = "Close";
    // The curve a loading screen scales in and out with.
    public const string ScreenEasing = "SineInOut";
    public const string RequestRefused = "A loading screen is up: the level request is refused.";
    // Said, and shown for NoticeSeconds, when a level asked for cannot be
    // loaded ({0}: its name): the game goes back to the levels it left, or,
    // when those cannot be loaded either, to the levels its play began in;
    // or, when none of them can be, or the loading level is the one missing,
    // it ends.
    public const string LevelFailedFormat = "The level \"{0}\" could not be loaded: the game goes back to where it was.";
    public const string LevelFailedHomeFormat = "The level \"{0}\" could not be loaded: the game goes back to its first screen.";
    public const string LevelFailedEndFormat = "The level \"{0}\" could not be loaded: the game cannot go on without it and ends.";
    public const float NoticeSeconds = 4f;
}
