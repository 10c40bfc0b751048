// The assembly's own type, which reaches the module's when it runs.
public class RouteTarget
{
    public static string Run()
    {
        return typeof(RouteTarget).Assembly.GetName().Name + " " + RouteModuleType.Twice(21);
    }
}
