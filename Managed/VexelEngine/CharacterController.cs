using System.Runtime.CompilerServices;

namespace VexelEngine
{
    // A capsule that moves with collision response rather than by forces.
    public class CharacterController : Collider
    {
        public CollisionFlags Move(Vector3 motion)
        {
            return (CollisionFlags)INTERNAL_CALL_Move(this, ref motion);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern int INTERNAL_CALL_Move(CharacterController self, ref Vector3 motion);

        public Vector3 velocity
        {
            get { Vector3 value; INTERNAL_get_velocity(out value); return value; }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_velocity(out Vector3 value);

        public Vector3 center
        {
            get { Vector3 value; INTERNAL_get_center(out value); return value; }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_center(out Vector3 value);

        public extern float radius { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }
}
