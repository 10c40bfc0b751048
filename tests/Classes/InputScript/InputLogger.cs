using System;
using System.IO;
using VexelEngine;

// Writes what input the scripts see, one line per change, to the file named
// by VEXEL_INPUT_LOG: touches (phase, position, delta), the keyboard's text
// and done, the acceleration, the direction of the horizontal and vertical
// input axes (the arrow keys), the pauses (the window's focus), and the
// clocks every thirtieth frame; frames count from its first Update.
public class InputLogger : MonoBehaviour
{
    private DeviceKeyboard m_Keyboard;
    private string m_Text = "";
    private bool m_Done;
    private Vector3 m_Acceleration;
    private string m_Axes = "0,0";
    private string m_Path;
    private int m_Frame;

    private void Write(string line)
    {
        if (m_Path == null)
            m_Path = Environment.GetEnvironmentVariable("VEXEL_INPUT_LOG");
        if (m_Path != null)
            File.AppendAllText(m_Path, m_Frame + " " + line + "\n");
    }

    private static string F(float v)
    {
        return v.ToString("0.###", System.Globalization.CultureInfo.InvariantCulture);
    }

    void OnApplicationPause(bool paused)
    {
        Write("pause " + paused);
    }

    void Update()
    {
        m_Frame++;
        if (m_Keyboard == null)
        {
            m_Keyboard = DeviceKeyboard.Open("", DeviceKeyboardType.Default, false, false, false, false, "name");
            Write("keyboard open");
        }
        for (int i = 0; i < Input.touchCount; i++)
        {
            Touch t = Input.GetTouch(i);
            Write("touch " + t.fingerId + " " + t.phase + " at " + F(t.position.x) + "," + F(t.position.y) +
                  " moved " + F(t.deltaPosition.x) + "," + F(t.deltaPosition.y));
        }
        string text = m_Keyboard.text;
        if (text != m_Text)
        {
            m_Text = text;
            Write("text \"" + text + "\"");
        }
        if (m_Keyboard.done != m_Done)
        {
            m_Done = m_Keyboard.done;
            Write("keyboard done " + m_Done);
        }
        Vector3 a = Input.acceleration;
        if (a.x != m_Acceleration.x || a.y != m_Acceleration.y || a.z != m_Acceleration.z)
        {
            m_Acceleration = a;
            Write("acceleration " + F(a.x) + "," + F(a.y) + "," + F(a.z));
        }
        string axes = Math.Sign(Input.GetAxis("Horizontal")) + "," + Math.Sign(Input.GetAxis("Vertical"));
        if (axes != m_Axes)
        {
            m_Axes = axes;
            Write("axes " + axes);
        }
        if (m_Frame % 30 == 0)
            Write("clock realtime " + F(Time.realtimeSinceStartup) + " time " + F(Time.time));
    }
}
