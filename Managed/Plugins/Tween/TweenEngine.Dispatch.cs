using System.Collections.Generic;

// The kind dispatch: a tween's kind and method name choose, once when it
// first begins, the preparation that computes its values and the apply step
// it then runs every frame. Names match exactly, letter case included.
public partial class TweenEngine
{
    static Dictionary<string, int> s_KindCases;
    static Dictionary<string, int>[] s_MethodCases;

    static Dictionary<string, int> MakeCases(params string[] names)
    {
        Dictionary<string, int> cases = new Dictionary<string, int>();
        for (int i = 0; i < names.Length; i += 2)
            cases.Add(names[i], int.Parse(names[i + 1]));
        return cases;
    }

    static Dictionary<string, int> MethodCasesOf(int kindCase)
    {
        if (s_MethodCases == null)
            s_MethodCases = new Dictionary<string, int>[10];
        Dictionary<string, int> cases = s_MethodCases[kindCase];
        if (cases != null)
            return cases;
        switch (kindCase)
        {
            case 0:
                cases = MakeCases("float", "0", "vector2", "1", "vector3", "2", "color", "3", "rect", "4");
                break;
            case 1:
            case 2:
            case 8:
                cases = MakeCases("to", "0");
                break;
            case 3:
                cases = MakeCases("to", "0", "by", "1", "add", "1");
                break;
            case 4:
                cases = MakeCases("to", "0", "by", "1", "add", "2");
                break;
            case 5:
                cases = MakeCases("to", "0", "add", "1", "by", "2");
                break;
            case 6:
                cases = MakeCases("position", "0", "scale", "1", "rotation", "2");
                break;
            case 7:
                cases = MakeCases("position", "0", "rotation", "1", "scale", "2");
                break;
            default:
                cases = new Dictionary<string, int>();
                break;
        }
        s_MethodCases[kindCase] = cases;
        return cases;
    }

    public void PrepareTargets()
    {
        if (kind == null)
            return;
        if (s_KindCases == null)
        {
            s_KindCases = MakeCases("value", "0", "color", "1", "audio", "2", "move", "3", "scale", "4", "rotate", "5",
                                    "shake", "6", "punch", "7", "look", "8", "clipShot", "9");
        }
        int kindCase;
        if (!s_KindCases.TryGetValue(kind, out kindCase))
            return;
        int methodCase = 0;
        if (kindCase != 9 && (methodName == null || !MethodCasesOf(kindCase).TryGetValue(methodName, out methodCase)))
            return;
        switch (kindCase)
        {
            case 0:
                PrepareValue(methodCase);
                break;
            default:
                PrepareKind(kindCase, methodCase);
                break;
        }
    }

    void PrepareValue(int methodCase)
    {
        switch (methodCase)
        {
            case 0:
                PrepareValueFloat();
                applyStep = ApplyValueFloat;
                break;
            case 1:
                PrepareValueVector2();
                applyStep = ApplyValueVector2;
                break;
            case 2:
                PrepareValueVector3();
                applyStep = ApplyValueVector3;
                break;
            case 3:
                PrepareValueColor();
                applyStep = ApplyValueColor;
                break;
            case 4:
                PrepareValueRect();
                applyStep = ApplyValueRect;
                break;
        }
    }
}
