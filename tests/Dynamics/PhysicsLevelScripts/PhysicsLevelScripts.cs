using VexelEngine;

namespace PhysicsLevelTests
{
    // Logs the physics messages its game object receives, one line each.
    public class PhysicsLog : MonoBehaviour
    {
        int stays;

        void OnCollisionEnter(Collision collision) { Debug.Log(name + ": OnCollisionEnter"); }
        void OnCollisionExit(Collision collision) { Debug.Log(name + ": OnCollisionExit"); }

        void OnCollisionStay(Collision collision)
        {
            Debug.Log(name + ": OnCollisionStay");
            // A body that has rested a while jumps, so the contact ends.
            if (++stays == 3 && rigidbody != null)
                rigidbody.AddForce(new Vector3(0, 250, 0)); // one fixed step of it: about 4 m/s up
        }

        void OnTriggerEnter(Collider other) { Debug.Log(name + ": OnTriggerEnter " + other.gameObject.name); }
        void OnTriggerStay(Collider other) { Debug.Log(name + ": OnTriggerStay " + other.gameObject.name); }
        void OnTriggerExit(Collider other) { Debug.Log(name + ": OnTriggerExit " + other.gameObject.name); }

        void OnJointBreak(float impulse) { Debug.Log(name + ": OnJointBreak " + (impulse > 0)); }
    }

    // Walks the character controller forwards, falling as it goes, and logs
    // the first hit on each thing it runs into.
    public class Walker : MonoBehaviour
    {
        System.Collections.Generic.List<string> met = new System.Collections.Generic.List<string>();

        void Update()
        {
            CharacterController controller = (CharacterController)collider;
            controller.Move(new Vector3(0, -2, 2) * Time.deltaTime);
        }

        void OnControllerColliderHit(ControllerColliderHit hit)
        {
            string hitName = hit.gameObject.name;
            if (met.Contains(hitName))
                return;
            met.Add(hitName);
            Debug.Log(name + ": OnControllerColliderHit " + hitName + " up " + (hit.normal.y > 0.99f));
        }
    }
}
