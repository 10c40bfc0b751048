using System.Collections.Generic;
using VexelEngine;

// Receives a tween's callbacks and writes down what came, with the game
// time of each.
public class TweenProbe : MonoBehaviour
{
    public List<object> values = new List<object>();
    public List<float> valueTimes = new List<float>();
    public List<float> starts = new List<float>();
    public List<float> completes = new List<float>();
    public List<object> completeArgs = new List<object>();
    // Index into values at each completion: which values came before it.
    public List<int> valuesAtComplete = new List<int>();

    void OnValue(object value)
    {
        values.Add(value);
        valueTimes.Add(Time.time);
    }

    void OnStarted()
    {
        starts.Add(Time.time);
    }

    void OnCompleted()
    {
        OnCompletedWith(null);
    }

    void OnCompletedWith(object argument)
    {
        completes.Add(Time.time);
        completeArgs.Add(argument);
        valuesAtComplete.Add(values.Count);
    }

    public float FloatAt(int i)
    {
        return (float)values[i];
    }

    public static TweenProbe Make(string name)
    {
        GameObject go = new GameObject(name);
        return (TweenProbe)go.AddComponent(typeof(TweenProbe));
    }
}
