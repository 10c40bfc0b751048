using System;
using System.Collections;
using VexelEngine;

// Resources by path from the scene's resource container: any case of the
// path, the object of the asked type or a component of a stored prefab.
public class ResourcesScriptsCheck : SceneCheck
{
    protected override IEnumerator Run()
    {
        GameObject enemy = Resources.Load("Prefabs/Enemy", typeof(GameObject)) as GameObject;
        Check(enemy != null, "a prefab by a capitalised path");
        if (enemy != null)
            CheckEqual("Enemy", enemy.name, "the prefab's name");
        Check(Resources.Load("PREFABS/ENEMY", typeof(GameObject)) == enemy, "the same object whatever the case");

        EnemyMarker marker = Resources.Load("prefabs/enemy", typeof(EnemyMarker)) as EnemyMarker;
        Check(marker != null, "a prefab's script component by its type");
        if (marker != null)
        {
            CheckEqual(7, marker.strength, "the component's stored field");
            Check(marker.gameObject == enemy, "the component of that prefab");
        }
        Transform transformOfPrefab = Resources.Load("prefabs/enemy", typeof(Transform)) as Transform;
        Check(transformOfPrefab != null && transformOfPrefab.gameObject == enemy, "a prefab's engine component by its type");
        Check(Resources.Load("prefabs/enemy", typeof(Material)) == null, "no object of the type there: null");
        Check(Resources.Load("prefabs/enemy", typeof(VexelEngine.Object)) == enemy, "a base class takes the first object");

        // Two entries share "shared": the first of the asked type answers.
        Material look = Resources.Load("Shared", typeof(Material)) as Material;
        Check(look != null && look.name == "Shared Look", "the material under a shared path");
        Check(Resources.Load("Shared", typeof(GameObject)) == enemy, "the game object under the same path");

        Check(Resources.Load("no/such/thing", typeof(VexelEngine.Object)) == null, "an unknown path gives null");
        Check(Resources.Load(null, typeof(VexelEngine.Object)) == null, "a null path gives null");
        bool raised = false;
        try { Resources.Load("prefabs/enemy", null); }
        catch (NullReferenceException) { raised = true; }
        Check(raised, "a null type raises NullReferenceException");
        yield return null;
    }
}
