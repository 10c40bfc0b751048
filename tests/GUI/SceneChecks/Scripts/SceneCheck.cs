using System;
using VexelEngine;

namespace GUIChecks
{
    // The base of a check component: counts what held and what did not,
    // names every failure, and logs one summary line when the checks are over.
    public abstract class SceneCheck : MonoBehaviour
    {
        protected int passed;
        protected int failed;
        protected int frame;

        protected void Expect(bool ok, string what)
        {
            if (ok)
            {
                ++passed;
                return;
            }
            ++failed;
            Debug.Log("CHECK FAILED: " + what);
        }

        protected void Same(object actual, object expected, string what)
        {
            Expect(Equals(actual, expected), what + ": " + actual + ", expected " + expected);
        }

        protected void Same(Rect actual, Rect expected, string what)
        {
            Expect(actual.x == expected.x && actual.y == expected.y && actual.width == expected.width && actual.height == expected.height,
                   what + ": " + actual + ", expected " + expected);
        }

        protected void Report()
        {
            Debug.Log(GetType().Name + ": " + passed + " passed, " + failed + " failed");
        }
    }
}
