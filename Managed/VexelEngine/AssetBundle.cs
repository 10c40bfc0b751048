namespace VexelEngine
{
    // A bundle of assets made from downloaded bytes.
    public sealed class AssetBundle : Object
    {
    }
}
