# Writes mainData.json of the chunk level scene: python3 make_level.py > mainData.json
import json, os, sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../Support"))
from level_kit import *
for n in ["ChunkLevelChecks"]: script(n, "Assembly-Scene.dll")
for n in ["VehicleEntity","ChargeGauge","ThrusterEffect","ScrapeSparks","DebrisPiece","CameraRig","FlashEffect","ChunkGridBuilder","ChunkPatternSet1","WorldChunk","RaceScreen","GameScreenManager","OrbEntity","JumpEntity"]:
    script(n, "Assembly-Game.dll")
for n in ["SpriteText","StateButton","LevelLoadRunner","SoundManager","SoundMarker"]:
    script(n, "Assembly-Plugins.dll")
shader, cube, body_mat, gauge_mat, flash_mat, glow_mat = standard_assets()

objs.insert(0, {"class": "TagManager", "id": 3, "tags": ["Wall", "Obstacle", ""], "User Layer 8": "Blocks", "User Layer 9": "Ground", "User Layer 10": "Obstacles"})
objs.insert(0, {"class": "RenderSettings", "id": 60, "m_AmbientLight": {"r": 0.45, "g": 0.45, "b": 0.5, "a": 1}})
objs.insert(0, {"class": "MonoManager", "id": 6, "m_AssemblyNames": ["VexelEngine.dll", "", "Assembly-Plugins.dll", "Assembly-Game.dll", "Assembly-Scene.dll"], "m_Scripts": []})

# Templates, far from everything.
templates = vehicle_templates(glow_mat)
puff_g, puff_t = templates[3]

# Vehicles: flat fall, slope landing, scrape, head-on, frozen crash.
def vehicle(name, pos, speed):
    race_vehicle(name, pos, speed, body_mat, gauge_mat, templates)

blocks, ground = atlas_materials("Blocks", "Ground")
beat = material("Beat")
# The game's own 145 BPM tracks: the race's pulse is read from their position.
music = {}
for n in ["Calm", "Race", "Jump", "Landing"]:
    music[n] = new()
    objs.append({"class": "AudioClip", "id": music[n], "m_Name": "Music" + n,
                 "import": {"recipe": "../../../Content/Music/%s.json" % n, "3D": False}})

cam_g, cam_t = go("Main Camera", (1.5, 12, -5), rot=(0.258819, 0, 0, 0.9659258), tag=5,
    comps=[{"_id": 20, "class": "Camera", "m_ClearFlags": 2, "m_BackGroundColor": {"r": 0.5, "g": 0.6, "b": 0.7, "a": 1},
            "field of view": 60, "near clip plane": 0.3, "far clip plane": 200}])

rig_g, rig_t = go("CameraRig", (0, 12, -20))
src_g, src_t = go("Shake source", parent=rig_t); tgt_g, tgt_t = go("Shake target", parent=rig_t)
rig_id = add_mb(rig_g, "CameraRig", shakeSource=R(src_g), shakeTarget=R(tgt_g), obstacleMask={"m_Bits": 256})
fe_g, _ = go("Flash", (0, -100, 0), comps=render(flash_mat))
add_mb(fe_g, "FlashEffect", material=R(flash_mat))

# The race level: a screen manager with the race screen and its display.
man_g, man_t = go("RaceManager")
rs_g, rs_t = go("RaceScreen", parent=man_t)
def text(name):
    g, t = go(name, parent=rs_t)
    return add_mb(g, "SpriteText")
