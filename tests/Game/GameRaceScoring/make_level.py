# Writes mainData.json of the race scoring scene: python3 make_level.py > mainData.json
# With a frame count N (python3 make_level.py N > ../GameRacePauseCrash/mainData.json)
# the same scene with the pause button pressed N frames before the crash,
# its sounds and shader taken from this folder.
import json, os, sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../Support"))
from level_kit import *
for n in ["RaceScoringChecks", "TestScreen"]: script(n, "Assembly-Scene.dll")
for n in ["VehicleEntity","ChargeGauge","ThrusterEffect","ScrapeSparks","DebrisPiece","CameraRig","FlashEffect","RaceScreen","GameScreenManager","ChainAnnouncer","ResultsScreen","StatRowView","DragScroller"]:
    script(n, "Assembly-Game.dll")
for n in ["SpriteText","StateButton","LevelLoadRunner","GameServiceManager"]:
    script(n, "Assembly-Plugins.dll")
shader, cube, body_mat, gauge_mat, flash_mat, glow_mat = standard_assets()

objs.insert(0, {"class": "TagManager", "id": 3, "tags": ["Wall", "Obstacle", ""], "User Layer 8": "Blocks", "User Layer 9": "Ground", "User Layer 10": "Obstacles"})
objs.insert(0, {"class": "MonoManager", "id": 6, "m_AssemblyNames": ["VexelEngine.dll", "", "Assembly-Plugins.dll", "Assembly-Game.dll", "Assembly-Scene.dll"], "m_Scripts": []})

# Templates, far from everything.
(thr_g, thr_t), (spk_g, spk_t), (sh_g, sh_t), (puff_g, puff_t), (deb_g, deb_t) = vehicle_templates(glow_mat)

# Rig and flash.
rig_g, rig_t = go("Rig", (0, 12, -20))
src_g, src_t = go("Shake source", parent=rig_t); tgt_g, tgt_t = go("Shake target", parent=rig_t)
objs.append({"class": "MonoBehaviour", "id": new(), "m_GameObject": R(rig_g), "m_Enabled": True, "m_Script": R(scripts["CameraRig"]),
             "shakeSource": R(src_g), "shakeTarget": R(tgt_g), "obstacleMask": {"m_Bits": 1024}})
rig_id = nid[0]
[x for x in objs if x["id"] == rig_g][0]["m_Component"].append({"first": 114, "second": R(rig_id)})
go("Flash", (0, -100, 0), comps=[{"_id": 33, "class": "MeshFilter", "m_Mesh": R(cube)}, {"_id": 23, "class": "MeshRenderer", "m_Materials": [R(flash_mat)]},
   mb("FlashEffect", material=R(flash_mat))])


go("Floor", (0, -0.5, 400), comps=[box((100, 1, 1000))], layer=9)
cam_g, cam_t = go("Main Camera", (0, 12, -5), tag=5,
    comps=[{"_id": 20, "class": "Camera", "m_ClearFlags": 2, "field of view": 60, "near clip plane": 0.3, "far clip plane": 200}])

# The vehicle, its place in the race taken by the check.
race_vehicle("Vehicle", (0, 0, 0), 0, body_mat, gauge_mat,
             ((thr_g, thr_t), (spk_g, spk_t), (sh_g, sh_t), (puff_g, puff_t), (deb_g, deb_t)),
             body=False, maxTargetSpeed=150, startTargetSpeed=20)


# What a crash leaves: explosions and the orb burst, as templates.
boom_g, boom_t = go("Boom", (-700, -50, 0))
burst_g, burst_t = go("OrbBurst", (-700, -50, 10), comps=[emitter()])
tone = new(); objs.append({"class": "AudioClip", "id": tone, "import": {"source": "Tone.wav", "3D": False}})

