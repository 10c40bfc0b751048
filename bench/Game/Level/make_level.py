# Writes mainData.json of the game benchmark level: python3 make_level.py > mainData.json
import json, os, sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../tests/Game/Support"))
from level_kit import *
for n in ["GameBenchRunner", "BenchListScreen"]: script(n, "Assembly-GameBench.dll")
for n in ["VehicleEntity","ChargeGauge","ThrusterEffect","ScrapeSparks","DebrisPiece","CameraRig","FlashEffect","WorldChunk","ChunkGridBuilder","GridWorldBuilder","RaceScreen","ListEntry","ListPanel","SoundStateButton","StatsScreen","DragScroller","StatRowView"]:
    script(n, "Assembly-Game.dll")
for n in ["SoundManager", "SoundMarker", "TweenEngine", "SpriteText", "StateButton"]:
    script(n, "Assembly-Plugins.dll")
shader, cube, body_mat, gauge_mat, flash_mat, glow_mat = standard_assets()

objs.insert(0, {"class": "TagManager", "id": 3, "tags": ["Wall", "Obstacle", ""], "User Layer 8": "Blocks", "User Layer 9": "Ground", "User Layer 10": "Obstacles"})
objs.insert(0, {"class": "MonoManager", "id": 6, "m_AssemblyNames": ["VexelEngine.dll", "", "Assembly-Plugins.dll", "Assembly-Game.dll", "Assembly-GameBench.dll"], "m_Scripts": []})

# Templates, far from everything.
(thr_g, thr_t), (spk_g, spk_t), (sh_g, sh_t), (puff_g, puff_t), (deb_g, deb_t) = vehicle_templates(glow_mat)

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

# The vehicle the frame step is measured on.
race_vehicle("Bench vehicle", (0, 0, 0), 0, body_mat, gauge_mat,
             ((thr_g, thr_t), (spk_g, spk_t), (sh_g, sh_t), (puff_g, puff_t), (deb_g, deb_t)))

# The race screen's display: three texts in the game's font and a camera.
font = new(); objs.append({"class": "TextAsset", "id": font, "m_Name": "PixelFont", "import": {"glyphs": "../../../Content/Fonts/Pixel.txt", "scale": 2}})
for n in ["Score", "Speed", "Chain"]:
    go("Race " + n, (0, -200, 0), comps=[{"_id": 33, "class": "MeshFilter"}, {"_id": 23, "class": "MeshRenderer", "m_Materials": [R(body_mat)]}, mb("SpriteText", font=R(font), text="0")])
go("Race camera", (0, 12, -20), comps=[{"_id": 20, "class": "Camera", "m_ClearFlags": 2, "field of view": 30, "near clip plane": 0.3, "far clip plane": 200}])
go("Bench", comps=[mb("GameBenchRunner", blockMaterial=R(body_mat), groundMaterial=R(gauge_mat), font=R(font), fontMaterial=R(body_mat))])
objs[0]["m_Scripts"] = [R(i) for i in scripts.values()]
print(json.dumps(objs, indent=1))
