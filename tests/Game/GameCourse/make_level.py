# Writes mainData.json of the course-object scene: python3 make_level.py > mainData.json
import json, os, sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../Support"))
from level_kit import *
for n in ["CourseChecks"]: script(n, "Assembly-Scene.dll")
for n in ["OrbEntity","JumpEntity","BumperEntity","RollingBlock","SmashBlock","WorldChunk","CameraRig","FlashEffect","ChargeGauge","BarField","RandomMirror","SpriteSheetBurst"]:
    script(n, "Assembly-Game.dll")
shader, cube, body_mat, gauge_mat, flash_mat, glow_mat = standard_assets()


objs.insert(0, {"class": "TagManager", "id": 3, "tags": ["Wall", "Obstacle", ""], "User Layer 8": "Blocks"})
objs.insert(0, {"class": "MonoManager", "id": 6, "m_AssemblyNames": ["VexelEngine.dll", "", "Assembly-Plugins.dll", "Assembly-Game.dll", "Assembly-Scene.dll"], "m_Scripts": []})
mat = material("Plain"); flash_mat = material("Flash")

# Templates.
flash_g, flash_t = go("FlashBit", (-500, -50, 0))
burst_g, burst_t = go("Burst", (-500, -50, 10), comps=[emitter()])

cam_g, cam_t = go("Main Camera", (0, 5, -10), tag=5, comps=[{"_id": 20, "class": "Camera", "m_ClearFlags": 2, "near clip plane": 0.3, "far clip plane": 100}])

# Rig and flash effect.
rig_g, rig_t = go("Rig", (0, 12, -20))
src_g, src_t = go("Shake source", parent=rig_t); tgt_g, tgt_t = go("Shake target", parent=rig_t)
add_mb(rig_g, "CameraRig", shakeSource=R(src_g), shakeTarget=R(tgt_g))
fe_g, _ = go("Flash", (0, -100, 0), comps=render(flash_mat))
add_mb(fe_g, "FlashEffect", material=R(flash_mat))

# The collector drifts along +z through an orb, a gate and a bumper.
col_g, col_t = go("Collector", (0, 1, 0), comps=[{"_id": 54, "class": "Rigidbody", "m_UseGravity": False},
    {"_id": 135, "class": "SphereCollider", "m_Radius": 0.3},
    {"_id": 75, "class": "ConstantForce", "m_Enabled": True, "m_Force": {"x": 0, "y": 0, "z": 20}}])
orb_g, orb_t = go("Orb", (0, 1, 3), comps=[{"_id": 135, "class": "SphereCollider", "m_Radius": 0.5, "m_IsTrigger": True}])
vis_g, vis_t = go("OrbVisual", parent=orb_t, comps=render(mat))
add_mb(orb_g, "OrbEntity", orbVisual=R(vis_t), collectable=True)
holder_g, holder_t = go("GateHolder", (0, 0, 8), scale=(2, 2, 2))
gate_g, gate_t = go("Gate", (0, 0.5, 0), parent=holder_t, comps=[box((2, 1, 0.2), trigger=True)])
gv_g, gv_t = go("GateVisual", parent=gate_t, comps=render(mat))
add_mb(gate_g, "JumpEntity", gateVisual=R(gv_g), flashPrefab=R(flash_t), burstPrefab=R(burst_t))
bump_g, bump_t = go("Bumper", (0, 1, 14), comps=[box((3, 3, 0.5), trigger=True)])
add_mb(bump_g, "BumperEntity")

# A rolling block, parented to a chunk made at run time.
rb_g, rb_t = go("Rolling", (0, 0, 0))
blk_g, blk_t = go("Block", (0.5, 0.5, 0.5), parent=rb_t, comps=render(mat))
piv_g, piv_t = go("Pivot", (0.5, 0.5, 0.5), parent=rb_t)
sm_g, sm_t = go("Smash", parent=blk_t)
smv_g, smv_t = go("SmashVisual", parent=sm_t)
sm_id = add_mb(sm_g, "SmashBlock", blockVisual=R(smv_g), flashPrefab=R(flash_t), burstPrefab=R(burst_t))
add_mb(rb_g, "RollingBlock", block=R(blk_t), pivot=R(piv_t), smashPart=R(sm_id), cellSize=1, finalRotation={"x": 0, "y": 0, "z": 0, "w": 1})

chk_g, _ = go("Check")
add_mb(chk_g, "CourseChecks", plain=R(mat))
objs[0]["m_Scripts"] = [R(i) for i in scripts.values()]
print(json.dumps(objs, indent=1))
