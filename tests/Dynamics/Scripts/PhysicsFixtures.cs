using System.Collections.Generic;
using VexelEngine;

namespace VexelTests
{
    // Scripts that query and push the physics scene the test built; each
    // returns the names of the checks that failed, one a line.
    public static class PhysicsFixtures
    {
        static List<string> failures;

        static void Check(string name, bool ok)
        {
            if (!ok)
                failures.Add(name);
        }

        static bool Near(Vector3 a, Vector3 b) { return (a - b).sqrMagnitude < 1e-6f; }

        static string Done()
        {
            string result = string.Join("\n", failures.ToArray());
            failures = null;
            return result;
        }

        // A unit box (half extent 1) stands at the origin on layer 0.
        public static string Raycasts()
        {
            failures = new List<string>();
            Check("gravity", Near(Physics.gravity, new Vector3(0, -9.81f, 0)));

            RaycastHit hit;
            Check("hits the box", Physics.Raycast(new Vector3(0, 0, -10), new Vector3(0, 0, 5), out hit, 100, -1));
            Check("point", Near(hit.point, new Vector3(0, 0, -1)));
            Check("normal", Near(hit.normal, new Vector3(0, 0, -1)));
            Check("infinity reaches", Physics.Raycast(new Vector3(0, 0, -1e6f), Vector3.forward, float.PositiveInfinity, -1));
            Check("too short", !Physics.Raycast(new Vector3(0, 0, -10), Vector3.forward, 8.5f, -1));
            Check("mask 0", !Physics.Raycast(new Vector3(0, 0, -10), Vector3.forward, 100, 0));

            Check("zero direction", !Physics.Raycast(new Vector3(0, 0, -10), Vector3.zero, out hit, 100, -1));
            Check("zero direction leaves no collider", hit.collider == null);
            Check("nor a body or transform", hit.rigidbody == null && hit.transform == null);
            Check("zero direction test", !Physics.Raycast(new Vector3(0, 0, -10), Vector3.zero, 100, -1));

            Vector3[] origins = { new Vector3(0, 0, -10), new Vector3(3, 0, -10), new Vector3(0.9f, 0.9f, 5), new Vector3(0, 20, 0) };
            Vector3[] directions = { Vector3.forward, Vector3.forward, new Vector3(0, 0, -1), new Vector3(0, -1, 0) };
            for (int i = 0; i < origins.Length; i++)
            {
                Ray ray = new Ray(origins[i], directions[i]);
                RaycastHit a, b;
                bool viaRay = Physics.Raycast(ray, out a, 100, -1);
                bool viaVectors = Physics.Raycast(ray.origin, ray.direction, out b, 100, -1);
                Check("overloads agree " + i, viaRay == viaVectors && Near(a.point, b.point));
                Check("test overloads agree " + i, Physics.Raycast(ray, 100, -1) == Physics.Raycast(ray.origin, ray.direction, 100, -1));
                Check("test agrees with hit " + i, viaRay == Physics.Raycast(ray, 100, -1));
            }
            return Done();
        }

        // A unit box collider at (0, 0, 20) on a static actor; a sphere
        // collider under a body at (0, 0, 30).
        public static string Colliders(BoxCollider box, SphereCollider sphere)
        {
            failures = new List<string>();
            Check("static has no body", box.attachedRigidbody == null);
            Check("sphere's body", sphere.attachedRigidbody != null && sphere.attachedRigidbody == sphere.rigidbody);
            Check("size", Near(box.size, Vector3.one));
            box.size = new Vector3(2, 2, 2);
            Check("size set", Near(box.size, new Vector3(2, 2, 2)));
            RaycastHit hit;
            Ray ray = new Ray(new Vector3(0, 0, 10), Vector3.forward);
            Check("collider raycast", box.Raycast(ray, out hit, float.PositiveInfinity));
            Check("collider raycast point", Near(hit.point, new Vector3(0, 0, 19)));
            Check("collider raycast names it", hit.collider == box);
            Check("collider raycast too short", !box.Raycast(ray, out hit, 5));
            Check("scene raycast names it", Physics.Raycast(ray, out hit, 100, -1) && hit.collider == box);
            Check("a static hit has no body", hit.rigidbody == null);
            Check("and names the collider's transform", hit.transform == box.transform);
            Check("a body's hit names the body", sphere.Raycast(new Ray(new Vector3(0, 0, 40), new Vector3(0, 0, -1)), out hit, 100) &&
                  hit.rigidbody == sphere.attachedRigidbody && hit.transform == sphere.attachedRigidbody.transform);
            box.isTrigger = true;
            Check("trigger", box.isTrigger);
            box.isTrigger = false;
            sphere.radius = 2;
            Check("radius", sphere.radius == 2);
            sphere.center = new Vector3(0, 1, 0);
            Check("center", Near(sphere.center, new Vector3(0, 1, 0)));
            return Done();
        }

        // A mesh collider without a mesh at (30, 0, 0); the mesh is a square
        // of side 2 in the xz plane.
        public static string MeshColliders(MeshCollider collider, Mesh mesh)
        {
            failures = new List<string>();
            Ray ray = new Ray(new Vector3(30.5f, 5, -0.5f), new Vector3(0, -1, 0));
            RaycastHit hit;
            Check("no mesh yet", collider.sharedMesh == null);
            Check("nothing to hit", !Physics.Raycast(ray, out hit, 100, -1));
            collider.sharedMesh = mesh;
            Check("mesh set", collider.sharedMesh == mesh);
            Check("the square is hit", Physics.Raycast(ray, out hit, 100, -1) && hit.collider == collider);
            Check("at its surface", Near(hit.point, new Vector3(30.5f, 0, -0.5f)));
            Check("not convex", !collider.convex);
            collider.convex = true;
            Check("convex", collider.convex);
            collider.smoothSphereCollisions = true;
            Check("smooth", collider.smoothSphereCollisions);
            collider.sharedMesh = null;
            Check("mesh cleared", collider.sharedMesh == null);
            Check("nothing left to hit", !Physics.Raycast(ray, out hit, 100, -1));
            return Done();
        }

        // A controller at (0, 5, 0) over the unit box at the origin.
        public static string Controller(CharacterController controller)
        {
            failures = new List<string>();
            Check("radius", Mathf.Abs(controller.radius - 0.5f) < 1e-6f); // reset from an object without bounds
            Check("center", Near(controller.center, Vector3.zero));
            Check("lands", controller.Move(new Vector3(0, -10, 0)) == CollisionFlags.Below);
            Check("velocity", controller.velocity.y < 0 && controller.velocity.x == 0);
            Check("sides", controller.Move(new Vector3(0, 0, 0)) == CollisionFlags.None);
            return Done();
        }

        public static string Push(Rigidbody body)
        {
            failures = new List<string>();
            Check("mass", Mathf.Abs(body.mass - 2) < 1e-6f);
            Check("not kinematic", !body.isKinematic);
            body.isKinematic = true;
            Check("kinematic", body.isKinematic);
            body.AddForce(new Vector3(0, 1000, 0));
            body.AddExplosionForce(1000, new Vector3(0, -5, 0), 0);
            body.isKinematic = false;
            body.AddForce(new Vector3(100, 0, 0));
            return Done();
        }
    }
}
