using System.Runtime.InteropServices;

namespace VexelEngine
{
    // Loading of an asset out of a bundle; yield it to wait for it.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class AssetBundleRequest : AsyncOperation
    {
        public AssetBundleRequest()
        {
        }
    }

    // Making of a bundle out of downloaded bytes; yield it to wait for it.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class AssetBundleCreateRequest : AsyncOperation
    {
        public AssetBundleCreateRequest()
        {
        }
    }
}
