// The rows of the kind dispatch for the kinds that act on the scene.
public partial class TweenEngine
{
    void PrepareKind(int kindCase, int methodCase)
    {
    }
}
