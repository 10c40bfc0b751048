using System;
using VexelEngine;

namespace SpriteChecks
{
    // The base of a check component: counts what held and what did not,
    // names every failure, and logs one summary line when the checks are over.
    public abstract class SceneCheck : MonoBehaviour
    {
        protected int passed;
        protected int failed;
        protected int frame;
        protected int errorsLogged;
        protected int warningsLogged;
        protected string lastError = "";
        // The errors this component provokes on purpose: the runner compares
        // their sum with the player's own count of the errors logged.
        protected int expectedErrors;

        protected void ExpectErrors(int count)
        {
            expectedErrors += count;
        }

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

        protected void Near(float actual, float expected, string what)
        {
            Expect(Math.Abs(actual - expected) <= 1e-4f, what + ": " + actual.ToString("R") + ", expected " + expected.ToString("R"));
        }

        protected void Near(Vector3 actual, Vector3 expected, string what)
        {
            Near(actual, expected, 1e-4f, what);
        }

        protected void Near(Vector3 actual, Vector3 expected, float tolerance, string what)
        {
            bool ok = Math.Abs(actual.x - expected.x) <= tolerance && Math.Abs(actual.y - expected.y) <= tolerance && Math.Abs(actual.z - expected.z) <= tolerance;
            Expect(ok, what + ": " + Show(actual) + ", expected " + Show(expected));
        }

        protected void Near(Vector2 actual, Vector2 expected, string what)
        {
            Near(new Vector3(actual.x, actual.y, 0f), new Vector3(expected.x, expected.y, 0f), what);
        }

        protected void Near(Rect actual, Rect expected, string what)
        {
            bool ok = Math.Abs(actual.x - expected.x) <= 1e-4f && Math.Abs(actual.y - expected.y) <= 1e-4f
                && Math.Abs(actual.width - expected.width) <= 1e-4f && Math.Abs(actual.height - expected.height) <= 1e-4f;
            Expect(ok, what + ": (" + actual.x + ", " + actual.y + ", " + actual.width + ", " + actual.height + "), expected ("
                + expected.x + ", " + expected.y + ", " + expected.width + ", " + expected.height + ")");
        }

        protected static string Show(Vector3 v)
        {
            return "(" + v.x.ToString("R") + ", " + v.y.ToString("R") + ", " + v.z.ToString("R") + ")";
        }

        // Errors the kit logs are counted (the check's own lines are plain logs).
        // The engine keeps one log callback: every counting check hears it.
        private static event Application.LogCallback logListeners;

        private static void DispatchLog(string condition, string stackTrace, LogType type)
        {
            if (logListeners != null)
                logListeners(condition, stackTrace, type);
        }

        protected void CountErrors()
        {
            logListeners += OnLog;
            Application.RegisterLogCallback(DispatchLog);
        }

        private void OnLog(string condition, string stackTrace, LogType type)
        {
            if (type == LogType.Error)
            {
                ++errorsLogged;
                lastError = condition;
            }
            else if (type == LogType.Warning)
            {
                ++warningsLogged;
            }
        }

        protected void Report()
        {
            logListeners -= OnLog;
            Debug.Log(GetType().Name + ": " + passed + " passed, " + failed + " failed, " + expectedErrors + " expected errors");
        }

        // Runs a step; an exception fails it by name instead of ending the checks.
        protected void Step(string what, Action step)
        {
            try
            {
                step();
            }
            catch (Exception e)
            {
                Expect(false, what + " threw " + e);
            }
        }
    }
}
