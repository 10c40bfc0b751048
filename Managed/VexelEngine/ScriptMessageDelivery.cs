using System;
using System.Reflection;

namespace VexelEngine
{
    // SendMessage delivered by script code itself, for a game object that is
    // sent one message name again and again (a tween's update callback):
    // no call into the engine, no name lookup, no walk over the components.
    //
    // The engine counts every change that can change a message's receivers
    // (objects made or destroyed, components added or removed, activity,
    // wrappers); the receivers found are used while the count stands still.
    // They are looked up only after a game object was sent the same name a
    // number of times with nothing changed, so objects in a changing scene
    // keep the engine's delivery and pay nothing for the lookup. Receivers
    // are called in component order with the argument as it stands; any
    // receiver whose method would need a conversion, an error or a coroutine
    // leaves the whole message to the engine. A receiver that changes the
    // scene hands the rest of the message to the engine, which looks each
    // receiver up again as its own delivery does; what a receiver throws is
    // logged by the engine as from its own delivery.
    internal static class ScriptMessageDelivery
    {
        const int kSendsBeforeLookUp = 16;

        static unsafe ulong* s_Changes;

        internal sealed class Receivers
        {
            internal string methodName;
            internal ulong changes;
            internal int sends;
            // Null until looked up, and when the engine delivers.
            internal Receiver[] list;
        }

        internal abstract class Receiver
        {
            internal int instanceID;

            internal abstract bool Accepts(object value);
            internal abstract void Call(object value);
            internal abstract bool Bind(object instance, MethodInfo method);
        }

        sealed class NoArgument : Receiver
        {
            Action m_Method;

            internal override bool Accepts(object value)
            {
                return true;
            }

            internal override void Call(object value)
            {
                m_Method();
            }

            internal override bool Bind(object instance, MethodInfo method)
            {
                m_Method = (Action)Delegate.CreateDelegate(typeof(Action), instance, method, false);
                return m_Method != null;
            }
        }

        // An object parameter, the common case, without the shared generic
        // code's type checks.
        sealed class ObjectArgument : Receiver
        {
            Action<object> m_Method;

            internal override bool Accepts(object value)
            {
                return value != null;
            }

            internal override void Call(object value)
            {
                m_Method(value);
            }

            internal override bool Bind(object instance, MethodInfo method)
            {
                m_Method = (Action<object>)Delegate.CreateDelegate(typeof(Action<object>), instance, method, false);
                return m_Method != null;
            }
        }

        // The engine calls such a method directly only with an argument of
        // its parameter's class (never null).
        sealed class OneArgument<T> : Receiver where T : class
        {
            Action<T> m_Method;

            internal override bool Accepts(object value)
            {
                return value is T;
            }

            internal override void Call(object value)
            {
                m_Method((T)value);
            }

            internal override bool Bind(object instance, MethodInfo method)
            {
                m_Method = (Action<T>)Delegate.CreateDelegate(typeof(Action<T>), instance, method, false);
                return m_Method != null;
            }
        }

        // True when the message was delivered here; false leaves it to the
        // engine.
        internal static unsafe bool Send(GameObject target, ref Receivers cache, string methodName, object value)
        {
            ulong* changes = s_Changes;
            if (changes == null)
                s_Changes = changes = (ulong*)GameObject.INTERNAL_ScriptReceiverChanges();
            ulong now = *changes;
            Receivers receivers = cache;
            if (receivers == null || (object)receivers.methodName != (object)methodName || receivers.changes != now)
            {
                if (methodName == null)
                    return false;
                if (receivers == null)
                    cache = receivers = new Receivers();
                receivers.methodName = methodName;
                receivers.changes = now;
                receivers.sends = 1;
                receivers.list = null;
                return false;
            }
            Receiver[] list = receivers.list;
            if (list == null)
            {
                // Looked up once, at the count; after that, with no list,
                // the engine delivers.
                if (++receivers.sends != kSendsBeforeLookUp)
                    return false;
                list = LookUp(target, methodName);
                if (list == null || *changes != now)
                    return false;
                receivers.list = list;
            }
            for (int i = 0; i < list.Length; i++)
            {
                if (!list[i].Accepts(value))
                    return false;
            }
            for (int i = 0; i < list.Length; i++)
            {
                Receiver receiver = list[i];
                if (*changes != now)
                {
                    GameObject.INTERNAL_SendMessageToComponent(receiver.instanceID, methodName, value);
                    continue;
                }
                try
                {
                    receiver.Call(value);
                }
                catch (Exception e)
                {
                    GameObject.INTERNAL_LogMessageException(e, receiver.instanceID);
                }
            }
            return true;
        }

        static Receiver[] LookUp(GameObject target, string methodName)
        {
            object[] pairs = target.INTERNAL_DirectMessageReceivers(methodName);
            if (pairs == null)
                return null;
            Receiver[] list = new Receiver[pairs.Length / 2];
            for (int i = 0; i < list.Length; i++)
            {
                Object instance = pairs[i * 2] as Object;
                MethodInfo method = pairs[i * 2 + 1] as MethodInfo;
                if ((object)instance == null || method == null)
                    return null;
                ParameterInfo[] parameters = method.GetParameters();
                Receiver receiver;
                if (parameters.Length == 0)
                    receiver = new NoArgument();
                else
                {
                    Type type = parameters[0].ParameterType;
                    if (type.IsValueType || type.IsInterface)
                        return null;
                    if (type == typeof(object))
                        receiver = new ObjectArgument();
                    else
                        receiver = (Receiver)Activator.CreateInstance(typeof(OneArgument<>).MakeGenericType(type), true);
                }
                if (!receiver.Bind(instance, method))
                    return null;
                receiver.instanceID = instance.GetInstanceID();
                list[i] = receiver;
            }
            return list;
        }
    }
}
