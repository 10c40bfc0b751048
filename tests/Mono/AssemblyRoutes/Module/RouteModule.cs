// The type of a multi-module assembly that lies in its module file.
public class RouteModuleType
{
    public static int Twice(int value)
    {
        return value * 2;
    }
}
