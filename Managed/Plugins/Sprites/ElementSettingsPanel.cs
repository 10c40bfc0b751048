using System;
using VexelEngine;

// The labelled fields of the element panel; a hosting editor tool draws
// them. Each returns the value, edited or not.
public interface IGUIHelper
{
    Enum EnumField(string label, Enum value);
    Color ColorField(string label, Color value);
    Vector3 Vector3Field(string label, Vector3 value);
    float FloatField(string label, float value);
    string TextField(string label, string value);
}

// The editing panel of one element: only the fields its kind reads, and
// buttons that take a transform value from the edited object or preview the
// settings' value on it. An edit marks the owning transition dirty, which
// transition lists respect when they copy.
public partial class TransitionElementSettings
{
    static readonly GUIContent s_RepeatDelay = new GUIContent("Repeat delay", "Wait the delay again before each repeat");
    static readonly GUIContent s_PingPong = new GUIContent("Ping-pong", "Run back and forth instead of wrapping");
    static readonly GUIContent s_Restart = new GUIContent("Restart on repeat", "Replay the same segment at each repeat");
    static readonly GUIContent s_Take = new GUIContent("Take", "Read the object's current value into this field");
    static readonly GUIContent s_Apply = new GUIContent("Apply", "Write this value to the object (a preview)");

    static bool IsInterpolating(ANIM_TYPE kind)
    {
        switch (kind)
        {
            case ANIM_TYPE.SpriteColor:
            case ANIM_TYPE.MaterialColor:
            case ANIM_TYPE.TextColor:
            case ANIM_TYPE.Position:
            case ANIM_TYPE.Scale:
            case ANIM_TYPE.Rotation:
            case ANIM_TYPE.Volume:
            case ANIM_TYPE.Pitch:
                return true;
            default:
                return false;
        }
    }

    static bool HasPingPong(ANIM_TYPE kind)
    {
        return IsInterpolating(kind);
    }

    public virtual void DrawGUI(ANIM_TYPE kind, GameObject go, IGUIHelper gui, bool compact)
    {
        if (KitValues.Missing(gui, "Transition element", clipName ?? "", "editor helper to draw with"))
            return;
        bool wasChanged = GUI.changed;
        GUI.changed = false;

        delay = gui.FloatField("Delay", delay);
        duration = gui.FloatField("Duration", duration);
        if (!compact)
            RowBreak();
        if (duration < 0f)
        {
            repeatDelay = GUILayout.Toggle(repeatDelay, s_RepeatDelay);
            if (HasPingPong(kind))
                pingPong = GUILayout.Toggle(pingPong, s_PingPong);
        }
        if (IsInterpolating(kind))
        {
            curve = (EASE_CURVE)gui.EnumField("Curve", curve);
            mode = (VALUE_MODE)gui.EnumField("Mode", mode);
            if (duration < 0f)
                restartOnRepeat = GUILayout.Toggle(restartOnRepeat, s_Restart);
        }
        if (!compact)
            RowBreak();

        switch (kind)
        {
            case ANIM_TYPE.SpriteColor:
            case ANIM_TYPE.MaterialColor:
            case ANIM_TYPE.TextColor:
                if (mode == VALUE_MODE.FromTo)
                {
                    color1 = gui.ColorField("From", color1);
                    color2 = gui.ColorField("To", color2);
                }
                else
                {
                    color1 = gui.ColorField(mode == VALUE_MODE.By ? "By" : "To", color1);
                }
                break;
            case ANIM_TYPE.Position:
            case ANIM_TYPE.Scale:
            case ANIM_TYPE.Rotation:
                if (mode == VALUE_MODE.FromTo)
                {
                    vector1 = gui.Vector3Field("From", vector1);
                    vector1 = TransformButtons(kind, go, vector1);
                    vector2 = gui.Vector3Field("To", vector2);
                    vector2 = TransformButtons(kind, go, vector2);
                }
                else
                {
                    string label = mode == VALUE_MODE.By ? "By" : "To";
                    if (kind == ANIM_TYPE.Position)
                        label = mode == VALUE_MODE.By ? "Move by" : "Move to";
                    vector1 = gui.Vector3Field(label, vector1);
                    if (mode == VALUE_MODE.To)
                        vector1 = TransformButtons(kind, go, vector1);
                }
                break;
            case ANIM_TYPE.PositionPunch:
            case ANIM_TYPE.PositionShake:
            case ANIM_TYPE.ScalePunch:
            case ANIM_TYPE.RotationPunch:
                vector1 = gui.Vector3Field("Magnitude", vector1);
                break;
            case ANIM_TYPE.PositionSway:
            case ANIM_TYPE.RotationSway:
                vector1 = gui.Vector3Field("Magnitude", vector1);
                value1 = gui.FloatField("Oscillations", value1);
                break;
            case ANIM_TYPE.PositionWobble:
            case ANIM_TYPE.RotationWobble:
                vector1 = gui.Vector3Field("Magnitude", vector1);
                vector2 = gui.Vector3Field("Oscillations", vector2);
                break;
            case ANIM_TYPE.PlayClip:
                clipName = gui.TextField("Clip", clipName);
                if (compact)
                {
                    value1 = Clamp01(gui.FloatField("Weight", value1));
                }
                else
                {
                    GUILayout.BeginHorizontal();
                    value1 = Clamp01(gui.FloatField("Weight", value1));
                    GUILayout.Space(15f);
                    value1 = GUILayout.HorizontalSlider(value1, 0f, 1f, GUILayout.Width(200f));
                    GUILayout.EndHorizontal();
                }
                break;
            case ANIM_TYPE.Volume:
            case ANIM_TYPE.Pitch:
                if (mode == VALUE_MODE.FromTo)
                {
                    value1 = gui.FloatField("From", value1);
                    value2 = gui.FloatField("To", value2);
                }
                else
                {
                    value1 = gui.FloatField(mode == VALUE_MODE.By ? "By" : "To", value1);
                }
                break;
        }

        if (GUI.changed && owner != null)
            owner.dirty = true;
        GUI.changed = wasChanged || GUI.changed;
    }

    static float Clamp01(float v)
    {
        return v < 0f ? 0f : (v > 1f ? 1f : v);
    }

    static void RowBreak()
    {
        GUILayout.Space(0f);
        GUILayout.EndHorizontal();
        GUILayout.BeginHorizontal();
        GUILayout.Space(0f);
    }

    // Take reads the object's property into the vector; Apply previews it.
    static Vector3 TransformButtons(ANIM_TYPE kind, GameObject go, Vector3 value)
    {
        GUILayout.BeginHorizontal();
        bool take = GUILayout.Button(s_Take);
        bool apply = GUILayout.Button(s_Apply);
        GUILayout.EndHorizontal();
        if (go == null)
            return value;
        Transform t = go.transform;
        if (take)
        {
            value = kind == ANIM_TYPE.Position ? t.localPosition : (kind == ANIM_TYPE.Scale ? t.localScale : t.localEulerAngles);
            GUI.changed = true;
        }
        if (apply)
        {
            if (kind == ANIM_TYPE.Position)
                t.localPosition = value;
            else if (kind == ANIM_TYPE.Scale)
                t.localScale = value;
            else
                t.localEulerAngles = value;
        }
        return value;
    }
}
