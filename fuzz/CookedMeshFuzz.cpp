// Cooked collision data from untrusted bytes (a mesh's stored cooked
// stream) made into a triangle and a convex kit mesh; each mesh that is made
// gets a static shape, a falling ball and a few rays.
#include "Runtime/Dynamics/Kit/PhysicsKit.h"
#include "Runtime/Filters/Mesh/MeshCooking.h"

#include <cstddef>
#include <cstdint>

namespace
{
    // One SDK and one scene are created on the first input and serve all later ones, so whatever
    // an input adds must be taken out again. Each input is tried first as a triangle mesh, then as
    // a convex one; a mesh that loads goes through Exercise and is then released. This error
    // stream swallows the kit's messages meanwhile.
    class QuietErrors : public KitErrorStream
    {
    public:
        void ReportError(int, const char*, const char*, int) override {}
        bool ReportAssertViolation(const char*, const char*, int) override { return true; }
        void Print(const char*) override {}
    };

    void Exercise(PhysicsScene& scene, PhysicsMesh& mesh)
    {
        KitActorDesc ground;
        PhysicsActor* actor = scene.CreateActor(ground);
        KitShapeDesc shape;
        shape.type = mesh.IsConvex() ? kKitConvexMeshShape : kKitTriangleMeshShape;
        shape.mesh = &mesh;
        // The result may be null, hence the check before the direct raycast below; the scene is
        // stepped and queried either way.
        PhysicsShape* s = actor->CreateShape(shape);
        KitBodyDesc body;
        KitActorDesc ballDesc;
        ballDesc.body = &body;
        ballDesc.globalPose.position = Vector3f(0.25F, 1.0F, 0.25F);
        PhysicsActor* ball = scene.CreateActor(ballDesc);
        KitShapeDesc sphere;
        sphere.type = kKitSphereShape;
        sphere.radius = 0.5F;
        ball->CreateShape(sphere);
        scene.Simulate(0.02F);
        scene.FetchResults();
        KitRaycastHit hit;
        const Vector3f down(0, -1, 0);
        // From a height of 100 a ray of length 1000 reaches down to -900.
        scene.RaycastClosestShape(Vector3f(0.1F, 100, 0.2F), down, 0xffffffffu, 1000.0F, hit);
        scene.RaycastClosestShape(Vector3f(-0.3F, 100, -0.1F), down, 0xffffffffu, 1000.0F, hit);
        if (s)
            s->Raycast(Vector3f(0.2F, 100, 0.1F), down, 1000.0F, hit);
        // Both actors leave the shared scene before the caller releases the mesh that the ground
        // shape points to.
        scene.ReleaseActor(*ball);
        scene.ReleaseActor(*actor);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QuietErrors errors;
    static PhysicsSDK* sdk = CreatePhysicsSDK(kPhysicsKitVersion, &errors);
    static PhysicsScene* scene = sdk->CreateScene();
    for (bool convex : {false, true})
    {
        // A fresh stream for each pass lets both readers start at the first byte.
        MemoryStream stream(data, size);
        PhysicsMesh* mesh = convex ? sdk->CreateConvexMesh(stream) : sdk->CreateTriangleMesh(stream);
        if (mesh == nullptr)
            continue;
        Exercise(*scene, *mesh);
        if (convex)
            sdk->ReleaseConvexMesh(*mesh);
        else
            sdk->ReleaseTriangleMesh(*mesh);
    }
    return 0;
}