# The race level: the race screen, a pause screen and a results screen.
man_g, man_t = go("RaceManager", active=0)
rs_g, rs_t = go("RaceScreen", parent=man_t)
font = new(); objs.append({"class": "TextAsset", "id": font, "m_Name": "PixelFont", "import": {"glyphs": "../../../Content/Fonts/Pixel.txt", "scale": 2}})
def text(name):
    g, t = go(name, parent=rs_t, comps=[{"_id": 33, "class": "MeshFilter"}, {"_id": 23, "class": "MeshRenderer", "m_Materials": []}])
    return add_mb(g, "SpriteText", font=R(font))
texts = {n: text(n) for n in ["Score", "Title1", "Speed", "Title2", "Points", "Chain"]}
pause = add_mb(go("Pause", parent=rs_t)[0], "StateButton"); icon = add_mb(go("ChainIcon", parent=rs_t)[0], "StateButton")
an_g, an_t = go("Announcer", parent=rs_t)
parts = {n: go(n, parent=an_t)[1] for n in ["Left", "Right", "ChainPanel", "MessagePanel"]}
atexts = {n: add_mb(go(n, parent=an_t, comps=[{"_id": 33, "class": "MeshFilter"}, {"_id": 23, "class": "MeshRenderer", "m_Materials": []}])[0], "SpriteText", font=R(font))
          for n in ["ChainText", "MessageText", "TitleText", "PointsText"]}
ann = add_mb(an_g, "ChainAnnouncer", leftBanner=R(parts["Left"]), rightBanner=R(parts["Right"]), chainPanel=R(parts["ChainPanel"]),
    messagePanel=R(parts["MessagePanel"]), chainText=R(atexts["ChainText"]), messageText=R(atexts["MessageText"]),
    titleText=R(atexts["TitleText"]), pointsText=R(atexts["PointsText"]), newBestClips=[R(tone)])
cd_g, cd_t = go("Countdown", parent=rs_t)
beat = material("Beat")
race = add_mb(rs_g, "RaceScreen", screenName="race", scoreText=R(texts["Score"]), titleText1=R(texts["Title1"]),
    speedText=R(texts["Speed"]), titleText2=R(texts["Title2"]), pointsPopupText=R(texts["Points"]), chainText=R(texts["Chain"]),
    pauseButton=R(pause), chainIcon=R(icon), announcer=R(ann), countdownObject=R(cd_t), countdownLights=[],
    explosionPrefab=R(boom_g), orbBurstPrefab=R(burst_t), beatMaterial=R(beat),
    musicList=[{"name": n, "clip": R(tone)} for n in ["Calm", "Race", "Jump", "Landing"]],
    cameraRig=R(rig_id), tempo=145, firstDelay=0.2, interval=0.1, count=3, baseSpeed=70, rampB=0.2, scoreFactor=1,
    alive=True, firstEnter=True, firstFrame=True, currentTrack="None",
    jumpColour={"r": 1, "g": 1, "b": 1, "a": 1}, orbColour={"r": 1, "g": 0.5, "b": 0, "a": 1})
pscr = add_mb(go("PauseScreen", parent=man_t)[0], "TestScreen", screenName="pause")
# The check puts the real results screen in the third place.
rscr = add_mb(go("ResultsStandIn", parent=man_t)[0], "TestScreen", screenName="unused")
add_mb(man_g, "GameScreenManager", screens=[R(race), R(pscr), R(rscr)], startScreenName="")

pause_before_crash = int(sys.argv[1]) if len(sys.argv) > 1 else 0
if pause_before_crash:
    go("Check", comps=[mb("RaceScoringChecks", raceLevel=R(man_g), font=R(font), fontMaterial=R(beat),
                          pauseFramesBeforeCrash=pause_before_crash)])
    for o in objs:
        if "source" in o.get("import", {}):
            o["import"]["source"] = "../GameRaceScoring/" + o["import"]["source"]
else:
    go("Check", comps=[mb("RaceScoringChecks", raceLevel=R(man_g), font=R(font), fontMaterial=R(beat))])
# The game's tweens add the tween engine to what they move by name: its
# script is listed, or the tweens never run.
script("TweenEngine", "Assembly-Plugins.dll")
objs[0]["m_Scripts"] = [R(i) for i in scripts.values()]
print(json.dumps(objs, indent=1))
