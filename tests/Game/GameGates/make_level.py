# Writes mainData.json of the gate-and-block scene: python3 make_level.py > mainData.json
# The jump gate, the smashable block, the flash and the burst are the game's
# own prefabs, copied from Content/sharedassets1.assets.json (written by
# tools/make_levels.py) with their components and script fields; materials
# and meshes of the game's shared assets become the scene's plain ones and
# its sound clips are left out. After the prefabs change, run it again
# (game_gates_level_current compares).
import json, os, sys
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "../Support"))
from level_kit import *

CONTENT = os.path.join(HERE, "../../../Content")
content_scripts = {o["id"]: o["m_ClassName"] for o in json.load(open(os.path.join(CONTENT, "mainData.json")))
                   if o["class"] == "MonoScript"}
prefabs = json.load(open(os.path.join(CONTENT, "sharedassets1.assets.json")))
by_id = {o["id"]: o for o in prefabs}

for n in ["GatesChecks"]:
    script(n, "Assembly-Scene.dll")
for n in ["CameraRig", "FlashEffect"]:
    script(n, "Assembly-Game.dll")
objs.insert(0, {"class": "TagManager", "id": 3, "tags": ["Wall", "Obstacle", ""], "User Layer 8": "Blocks"})
objs.insert(0, {"class": "MonoManager", "id": 6, "m_AssemblyNames": ["VexelEngine.dll", "", "Assembly-Plugins.dll",
                                                                   "Assembly-Game.dll", "Assembly-Scene.dll"],
                "m_Scripts": []})
shader, cube, body_mat, gauge_mat, flash_mat, glow_mat = standard_assets()


def prefab_root(name):
    roots = [o for o in prefabs if o["class"] == "GameObject" and o["m_Name"] == name and
             "m_Father" not in by_id[o["m_Component"][0]["second"]["ref"]]]
    assert len(roots) == 1, name
    return roots[0]


def hierarchy(g, found):
    found.append(g["id"])
    for c in g["m_Component"]:
        found.append(c["second"]["ref"])
    for child in by_id[g["m_Component"][0]["second"]["ref"]].get("m_Children", []):
        hierarchy(by_id[by_id[child["ref"]]["m_GameObject"]["ref"]], found)
    return found


# Prefab objects copied so far, by their id in the game's file: a gate's
# reference to the flash and burst templates finds the copies.
new_ids = {}


def copy_prefab(name, pos, parent=None, active=1):
    """The prefab's objects under new ids, its root at pos (under parent): (game object, transform)."""
    ids = hierarchy(prefab_root(name), [])
    new_ids.update({i: new() for i in ids})

    def remap(key, v):
        if isinstance(v, list):
            return [remap(key, x) for x in v]
        if isinstance(v, dict) and "ref" in v and len(v) <= 2:
            if "file" not in v:
                return R(new_ids[v["ref"]]) if v["ref"] in new_ids else R(0)
            if v["file"] == "mainData" and v["ref"] in content_scripts:
                cls = content_scripts[v["ref"]]
                if cls not in scripts:
                    script(cls, "Assembly-Game.dll")
                return R(scripts[cls])
            if key == "m_Mesh":
                return R(cube)
            if key in ("m_Materials", "material", "m_Material"):
                return R(body_mat)
            return R(0)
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
    root["m_IsActive"] = active
    if parent:
        t["m_Father"] = R(parent)
        [o for o in objs if o["id"] == parent][0].setdefault("m_Children", []).append(R(t["id"]))
    return root["id"], t["id"]


# The templates, held inactive as a prefab is (they would run and remove
# themselves); their copies come out active.
flash_g, flash_t = copy_prefab("GateFlash", (-500, -50, 0), active=0)
burst_g, burst_t = copy_prefab("Burst", (-500, -50, 10), active=0)

go("Main Camera", (0, 5, -10), tag=5, comps=[{"_id": 20, "class": "Camera", "m_ClearFlags": 2,
                                             "near clip plane": 0.3, "far clip plane": 100}])
rig_g, rig_t = go("Rig", (0, 12, -20))
src_g, src_t = go("Shake source", parent=rig_t)
tgt_g, tgt_t = go("Shake target", parent=rig_t)
add_mb(rig_g, "CameraRig", shakeSource=R(src_g), shakeTarget=R(tgt_g))
fe_g, _ = go("Flash", (0, -100, 0), comps=render(flash_mat))
add_mb(fe_g, "FlashEffect", material=R(flash_mat))

# A body drives along +z at the height of the gate's trigger, through the
# gate and into the block; both stand in chunks, as in a race.
go("Driver", (0, 2.5, -4), comps=[{"_id": 54, "class": "Rigidbody", "m_UseGravity": False},
                                  {"_id": 135, "class": "SphereCollider", "m_Radius": 0.4},
                                  {"_id": 75, "class": "ConstantForce", "m_Enabled": True,
                                   "m_Force": {"x": 0, "y": 0, "z": 20}}])
gate_chunk_g, gate_chunk_t = go("Gate chunk", (0, 0, 4))
copy_prefab("Jump", (0, 0, 0), gate_chunk_t)
block_chunk_g, block_chunk_t = go("Block chunk", (0, 0, 14))
copy_prefab("SmashBlock", (0, 1.5, 0), block_chunk_t)

chk_g, _ = go("Check")
add_mb(chk_g, "GatesChecks")
objs[0]["m_Scripts"] = [R(i) for i in scripts.values()]
print(json.dumps(objs, indent=1))
