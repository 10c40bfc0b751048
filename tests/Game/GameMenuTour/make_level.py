# Writes mainData.json of the menu tour scene: python3 make_level.py > mainData.json
# The stops, their anchors, the tween paths and where each screen stands are
# read from the game's own menu level (Content/level1.json, written by
# tools/make_levels.py); the screens are stand-ins with one touch box per
# stop they lead to and a back box, so the tour flies the game's own paths.
import json, os, sys
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "../Support"))
from level_kit import *

CONTENT = os.path.join(HERE, "../../../Content")
content_scripts = {o["id"]: o["m_ClassName"] for o in json.load(open(os.path.join(CONTENT, "mainData.json")))
                   if o["class"] == "MonoScript"}
menu_level = json.load(open(os.path.join(CONTENT, "level1.json")))
by_id = {o["id"]: o for o in menu_level}


def behaviours(cls):
    return [o for o in menu_level if o["class"] == "MonoBehaviour" and
            content_scripts.get(o["m_Script"]["ref"]) == cls]


def world_position(transform_id):
    # The menu's stops hang from unturned, unscaled parents.
    x = y = z = 0.0
    while transform_id is not None:
        t = by_id[transform_id]
        assert "m_LocalRotation" not in t and "m_LocalScale" not in t, t
        p = t.get("m_LocalPosition", {"x": 0, "y": 0, "z": 0})
        x, y, z = x + p["x"], y + p["y"], z + p["z"]
        transform_id = t["m_Father"]["ref"] if "m_Father" in t else None
    return (x, y, z)


def screen_position(behaviour):
    g = by_id[behaviour["m_GameObject"]["ref"]]
    return world_position(g["m_Component"][0]["second"]["ref"])


navigator = behaviours("MenuNavigator")[0]
stops = navigator["stops"]
paths = {b["pathLabel"]: b["pathPoints"] for b in behaviours("TweenPath")}

for n in ["TourChecks", "TourScreen", "TourButton", "TourClicks"]:
    script(n, "Assembly-Scene.dll")
script("MenuNavigator", "Assembly-Game.dll")
# The tween path, and what the navigator adds by name: the tween engine and
# the level loader's runner.
for n in ["TweenPath", "TweenEngine", "LevelLoadRunner", "LoadingScreen"]:
    script(n, "Assembly-Plugins.dll")

objs.insert(0, {"class": "MonoManager", "id": 6, "m_AssemblyNames": ["VexelEngine.dll", "", "Assembly-Plugins.dll",
                                                                   "Assembly-Game.dll", "Assembly-Scene.dll"],
                "m_Scripts": []})
# The game's menu camera: orthographic, 4.8 high, at the rig.
rig_g, rig_t = go("Rig")
go("Main Camera", parent=rig_t, tag=5, comps=[{"_id": 20, "class": "Camera", "m_ClearFlags": 2, "orthographic": 1,
                                              "orthographic size": 4.8, "near clip plane": 0.3,
                                              "far clip plane": 50}])
fol_g, _ = go("Follower")
nav_g, nav_t = go("Navigator")
made = []
for stop in stops:
    name = stop["name"]
    anchor = go(name + " anchor", world_position(stop["anchor"]["ref"]), parent=nav_t)[1]
    s_g, s_t = go(name, screen_position(by_id[stop["screen"]["ref"]]), parent=nav_t)
    screen = add_mb(s_g, "TourScreen")
    # A touch box per stop this one leads to, from 2 units above the middle
    # down, and the back box where the game's list screens have theirs.
    targets = [s["name"] for s in stops if s["backName"] == name]
    for i, target in enumerate(targets):
        b_g, _ = go("To " + target, (0, 2 - i, 0), parent=s_t, comps=[box((2, 0.6, 0.2))])
        add_mb(b_g, "TourButton", screen=R(screen), target=target)
    if stop["backName"]:
        b_g, _ = go("Back", (0, -4.1, 0), parent=s_t, comps=[box((2, 0.6, 0.2))])
        add_mb(b_g, "TourButton", screen=R(screen), target="", back=True)
    made.append({"name": name, "screen": R(screen), "anchor": R(anchor), "pathName": stop["pathName"],
                 "backName": stop["backName"]})
    if stop["pathName"]:
        p_g, _ = go(name + " path", parent=nav_t)
        add_mb(p_g, "TweenPath", pathLabel=stop["pathName"], pathPoints=paths[stop["pathName"]],
               gizmoTint={"r": 0, "g": 1, "b": 1, "a": 1}, showInGizmos=True)
add_mb(nav_g, "MenuNavigator", rig=R(rig_g), follower=R(fol_g), speed=navigator["speed"], stops=made,
       ambientColor=navigator["ambientColor"], fogColor=navigator["fogColor"])
chk_g, _ = go("Check")
add_mb(chk_g, "TourClicks")
add_mb(chk_g, "TourChecks")
objs[0]["m_Scripts"] = [R(i) for i in scripts.values()]
print(json.dumps(objs, indent=1))
