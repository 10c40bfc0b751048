# Writes mainData.json of the start-area scene: python3 make_level.py > mainData.json
# The first track's chunk grid builder as the game's content has it (the
# pattern set, window, lanes and cell size from Content/level4.json, written
# by tools/make_levels.py) with the game's start props, copied from
# Content/sharedassets1.assets.json with their transforms (their meshes
# become the scene's unit cube, their materials a plain one), so the check
# sees where the game puts them. The two ground materials take the shaders
# the game's materials use (Content/sharedassets0.assets.json): the pooled
# chunks' ground is red, the start chunk's green, so any pooled ground that
# shows through the start area shows as red. The vehicle is a bare transform
# that stays where the builder puts it; the race screen and the rig are
# stand-ins that take the builder's messages. After the content changes, run
# it again (game_start_area_level_current compares).
import json, os, sys
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "../Support"))
from level_kit import *

CONTENT = os.path.join(HERE, "../../../Content")
load = lambda name: json.load(open(os.path.join(CONTENT, name), encoding="utf-8"))
content_scripts = {o["id"]: o["m_ClassName"] for o in load("mainData.json") if o["class"] == "MonoScript"}
prefabs = load("sharedassets1.assets.json")
by_id = {o["id"]: o for o in prefabs}
shared = {o["id"]: o for o in load("sharedassets0.assets.json")}
track = load("level3.json")

builder = [o for o in track if o["class"] == "MonoBehaviour" and content_scripts.get(o["m_Script"]["ref"]) == "ChunkGridBuilder"][0]
pattern = [content_scripts[o["m_Script"]["ref"]] for o in track if o["class"] == "MonoBehaviour" and
           content_scripts.get(o["m_Script"]["ref"], "").startswith("ChunkPatternSet")][0]


def shader_source(material_ref):
    """The game's shader file of a material of its shared assets, as this folder reaches it."""
    assert material_ref["file"] == "sharedassets0.assets", material_ref
    shader = shared[shared[material_ref["ref"]]["m_Shader"]["ref"]]
    return "../../../Content/" + shader["import"]["source"]


for n in ["StartAreaChecks", "RaceStandIn"]:
    script(n, "Assembly-Scene.dll")
for n in ["ChunkGridBuilder", pattern, "WorldChunk"]:
    script(n, "Assembly-Game.dll")
for n in ["LevelLoadRunner", "SoundManager", "SoundMarker"]:
    script(n, "Assembly-Plugins.dll")
objs.insert(0, {"class": "TagManager", "id": 3, "tags": ["Wall", "Obstacle", ""], "User Layer 8": "Blocks", "User Layer 9": "Ground"})
objs.insert(0, {"class": "MonoManager", "id": 6, "m_AssemblyNames": ["VexelEngine.dll", "", "Assembly-Plugins.dll",
                                                                   "Assembly-Game.dll", "Assembly-Scene.dll"],
                "m_Scripts": []})
shader, cube, prop_mat, _, _, _ = standard_assets()


def texture(name):
    t = new()
    objs.append({"class": "Texture2D", "id": t, "m_Name": name, "import": {"source": name + ".png", "format": "RGB24", "filter": "point"}})
    return t


def chunk_material(name, source, tex=None):
    s = new()
    objs.append({"class": "Shader", "id": s, "import": {"source": source}})
    m = new()
    envs = [] if tex is None else [{"first": {"name": "_MainTex"}, "second": {"m_Texture": R(tex), "m_Scale": {"x": 1, "y": 1},
                                                                            "m_Offset": {"x": 0, "y": 0}}}]
    objs.append({"class": "Material", "id": m, "m_Name": name, "m_Shader": R(s),
                 "m_SavedProperties": {"m_TexEnvs": envs, "m_Floats": [], "m_Colors": []}})
    return m


settings = builder["settings"]
blocks = chunk_material("Blocks", shader_source(settings["blockMaterial"]))
pooled_ground = chunk_material("PooledGround", shader_source(settings["groundMaterial"]), texture("Red"))
start_ground = chunk_material("StartGround", shader_source(builder["groundMaterial"]), texture("Green"))


