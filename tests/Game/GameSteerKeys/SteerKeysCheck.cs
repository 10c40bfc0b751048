using System.Collections;
using System.Collections.Generic;
using VexelEngine;

// The vehicle's steering from the keyboard: A, the left arrow, D and the
// right arrow, held one after the other with pauses between, each steer
// fully to their side, the same for both pairs. Headless the keys come from
// the input script; in a window (tests/Game/steer_keys_window_test.sh) from
// the X server, where the window's tilt source delivers its samples. The
// check sees the four keys as four stretches of steering.
public class SteerKeysCheck : SceneCheck
{
    protected override IEnumerator Run()
    {
        // Inactive: the vehicle's own start-up needs a whole vehicle; its
        // steering reads only the input.
        GameObject holder = new GameObject("Vehicle");
        holder.active = false;
        VehicleEntity vehicle = (VehicleEntity)holder.AddComponent(typeof(VehicleEntity));
        vehicle.inputEnabled = true;

        List<float> stretches = new List<float>();
        float extreme = 0;
        int still = 0;
        // Until four stretches ended: the window's keys come in real time,
        // so the wait is in real time too (the window's run has no fixed
        // step; headless the script ends sooner).
        float giveUp = Time.realtimeSinceStartup + 120;
        while (stretches.Count < 4 && Time.realtimeSinceStartup < giveUp)
        {
            float steering = vehicle.ReadSteering();
            if (steering != 0)
            {
                // The window's test holds each key until the game has seen
                // it, then until it steered fully, and lets go of it only
                // then: a held key is seen only by the frames drawn while
                // it is held, and a loaded machine may draw one in seconds.
                if (extreme == 0)
                    Debug.Log("steering stretch " + (stretches.Count + 1) + " began");
                still = 0;
                if (Mathf.Abs(steering) >= 1 && Mathf.Abs(extreme) < 1)
                    Debug.Log("steering stretch " + (stretches.Count + 1) + " at its side");
                if (Mathf.Abs(steering) > Mathf.Abs(extreme))
                    extreme = steering;
            }
            else if (extreme != 0 && ++still >= 2)
            {
                stretches.Add(extreme);
                Debug.Log("steering stretch " + stretches.Count + " ended");
                extreme = 0;
            }
            yield return null;
        }
        string seen = "";
        foreach (float s in stretches)
            seen += " " + s;
        CheckEqual(4, stretches.Count, "four keys steered:" + seen);
        string[] keys = { "A", "the left arrow", "D", "the right arrow" };
        float[] expected = { -1, -1, 1, 1 };
        for (int i = 0; i < 4 && i < stretches.Count; i++)
            CheckEqual(expected[i], stretches[i], keys[i] + " steers fully to its side");
        CheckEqual(0f, Input.acceleration.magnitude, "without a device the tilt stays zero");
        // The window's run would otherwise wait out its frames.
        Application.Quit();
    }
}
