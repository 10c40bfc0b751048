using System;
using System.Collections.Generic;

// One assembly per way in, each under its own name: what the route probe
// runs once the assembly is loaded, a few members deep so that its
// metadata is read as it runs.
public class RouteTarget
{
    readonly List<int> values = new List<int>();

    public static string Run()
    {
        var target = new RouteTarget();
        for (int i = 0; i < 4; i++)
            target.values.Add(i * i);
        Func<int, int> twice = v => v * 2;
        int sum = 0;
        foreach (int v in target.values)
            sum += twice(v);
        return typeof(RouteTarget).Assembly.GetName().Name + " " + sum;
    }

    public static void Fail()
    {
        throw new InvalidOperationException("route target: thrown");
    }
}