texts = {n: text(n) for n in ["Score", "Title1", "Speed", "Title2", "Points", "Chain"]}
pb_g, pb_t = go("Pause", parent=rs_t); pause = add_mb(pb_g, "StateButton")
ic_g, ic_t = go("ChainIcon", parent=rs_t); icon = add_mb(ic_g, "StateButton")
cd_g, cd_t = go("Countdown", parent=rs_t)
lights = [go("Light %d" % i, parent=cd_t)[1] for i in range(3)]
race_id = add_mb(rs_g, "RaceScreen", screenName="race", scoreText=R(texts["Score"]), titleText1=R(texts["Title1"]),
    speedText=R(texts["Speed"]), titleText2=R(texts["Title2"]), pointsPopupText=R(texts["Points"]), chainText=R(texts["Chain"]),
    pauseButton=R(pause), chainIcon=R(icon), countdownObject=R(cd_t), countdownLights=[R(l) for l in lights],
    beatMaterial=R(beat), musicList=[{"name": n, "clip": R(music[n])} for n in ["Calm", "Race", "Jump", "Landing"]],
    cameraRig=R(rig_id), tempo=145, firstDelay=0.2, interval=0.9, count=3, baseSpeed=70, rampB=0.2, scoreFactor=1,
    alive=True, firstEnter=True, firstFrame=True, currentTrack="None",
    jumpColour={"r": 1, "g": 1, "b": 1, "a": 1}, orbColour={"r": 1, "g": 1, "b": 1, "a": 1})
add_mb(man_g, "GameScreenManager", screens=[R(race_id)])

# Course prefabs, far away.
orb_g, orb_t = go("OrbPrefab", (-800, 0, 0), comps=[{"_id": 135, "class": "SphereCollider", "m_Radius": 0.3, "m_IsTrigger": True}])
ov_g, ov_t = go("OrbVisual", parent=orb_t)
add_mb(orb_g, "OrbEntity", orbVisual=R(ov_t), collectable=True)
gate_g, gate_t = go("JumpPrefab", (-800, 0, 20), comps=[box((2, 1, 0.2), trigger=True)])
gv_g, gv_t = go("GateVisual", parent=gate_t)
add_mb(gate_g, "JumpEntity", gateVisual=R(gv_g), flashPrefab=R(puff_t), burstPrefab=R(puff_t))
deco_g, deco_t = go("Decoration", (-800, 0, 40))
props = [go("Prop %d" % i, (-800, 0, 60 + i))[1] for i in range(5)]

vehicle("VehicleTemplate", (-1000, 0, 0), 0)
vt = [x for x in objs if x.get("m_Name") == "VehicleTemplate"][0]
vt_t = vt["m_Component"][0]["second"]["ref"]
vmb = [x for x in objs if x.get("class") == "MonoBehaviour" and x["m_GameObject"]["ref"] == vt["id"] and x["m_Script"]["ref"] == scripts["VehicleEntity"]][0]
vmb.update({"maxTargetSpeed": 150, "startTargetSpeed": 80, "inputEnabled": True, "speed": 0, "targetSpeed": 0})

c = lambda r, g, b, a=1: {"r": r, "g": g, "b": b, "a": a}
trk_g, trk_t = go("Track")
add_mb(trk_g, "ChunkPatternSet1")
add_mb(trk_g, "ChunkGridBuilder", defaultVehiclePrefab=R(vt_t), decorationPrefab=R(deco_t), groundMaterial=R(ground),
    startPropPrefabs=[R(p) for p in props], windowSize={"x": 5, "y": 9}, laneCount=3,
    settings={"blockMaterial": R(blocks), "groundMaterial": R(ground),
              "prefabs": [{"name": "Orb", "prefab": R(orb_t), "scaleByCell": True}, {"name": "Jump", "prefab": R(gate_t), "scaleByCell": True}],
              "palette": {"fogColor": c(0.6, 0.7, 0.8), "ambientColor": c(0.5, 0.5, 0.5), "shadowColor": c(0.8, 0.8, 0.85),
                          "highlightColor": c(0.1, 0.1, 0.1, 0), "groundColor": c(0.6, 0.8, 0.6), "topColor": c(0.9, 0.9, 0.9),
                          "wallColor1": c(0.7, 0.7, 0.7), "wallColor2": c(0.6, 0.6, 0.6), "wallColor3": c(0.5, 0.5, 0.5),
                          "occlusionTint": c(0, 0, 0, 0)},
              "cellSize": 3, "width": 5, "depth": 5})

go("Check", comps=[mb("ChunkLevelChecks")])
objs[0]["m_Scripts"] = [R(i) for i in scripts.values()]
print(json.dumps(objs, indent=1))
