using System;
using System.Collections;
using System.Runtime.CompilerServices;

namespace VexelEngine
{
    public enum PrimitiveType
    {
        Sphere = 0,
        Capsule = 1,
        Cylinder = 2,
        Cube = 3,
        Plane = 4
    }

    // A node of the scene: a name, a tag, a layer, an active flag and its
    // components.
    public sealed class GameObject : Object
    {
        public GameObject(string name)
        {
            Internal_CreateGameObject(this, name);
        }

        public GameObject()
        {
            Internal_CreateGameObject(this, null);
        }

        public GameObject(string name, params Type[] components)
        {
            Internal_CreateGameObject(this, name);
            foreach (Type component in components)
                AddComponent(component);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_CreateGameObject(GameObject mono, string name);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern GameObject CreatePrimitive(PrimitiveType type);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern GameObject Find(string name);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern GameObject FindGameObjectWithTag(string tag);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern GameObject[] FindGameObjectsWithTag(string tag);

        // Writes the clip's values at the time into this object's hierarchy.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SampleAnimation(AnimationClip animation, float time);

        public static GameObject FindWithTag(string tag)
        {
            return FindGameObjectWithTag(tag);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Component GetComponent(Type type);

        public Component GetComponent(string type)
        {
            return GetComponentByName(type);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern Component GetComponentByName(string type);

        public T GetComponent<T>() where T : Component
        {
            return GetComponent(typeof(T)) as T;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Component[] GetComponents(Type type);

        public T[] GetComponents<T>() where T : Component
        {
            return (T[])GetComponentsWithCorrectReturnType(typeof(T));
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern Component[] GetComponentsWithCorrectReturnType(Type type);

        // Depth first, this object before its children; an inactive object
        // offers none of its own components but its children are searched.
        public Component GetComponentInChildren(Type type)
        {
            if (active)
            {
                Component own = GetComponent(type);
                if (own != null)
                    return own;
            }
            Transform t = transform;
            if (t != null)
            {
                foreach (Transform child in t)
                {
                    Component found = child.gameObject.GetComponentInChildren(type);
                    if (found != null)
                        return found;
                }
            }
            return null;
        }

        public T GetComponentInChildren<T>() where T : Component
        {
            return GetComponentInChildren(typeof(T)) as T;
        }

        public Component[] GetComponentsInChildren(Type type)
        {
            return GetComponentsInChildren(type, false);
        }

        public Component[] GetComponentsInChildren(Type type, bool includeInactive)
        {
            ArrayList found = new ArrayList();
            GetComponentsInChildrenRecursive(type, found, includeInactive);
            return (Component[])found.ToArray(typeof(Component));
        }

        public T[] GetComponentsInChildren<T>(bool includeInactive) where T : Component
        {
            ArrayList found = new ArrayList();
            GetComponentsInChildrenRecursive(typeof(T), found, includeInactive);
            return (T[])found.ToArray(typeof(T));
        }

        public T[] GetComponentsInChildren<T>() where T : Component
        {
            return GetComponentsInChildren<T>(false);
        }

        private void GetComponentsInChildrenRecursive(Type type, ArrayList found, bool includeInactive)
        {
            if (includeInactive || active)
                found.AddRange(GetComponents(type));
            Transform t = transform;
            if (t != null)
            {
                foreach (Transform child in t)
                    child.gameObject.GetComponentsInChildrenRecursive(type, found, includeInactive);
            }
        }

        public extern Transform transform { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Rigidbody rigidbody { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Camera camera { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Light light { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Animation animation { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern ConstantForce constantForce { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Renderer renderer { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern AudioSource audio { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern GUIText guiText { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern NetworkView networkView { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern GUIElement guiElement { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern GUITexture guiTexture { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Collider collider { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern HingeJoint hingeJoint { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern ParticleEmitter particleEmitter { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        public GameObject gameObject { get { return this; } }

        public extern bool isStatic
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public extern int layer
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public extern bool active
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public extern string tag
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool CompareTag(string tag);

        // Descendants change before their ancestors. Indexed, not enumerated:
        // lists show and hide items this way on every scroll step, and an
        // enumerator would allocate at each level.
        public void SetActiveRecursively(bool state)
        {
            // The children as they are now: a child's OnDisable or OnEnable
            // may destroy or move its siblings, this object or its parent.
            // One destroyed or taken away meanwhile is no longer a
            // descendant, and once this object is gone there is nothing left
            // to set.
            Transform t = transform;
            Transform[] children = new Transform[t.childCount];
            for (int i = 0; i < children.Length; ++i)
                children[i] = t.GetChild(i);
            foreach (Transform child in children)
            {
                if (this == null)
                    return;
                if (child != null && child.parent == t)
                    child.gameObject.SetActiveRecursively(state);
            }
            if (this != null)
                active = state;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SendMessageUpwards(string methodName, object value, SendMessageOptions options);

        public void SendMessageUpwards(string methodName, object value)
        {
            SendMessageUpwards(methodName, value, (SendMessageOptions)0);
        }

        public void SendMessageUpwards(string methodName)
        {
            SendMessageUpwards(methodName, null, (SendMessageOptions)0);
        }

        public void SendMessageUpwards(string methodName, SendMessageOptions options)
        {
            SendMessageUpwards(methodName, null, options);
        }

        // The receivers of the message this object was last sent (see
        // ScriptMessageDelivery).
        private ScriptMessageDelivery.Receivers m_MessageReceivers;

        public void SendMessage(string methodName, object value, SendMessageOptions options)
        {
            if (!ScriptMessageDelivery.Send(this, ref m_MessageReceivers, methodName, value))
                INTERNAL_SendMessage(methodName, value, options);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_SendMessage(string methodName, object value, SendMessageOptions options);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern IntPtr INTERNAL_ScriptReceiverChanges();

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern object[] INTERNAL_DirectMessageReceivers(string methodName);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void INTERNAL_SendMessageToComponent(int instanceID, string methodName, object value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void INTERNAL_LogMessageException(Exception exception, int instanceID);

        public void SendMessage(string methodName, object value)
        {
            SendMessage(methodName, value, (SendMessageOptions)0);
        }

        public void SendMessage(string methodName)
        {
            SendMessage(methodName, null, (SendMessageOptions)0);
        }

        public void SendMessage(string methodName, SendMessageOptions options)
        {
            SendMessage(methodName, null, options);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void BroadcastMessage(string methodName, object parameter, SendMessageOptions options);

        public void BroadcastMessage(string methodName, object parameter)
        {
            BroadcastMessage(methodName, parameter, (SendMessageOptions)0);
        }

        public void BroadcastMessage(string methodName)
        {
            BroadcastMessage(methodName, null, (SendMessageOptions)0);
        }

        public void BroadcastMessage(string methodName, SendMessageOptions options)
        {
            BroadcastMessage(methodName, null, options);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Component AddComponent(string className);

        public Component AddComponent(Type componentType)
        {
            return Internal_AddComponentWithType(componentType);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern Component Internal_AddComponentWithType(Type componentType);

        public T AddComponent<T>() where T : Component
        {
            return AddComponent(typeof(T)) as T;
        }

        // Left for old scripts: they only log that they are not supported.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void PlayAnimation(Object animation);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void StopAnimation();
    }
}
