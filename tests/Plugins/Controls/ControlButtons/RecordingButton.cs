using System.Collections.Generic;
using VexelEngine;

// A state button that writes down every state it enters, the way the game's
// buttons extend SetControlState.
public class RecordingButton : StateButton
{
    public List<int> states = new List<int>();

    public override void SetControlState(ControlState s)
    {
        if (s != controlState)
            states.Add((int)s);
        base.SetControlState(s);
    }

    public string States()
    {
        string[] parts = new string[states.Count];
        for (int i = 0; i < states.Count; ++i)
            parts[i] = states[i].ToString();
        states.Clear();
        return string.Join(",", parts);
    }
}
