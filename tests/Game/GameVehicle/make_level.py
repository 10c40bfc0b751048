# Writes mainData.json of the vehicle scene: python3 make_level.py > mainData.json
import json, os, sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../Support"))
from level_kit import *
for n in ["VehicleChecks"]: script(n, "Assembly-Scene.dll")
for n in ["VehicleEntity","ChargeGauge","ThrusterEffect","ScrapeSparks","DebrisPiece","CameraRig","FlashEffect"]:
    script(n, "Assembly-Game.dll")
shader, cube, body_mat, gauge_mat, flash_mat, glow_mat = standard_assets()

objs.insert(0, {"class": "TagManager", "id": 3, "tags": ["Wall", "Obstacle", ""], "User Layer 8": "Blocks", "User Layer 9": "Ground", "User Layer 10": "Obstacles"})
objs.insert(0, {"class": "MonoManager", "id": 6, "m_AssemblyNames": ["VexelEngine.dll", "", "Assembly-Plugins.dll", "Assembly-Game.dll", "Assembly-Scene.dll"], "m_Scripts": []})

# Templates, far from everything.
templates = vehicle_templates(glow_mat)

# Rig and flash.
rig_g, rig_t = go("Rig", (0, 12, -20))
src_g, src_t = go("Shake source", parent=rig_t); tgt_g, tgt_t = go("Shake target", parent=rig_t)
objs.append({"class": "MonoBehaviour", "id": new(), "m_GameObject": R(rig_g), "m_Enabled": True, "m_Script": R(scripts["CameraRig"]),
             "shakeSource": R(src_g), "shakeTarget": R(tgt_g), "obstacleMask": {"m_Bits": 1024}})
[x for x in objs if x["id"] == rig_g][0]["m_Component"].append({"first": 114, "second": R(nid[0])})
go("Flash", (0, -100, 0), comps=[{"_id": 33, "class": "MeshFilter", "m_Mesh": R(cube)}, {"_id": 23, "class": "MeshRenderer", "m_Materials": [R(flash_mat)]},
   mb("FlashEffect", material=R(flash_mat))])

# Ground, slope, walls, a closed box of obstacles.
go("Floor", (0, -0.5, 0), comps=[box((400, 1, 400))], layer=9)
s, c = 0.17364818, 0.98480775
go("Slope", (30, 0, 20), rot=(-s, 0, 0, c), comps=[box((10, 1, 60))], layer=9)
r45 = (0, 0.38268343, 0, 0.92387953)
go("Side wall", (62, 1, 8), rot=r45, comps=[box((0.5, 2, 14))], tag=20000)
go("Front wall", (90, 1, 4), comps=[box((6, 2, 0.5))], tag=20000)
for i, (p, sz) in enumerate([((0, 1.25, 0), (3, 0.5, 3)), ((0, -1.25, 0), (3, 0.5, 3)), ((1.25, 0, 0), (0.5, 3, 3)),
                             ((-1.25, 0, 0), (0.5, 3, 3)), ((0, 0, 1.25), (3, 3, 0.5)), ((0, 0, -1.25), (3, 3, 0.5))]):
    go("Cage %d" % i, (-100 + p[0], 5 + p[1], p[2]), comps=[box(sz)], layer=10)

# Vehicles: flat fall, slope landing, scrape, head-on, frozen crash, and a
# start and straight run at two cuts of the same frame time.
def vehicle(name, pos, speed):
    race_vehicle(name, pos, speed, body_mat, gauge_mat, templates)
vehicle("Faller", (0, 3, 0), 0)
vehicle("Sloper", (30, 6, 15), 12)
vehicle("Scraper", (60, 0, 0), 20)
vehicle("Crasher", (90, 0, 0), 20)
vehicle("Frozen", (120, 0, 0), 0)
# Two more stepped by the check alone, one at uneven frame times and one at a
# fixed step: their own updates are off.
for name, x in [("Uneven", 150), ("Even", 170)]:
    race_vehicle(name, (x, 0, 0), 7.5, body_mat, gauge_mat, templates, m_Enabled=False)

go("Check", comps=[mb("VehicleChecks")])
# The game's tweens add the tween engine to what they move by name: its
# script is listed, or the tweens never run.
script("TweenEngine", "Assembly-Plugins.dll")
objs[0]["m_Scripts"] = [R(i) for i in scripts.values()]
print(json.dumps(objs, indent=1))
