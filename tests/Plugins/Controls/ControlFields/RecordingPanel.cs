using System.Collections.Generic;
using VexelEngine;

// A panel that lists what its controls and sub-panels pass up to it.
public class RecordingPanel : UIPanelBase
{
    public List<string> received = new List<string>();
    TransitionList none = new TransitionList();

    public override TransitionList Transitions { get { return none; } }

    public override void HandlePointer(POINTER_INFO ptr)
    {
        received.Add(ptr.eventKind + (ptr.forwardedByChild ? " forwarded" : ""));
    }
}
