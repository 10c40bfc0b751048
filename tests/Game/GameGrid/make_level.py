# Writes mainData.json of the grid level scene: python3 make_level.py > mainData.json
import json, os, sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../Support"))
from level_kit import *
for n in ["GridChecks"]: script(n, "Assembly-Scene.dll")
for n in ["VehicleEntity","ChargeGauge","ThrusterEffect","ScrapeSparks","DebrisPiece","CameraRig","FlashEffect","GridWorldBuilder","RaceScreen","GameScreenManager","OrbEntity","JumpEntity"]:
    script(n, "Assembly-Game.dll")
for n in ["SpriteText","StateButton","LevelLoadRunner"]:
    script(n, "Assembly-Plugins.dll")
shader, cube, body_mat, gauge_mat, flash_mat, glow_mat = standard_assets()

objs.insert(0, {"class": "TagManager", "id": 3, "tags": ["Wall", "Obstacle", ""], "User Layer 8": "Blocks", "User Layer 9": "Ground", "User Layer 10": "Obstacles"})
objs.insert(0, {"class": "RenderSettings", "id": 60, "m_AmbientLight": {"r": 0.45, "g": 0.45, "b": 0.5, "a": 1}})
objs.insert(0, {"class": "MonoManager", "id": 6, "m_AssemblyNames": ["VexelEngine.dll", "", "Assembly-Plugins.dll", "Assembly-Game.dll", "Assembly-Scene.dll"], "m_Scripts": []})

# Templates, far from everything.
templates = vehicle_templates(glow_mat)

# Vehicles: flat fall, slope landing, scrape, head-on, frozen crash.
def vehicle(name, pos, speed):
    race_vehicle(name, pos, speed, body_mat, gauge_mat, templates)

blocks, ground = atlas_materials("Blocks", "Ground")
beat = material("Beat")

cam_g, cam_t = go("Main Camera", (22, 28, -12), rot=(0.258819, 0, 0, 0.9659258), tag=5,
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
    beatMaterial=R(beat), musicList=[{"name": "Calm"}, {"name": "Race"}, {"name": "Jump"}, {"name": "Landing"}],
    cameraRig=R(rig_id), tempo=145, firstDelay=0.2, interval=0.9, count=3, baseSpeed=70, rampB=0.2, scoreFactor=1,
    alive=True, firstEnter=True, firstFrame=True, currentTrack="None",
    jumpColour={"r": 1, "g": 1, "b": 1, "a": 1}, orbColour={"r": 1, "g": 1, "b": 1, "a": 1})
add_mb(man_g, "GameScreenManager", screens=[R(race_id)])

vehicle("VehicleTemplate", (-1000, 0, 0), 0)
vt = [x for x in objs if x.get("m_Name") == "VehicleTemplate"][0]
vt_t = vt["m_Component"][0]["second"]["ref"]
vmb = [x for x in objs if x.get("class") == "MonoBehaviour" and x["m_GameObject"]["ref"] == vt["id"] and x["m_Script"]["ref"] == scripts["VehicleEntity"]][0]
vmb.update({"maxTargetSpeed": 150, "startTargetSpeed": 40, "inputEnabled": True, "speed": 0, "targetSpeed": 0})

c = lambda r, g, b, a=1: {"r": r, "g": g, "b": b, "a": a}
# Three prop types: a tower (the name the start pattern's tag asks for) and a
# wide rock that is scaled by the cell size, and one of
# weight 0 with no pool.
tower_g, tower_t = go("TowerPrefab", (-800, 0, 0), comps=render(body_mat))
rock_g, rock_t = go("RockPrefab", (-800, 0, 10), comps=render(body_mat))
trk_g, trk_t = go("Grid")
add_mb(trk_g, "GridWorldBuilder", vehiclePrefab=R(vt_t), blockMaterial=R(blocks), groundMaterial=R(ground),
    propTypes=[{"name": "Prop", "prefab": R(tower_t), "weight": 1, "poolSize": 3, "footprint": {"x": 1, "y": 1}, "cellScaling": False},
               {"name": "Rock", "prefab": R(rock_t), "weight": 3, "poolSize": 2, "footprint": {"x": 2, "y": 1}, "cellScaling": True},
               {"name": "Never", "prefab": R(tower_t), "weight": 0, "poolSize": 0, "footprint": {"x": 1, "y": 1}, "cellScaling": False}],
    palette={"fogColour": c(0.6, 0.7, 0.8), "ambientColour": c(0.5, 0.5, 0.5), "shadowColour": c(0.75, 0.75, 0.5),
             "highlightColour": c(0.15, 0.15, 0.15, 0), "groundColour": c(0.55, 0.75, 0.55), "topColour": c(0.85, 0.85, 0.85),
             "backWallColour": c(0.7, 0.6, 0.5), "leftWallColour": c(0.6, 0.5, 0.45), "rightWallColour": c(0.5, 0.45, 0.4),
             "occlusionTint": c(0, 0, 0, 0)})

go("Check", comps=[mb("GridChecks")])
objs[0]["m_Scripts"] = [R(i) for i in scripts.values()]
print(json.dumps(objs, indent=1))
