# Writes mainData.json of the tutorial scenes (taps, auto-advance, page C
# twice, one late tap on page A):
#   python3 Support/make_tutorial_level.py
import json
def build(auto, pages=("PageA", "PageB", "PageC"), with_list=True, tap_into_a=-1):
    objs = []
    nid = [1000]
    def new():
        nid[0] += 1
        return nid[0]
    scripts = {}
    R = lambda i: {"ref": i}
    def script(name, asm):
        i = new(); scripts[name] = i
        objs.append({"class": "MonoScript", "id": i, "m_Name": name, "m_ClassName": name, "m_AssemblyName": asm})
    script("TutorialChecks", "Assembly-Scene.dll")
    for n in ["GameScreenManager", "TutorialDriverScreen", "TutorialPassScreenA", "TutorialPageA", "TutorialPageB", "TutorialPageC", "TutorialHint"]:
        script(n, "Assembly-Game.dll")
    for n in ["SpriteText", "TweenEngine", "LevelLoadRunner"]:
        script(n, "Assembly-Plugins.dll")
    def go(name, pos=(0, 0, 0), parent=None, tag=None):
        g = new(); t = new()
        tr = {"class": "Transform", "id": t, "m_GameObject": R(g), "m_LocalPosition": dict(x=pos[0], y=pos[1], z=pos[2])}
        if parent:
            tr["m_Father"] = R(parent)
            [o for o in objs if o["id"] == parent][0].setdefault("m_Children", []).append(R(t))
        gobj = {"class": "GameObject", "id": g, "m_Name": name, "m_IsActive": 1, "m_Component": [{"first": 4, "second": R(t)}]}
        if tag is not None: gobj["m_Tag"] = tag
        objs.append(gobj); objs.append(tr)
        return g, t
    def comp(g, cls, d):
        i = new(); d = dict(d); d.update({"id": i, "m_GameObject": R(g)})
        objs.append(d)
        [o for o in objs if o["id"] == g][0]["m_Component"].append({"first": cls, "second": R(i)})
        return i
    def mb(g, name, **fields):
        return comp(g, 114, dict({"class": "MonoBehaviour", "m_Enabled": True, "m_Script": R(scripts[name])}, **fields))
    objs.insert(0, {"class": "MonoManager", "id": 6, "m_AssemblyNames": ["VexelEngine.dll", "", "Assembly-Plugins.dll", "Assembly-Game.dll", "Assembly-Scene.dll"], "m_Scripts": []})
    cam_g, _ = go("Main Camera", (0, 0, -10), tag=5)
    comp(cam_g, 20, {"class": "Camera", "m_Enabled": True, "m_ClearFlags": 2, "m_BackGroundColor": {"r": 0.2, "g": 0.2, "b": 0.3, "a": 1},
                     "field of view": 60, "near clip plane": 0.3, "far clip plane": 100})
    hint_g, hint_t = go("Hint", (0, 2, 0))
    comp(hint_g, 33, {"class": "MeshFilter"})
    comp(hint_g, 23, {"class": "MeshRenderer", "m_Enabled": True, "m_Materials": [{"file": "sharedassets0.assets", "ref": 3}]})
    text = mb(hint_g, "SpriteText", font={"file": "sharedassets0.assets", "ref": 1}, text="", characterSize=1)
    hint = mb(hint_g, "TutorialHint", text=R(text))
    man_g, man_t = go("GameScreenManager")
    def screen(name, cls, elements=(), **fields):
        g, t = go(name, parent=man_t)
        refs = {}
        for i, e in enumerate(elements):
            eg, et = go(e, (i, 0, 0), parent=t)
            refs[e.lower()] = R(et)
        fields.update(refs)
        return mb(g, cls, screenName=name, **fields)
    pas = screen("Pass", "TutorialPassScreenA")
    drv = screen("TutorialDriver", "TutorialDriverScreen", pages=list(pages), pageIndex=-1)
    pa = screen("PageA", "TutorialPageA", ["E1", "E2", "E3", "E4", "E5"], hint=R(hint))
    pb = screen("PageB", "TutorialPageB", ["F1", "F2", "F3", "F4", "F5"], hint=R(hint))
    pc = screen("PageC", "TutorialPageC", ["G1", "G2", "G3"], hint=R(hint))
    mb(man_g, "GameScreenManager", screens=[R(pas), R(drv), R(pa), R(pb), R(pc)])
    chk_g, _ = go("Check")
    walk = " ".join(["Pass", "TutorialDriver"] + [x for p in pages for x in (p, "TutorialDriver")])
    checks = dict(byTaps=not auto, walk=walk, withList=with_list, pageCount=len(pages))
    if tap_into_a >= 0:
        checks["tapIntoPageA"] = tap_into_a
    mb(chk_g, "TutorialChecks", **checks)
    objs[0]["m_Scripts"] = [R(i) for i in scripts.values()]
    return "[\n" + ",\n".join("  " + json.dumps(o) for o in objs) + "\n]\n"
import os
here = os.path.dirname(os.path.abspath(__file__))
open(os.path.join(here, "..", "GameTutorialTaps", "mainData.json"), "w").write(build(False))
open(os.path.join(here, "..", "GameTutorialAuto", "mainData.json"), "w").write(build(True))
# Page C twice, by its clock, with no level list left by the menu.
open(os.path.join(here, "..", "GameTutorialRepeat", "mainData.json"), "w").write(build(True, ("PageC", "PageC"), False))
# One tap 4.5 s into page A, the rest by the clocks.
open(os.path.join(here, "..", "GameTutorialLateTap", "mainData.json"), "w").write(build(True, tap_into_a=4.5))