def prefab_root(ref):
    assert ref["file"] == "sharedassets1.assets", ref
    return by_id[by_id[ref["ref"]]["m_GameObject"]["ref"]]


def hierarchy(g, found):
    found.append(g["id"])
    for c in g["m_Component"]:
        found.append(c["second"]["ref"])
    for child in by_id[g["m_Component"][0]["second"]["ref"]].get("m_Children", []):
        hierarchy(by_id[by_id[child["ref"]]["m_GameObject"]["ref"]], found)
    return found


def copy_prefab(ref, pos):
    """The prefab's objects under new ids, its root at pos: its transform."""
    ids = hierarchy(prefab_root(ref), [])
    new_ids = {i: new() for i in ids}

    def remap(key, v):
        if isinstance(v, list):
            return [remap(key, x) for x in v]
        if isinstance(v, dict) and "ref" in v and len(v) <= 2:
            if key == "m_Mesh":
                return R(cube)
            if key == "m_Materials":
                return R(prop_mat)
            assert "file" not in v and v["ref"] in new_ids, (key, v)
            return R(new_ids[v["ref"]])
        if isinstance(v, dict):
            return {k: remap(k, x) for k, x in v.items()}
        return v

    for i in ids:
        o = remap(None, by_id[i])
        o["id"] = new_ids[i]
        objs.append(o)
    root = [o for o in objs if o["id"] == new_ids[ids[0]]][0]
    t = [o for o in objs if o["id"] == root["m_Component"][0]["second"]["ref"]][0]
    t["m_LocalPosition"] = dict(x=pos[0], y=pos[1], z=pos[2])
    return t["id"]


props = [copy_prefab(ref, (-2000, 0, 300 + 10 * i)) for i, ref in enumerate(builder["startPropPrefabs"])]

# The camera stands low over the vehicle's lane and looks 30 degrees down
# the course, as the race camera does, at the start chunk's first rows,
# where the pooled chunks of the first window lie in the same plane; up to
# its far plane all it sees is the start chunk.
go("Main Camera", (1.5, 4, 12), rot=(0.258819, 0, 0, 0.9659258), tag=5,
   comps=[{"_id": 20, "class": "Camera", "m_ClearFlags": 2, "m_BackGroundColor": {"r": 0.1, "g": 0.1, "b": 0.3, "a": 1},
           "field of view": 60, "near clip plane": 0.3, "far clip plane": 30}])
go("RaceScreen", comps=[mb("RaceStandIn")])
go("CameraRig", comps=[mb("RaceStandIn")])
go("VehicleTemplate", (-3000, 0, 0))
deco_g, deco_t = go("Decoration", (-2000, 0, 0))

grey = lambda v, a=1: {"r": v, "g": v, "b": v, "a": a}
trk_g, trk_t = go("Track")
add_mb(trk_g, pattern)
add_mb(trk_g, "ChunkGridBuilder", defaultVehiclePrefab=R(0), decorationPrefab=R(deco_t), groundMaterial=R(start_ground),
       startPropPrefabs=[R(p) for p in props], windowSize=builder["windowSize"], laneCount=builder["laneCount"],
       settings={"blockMaterial": R(blocks), "groundMaterial": R(pooled_ground), "prefabs": [],
                 "palette": {"fogColor": grey(0.5), "ambientColor": grey(1), "shadowColor": grey(1),
                             "highlightColor": grey(0, 0), "groundColor": grey(1), "topColor": grey(0.8),
                             "wallColor1": grey(0.6), "wallColor2": grey(0.5), "wallColor3": grey(0.4),
                             "occlusionTint": grey(0, 0)},
                 "cellSize": settings["cellSize"], "width": settings["width"], "depth": settings["depth"]})

go("Check", comps=[mb("StartAreaChecks")])
objs[0]["m_Scripts"] = [R(i) for i in scripts.values()]
print(json.dumps(objs, indent=1))
