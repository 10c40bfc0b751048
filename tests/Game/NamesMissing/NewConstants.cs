// Constants the names check is run on beside the game's own: one of a kind
// it knows, naming a text key the content lacks, and one of no kind at all.
public static class GameConstants
{
    public const string ShinyTitleKey = "shiny.title";
    public const string ShinyNewThing = "shiny";
}
