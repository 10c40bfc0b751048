using System.Collections;
using VexelEngine;

// Fields of a scene script that name objects of the shared asset file: a game
// object, a component, a script component and a material, one by one and in
// an array, next to a reference within the scene's own file.
public class CrossFileFieldsCheck : SceneCheck
{
    public Material local;
    public GameObject prefab;
    public Transform prefabTransform;
    public CrossFileTarget target;
    public Material material;
    public Material[] materials;

    protected override IEnumerator Run()
    {
        Check(local != null, "a material of the same file");
        Check(prefab != null, "a game object of the shared asset file");
        Check(prefab != null && prefab.name == "Stored", "the game object is the stored one");
        Check(prefabTransform != null && prefabTransform.gameObject == prefab, "a transform of the shared asset file");
        if (prefabTransform != null)
            CheckEqual(new Vector3(1, 2, 3), prefabTransform.localPosition, "the transform's stored position");
        Check(target != null && target.label == "stored", "a script component of the shared asset file");
        Check(material != null && material.name == "Shared", "a material of the shared asset file");
        Check(materials != null && materials.Length == 2 && materials[0] != null && materials[0] == material && materials[1] == local, "an array naming both files");
        yield return null;
    }
}
