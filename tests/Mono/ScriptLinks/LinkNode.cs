using System;
using System.Collections.Generic;
using VexelEngine;

[Serializable]
public class LinkHolder
{
    public LinkNode link;
}

// A script component whose stored fields name other script components: one
// by one, in an array, in a list and inside a nested object.
public class LinkNode : MonoBehaviour
{
    public string label;
    public LinkNode other;
    public LinkNode[] all;
    public List<LinkNode> list;
    public LinkHolder holder;
    [NonSerialized] public LinkNode otherAtAwake;

    void Awake() { otherAtAwake = other; }
}
