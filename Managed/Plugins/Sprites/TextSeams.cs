using VexelEngine;

// What a mesh text asks of the kit's input manager: its default font and its
// first UI camera. The input manager registers itself here.
public interface ITextUIManager
{
    TextAsset DefaultFont { get; }
    Camera FirstUICamera { get; }
}

public static class TextUIManager
{
    public static ITextUIManager Instance;

    public static bool Exists { get { return Instance != null; } }
}

// A control that owns a mesh text and is told after each rebuild: it refits
// its collider to the text when it keeps the text in its collider.
public interface ITextParent
{
    bool TextInCollider { get; }
    bool IsHidden { get; }
    void UpdateCollider();
}

// A sprite-drawn control also recomputes its outer edges afterwards.
public interface ISpriteTextParent : ITextParent
{
    void ComputeOuterEdges();
}
