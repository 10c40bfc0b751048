// A listed assembly that uses one no list names (Assembly-Route2.dll, found
// beside it).
public class RouteUser
{
    public static string Run()
    {
        return "through Assembly-RouteUser: " + RouteTarget.Run();
    }
}
