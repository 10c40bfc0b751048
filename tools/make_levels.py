#!/usr/bin/env python3
# Writes the game's levels and prefabs into Content/ as the data builder's
# text: mainData.json (the start-up level and the global managers),
# level0.json ... (the other levels in build order) and
# sharedassets1.assets.json (the prefabs). Run it from the project folder:
#   python3 tools/make_levels.py
# The output is committed; edit this script and run it again, never the JSON.
import json
import os
import re
import sys

USAGE = """usage: make_levels.py

Writes the game's levels and prefabs into Content/ (mainData.json,
level0.json ... and sharedassets1.assets.json). It takes no arguments."""

# Anything on the command line is a question or a mistake: answered or
# refused before Content/ is touched.
if __name__ == "__main__" and len(sys.argv) > 1:
    if sys.argv[1] in ("-h", "--help"):
        print(USAGE)
        sys.exit(0)
    print("make_levels.py: takes no arguments (got %s)\n%s" % (" ".join(sys.argv[1:]), USAGE.split("\n")[0]), file=sys.stderr)
    sys.exit(2)

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CONTENT = os.path.join(ROOT, "Content")
SHARED = "sharedassets0.assets"
PREFABS = "sharedassets1.assets"

# Levels in build order, the first one in mainData.
LEVELS = ["Startup", "Loader", "Menu", "Race", "Track1", "Track2", "Track3", "Tutorial"]

R = lambda i: {"ref": i}
S = lambda i: {"file": SHARED, "ref": i}
P = lambda i: {"file": PREFABS, "ref": i}
M = lambda i: {"file": "mainData", "ref": i}
V = lambda x, y, z: {"x": x, "y": y, "z": z}
C = lambda r, g, b, a=1: {"r": r, "g": g, "b": b, "a": a}

# Shared asset IDs (Content/Textures/Game/Sheets.txt).
CLIP = {n: 40 + i for i, n in enumerate(
    ["Achievement", "Beep", "Bumper", "Burst1", "Burst2", "Click", "Crash", "Debris1", "Debris2", "Debris3",
     "Engine", "Flash", "Go", "Jump", "Landing", "Orb1", "Orb2", "Orb3", "Roll", "Scrape", "Smash1", "Smash2",
     "ThrusterBurst", "Tick"])}
MUSIC = {"Calm": 70, "Race": 71, "Jump": 72, "Landing": 73}
MAT_UI, MAT_FONT1, MAT_FONT2, MAT_EFFECTS, MAT_BURST = 82, 83, 84, 85, 86
MAT_BACKDROP = 87
MAT_BLOCKS, MAT_GROUND = 90, 91
# The start chunk's ground; the pooled chunks' (MAT_GROUND) is drawn a depth
# step behind, so that the start chunk lying on them hides it wholly.
MAT_START_GROUND = 93
FONT1, FONT2, TEXT_EN = 20, 21, 22
# The pixel font's sheets draw each pixel of its glyph grids as 1 x 1 and
# 2 x 2 texels: a text never shows one smaller than a screen pixel.
GRID_TEXELS = {FONT1: 1, FONT2: 2}
TEX_BACKDROP = 5
TEXT_ABOUT = 26
TEX_THUMBS = [10, 11, 12]
TEX_PREVIEWS = [13, 14, 15]


# ---------------------------------------------------------------- scripts
# Every behaviour class of the game's and the plug-ins' assemblies gets a
# script object in mainData: a class the game adds with AddComponent by name
# must be known to the script manager.
def behaviour_classes():
    found = {}
    for asm, folder in (("Assembly-Plugins.dll", "Managed/Plugins"), ("Assembly-Game.dll", "Managed/Game")):
        for dirpath, _, files in os.walk(os.path.join(ROOT, folder)):
            for f in sorted(files):
                if not f.endswith(".cs"):
                    continue
                text = open(os.path.join(dirpath, f), encoding="utf-8").read()
                for m in re.finditer(r"^public\s+(?:abstract\s+|partial\s+|sealed\s+)*class\s+(\w+)\s*(?:<[^>]*>)?\s*:\s*([\w.]+)", text, re.M):
                    found.setdefault(m.group(1), (m.group(2).split(".")[-1], asm, "abstract" in m.group(0)))
    result = []
    for name in sorted(found):
        base, seen, n = found[name][0], set(), name
        ok = False
        while True:
            if base == "MonoBehaviour":
                ok = True
                break
            if base not in found or base in seen:
                break
            seen.add(base)
            base = found[base][0]
        if ok and not found[name][2]:
            result.append((name, found[name][1]))
    return result


class File:
    def __init__(self, first_id):
        self.objs = []
        self.nid = first_id
        self.by_id = {}

    def new(self):
        self.nid += 1
        return self.nid

    def add(self, obj):
        self.objs.append(obj)
        self.by_id[obj["id"]] = obj
        return obj["id"]

    def go(self, name, pos=(0, 0, 0), parent=None, rot=None, scale=None, layer=None, tag=None, active=1):
        g, t = self.new(), self.new()
        tr = {"class": "Transform", "id": t, "m_GameObject": R(g), "m_LocalPosition": V(*pos)}
        if rot:
            tr["m_LocalRotation"] = dict(x=rot[0], y=rot[1], z=rot[2], w=rot[3])
        if scale:
            tr["m_LocalScale"] = V(*scale)
        if parent:
            tr["m_Father"] = R(parent)
            self.by_id[parent].setdefault("m_Children", []).append(R(t))
        obj = {"class": "GameObject", "id": g, "m_Name": name, "m_IsActive": active,
               "m_Component": [{"first": 4, "second": R(t)}]}
        if layer is not None:
            obj["m_Layer"] = layer
        if tag is not None:
            obj["m_Tag"] = tag
        self.add(obj)
        self.add(tr)
        return g, t

    def comp(self, g, class_id, cls, **fields):
        i = self.new()
        d = {"class": cls, "id": i, "m_GameObject": R(g)}
        if cls in ("MonoBehaviour", "MeshRenderer", "Camera", "GUITexture", "GUILayer", "Light", "AudioSource",
                   "GUIText", "AudioListener"):
            d["m_Enabled"] = True
        d.update(fields)
        self.add(d)
        self.by_id[g]["m_Component"].append({"first": class_id, "second": R(i)})
        return i

    def mb(self, g, script, **fields):
        return self.comp(g, 114, "MonoBehaviour", m_Script=M(SCRIPTS[script]), **fields)

    def cube(self, g, material, mesh):
        self.comp(g, 33, "MeshFilter", m_Mesh=R(mesh) if isinstance(mesh, int) else mesh)
        self.comp(g, 23, "MeshRenderer", m_Materials=[material])

    def box(self, g, size=(1, 1, 1), center=(0, 0, 0), trigger=False):
        d = {"m_Size": V(*size), "m_Center": V(*center)}
        if trigger:
            d["m_IsTrigger"] = True
        return self.comp(g, 65, "BoxCollider", **d)

    def write(self, name):
        path = os.path.join(CONTENT, name + ".json")
        with open(path, "w", encoding="utf-8") as f:
            f.write("[\n")
            f.write(",\n".join(json.dumps(o, separators=(", ", ": ")) for o in self.objs))
            f.write("\n]\n")


SCRIPTS = {}
CLASSES = behaviour_classes()

# ---------------------------------------------------------------- mainData
main = File(1000)
main.add({"class": "PlayerSettings", "id": 1, "companyName": "Vexel", "productName": "Vexel Racer",
          "defaultScreenOrientation": 0, "defaultScreenWidth": 320, "defaultScreenHeight": 480,
          "allowedAutorotateToPortrait": True, "allowedAutorotateToPortraitUpsideDown": False,
          "allowedAutorotateToLandscapeRight": False, "allowedAutorotateToLandscapeLeft": False})
# Tags from 20000 on in this order; user layers 8 and 9 as the game names them.
main.add({"class": "TagManager", "id": 3, "tags": ["Wall", "Obstacle"], "User Layer 8": "Blocks",
          "User Layer 9": "Ground", "User Layer 10": "UI", "User Layer 11": "Markers", "User Layer 12": "Turntable",
          "User Layer 13": "Scroll"})
script_ids = []
for name, asm in CLASSES:
    i = main.new()
    SCRIPTS[name] = i
    script_ids.append(R(i))
main.add({"class": "MonoManager", "id": 6,
          "m_AssemblyNames": ["VexelEngine.dll", "", "Assembly-Plugins.dll", "Assembly-Game.dll"],
          "m_Scripts": script_ids})
for name, asm in CLASSES:
    main.add({"class": "MonoScript", "id": SCRIPTS[name], "m_Name": name, "m_ClassName": name,
              "m_AssemblyName": asm})
main.add({"class": "BuildSettings", "id": 12, "levels": LEVELS})
main.add({"class": "ResourceManager", "id": 15, "m_Container": [
    {"first": "wallpaper0", "second": S(23)},
    {"first": "wallpaper1", "second": S(24)},
    {"first": "wallpaper2", "second": S(25)}]})
main.add({"class": "RenderSettings", "id": 60, "m_AmbientLight": C(0.45, 0.45, 0.5)})

MAIN_CAMERA_TAG = 5
# The screens' layer: a user layer, since the engine names only its own
# built-in layers and the results screen finds this one by name.
UI_LAYER = 10
MARKER_LAYER, TURNTABLE_LAYER, SCROLL_LAYER = 11, 12, 13


# The backdrop picture, unlit, on a quad filling the 320 x 480 view of an
# orthographic camera of size 4.8 (a GUI texture would cover the texts).
def backdrop_material(f):
    shader = f.add({"class": "Shader", "id": f.new(), "import": {"source": "Shaders/Unlit.shadertext"}})
    return f.add({"class": "Material", "id": f.new(), "m_Name": "Backdrop", "m_Shader": R(shader),
                 "m_SavedProperties": {"m_TexEnvs": [{"first": {"name": "_MainTex"}, "second": {
                     "m_Texture": S(TEX_BACKDROP), "m_Scale": {"x": 1, "y": 1}, "m_Offset": {"x": 0, "y": 0}}}],
                     "m_Floats": [], "m_Colors": []}})


def full_clips():
    uv = {"x": 0, "y": 0, "width": 1, "height": 1}
    return [{"name": n, "framePaths": [], "frameGUIDs": [], "frames": [{"uvs": uv}]}
            for n in ("Normal", "Over", "Active", "Disabled")]


def ui_camera(f, name, depth, clear, pos=(0, 0, -10)):
    g, t = f.go(name, pos, tag=MAIN_CAMERA_TAG if clear == 2 else None)
    f.comp(g, 20, "Camera", m_ClearFlags=clear, orthographic=1, **{"orthographic size": 4.8},
           **{"near clip plane": 0.3, "far clip plane": 50, "m_Depth": depth,
              "m_BackGroundColor": C(0.078, 0.106, 0.188)})
    f.comp(g, 92, "GUILayer")
    return g, t


def text(f, name, pos, parent, value, size=0.5, anchor=1, alignment=1, font=FONT2, material=MAT_FONT2):
    g, t = f.go(name, pos, parent=parent)
    f.comp(g, 33, "MeshFilter")
    f.comp(g, 23, "MeshRenderer", m_Materials=[S(material)])
    return g, t, f.mb(g, "SpriteText", font=S(font), text=value, alignment=alignment, anchor=anchor,
                      characterSize=size, fontGridTexels=GRID_TEXELS[font])


# A kit button's caption, made with the button rather than by the kit: the
# kit would size its text in screen pixels, so that it would outgrow the
# button on a screen fewer pixels high than 480 and shrink inside it on a
# larger one. Sized in world units (the control font's 18-pixel glyphs at
# the 480-pixel height), it keeps the button's proportions at every size.
CAPTION_SIZE = 18 * 9.6 / 480


def caption(f, parent, pos=(0, 0, 0), layer=None):
    g, t, i = text(f, "Caption", pos, parent, "", size=CAPTION_SIZE, anchor=4, alignment=1)
    f.by_id[i]["offsetZ"] = -0.1
    if layer is not None:
        f.by_id[g]["m_Layer"] = layer
    return i


# Start-up: the backdrop and the title while the start-up configuration
# sets the game up and loads the loader and the menu.
cam_g, cam_t = ui_camera(main, "Main Camera", 0, 2)
text(main, "Title", (0, 2.4, 0), None, "VEXEL RACER", size=0.6)
sb_g, _ = main.go("Backdrop", (0, 0, 5), rot=(-0.7071068, 0, 0, 0.7071068), scale=(0.64, 1, 0.96))
main.cube(sb_g, R(backdrop_material(main)), P(6))
# The plug-ins' managers, which the device layer sends its answers to by
# object name, for the whole run.
for manager in ("GameServiceManager", "SundryManager", "CrowdwireManager"):
    mg, _ = main.go(manager)
    main.mb(mg, manager)
    main.mb(mg, "KeepAcrossLevels")
cfg_g, _ = main.go("Startup")
main.mb(cfg_g, "StartupConfig", publishedText1="", publishedText2="",
        languages=[{"language": "en", "text": S(TEXT_EN)}], achievementSounds=[S(CLIP["Achievement"])])

# ---------------------------------------------------------------- prefabs
pre = File(100)
pre.add({"class": "PreloadData", "id": 1})
lit = pre.add({"class": "Shader", "id": 2, "import": {"source": "Shaders/Lit.shadertext"}})
cube = pre.add({"class": "Mesh", "id": 3, "m_Name": "Cube", "import": {"primitive": "Cube"}})
sphere = pre.add({"class": "Mesh", "id": 4, "m_Name": "Sphere", "import": {"primitive": "Sphere"}})
cylinder = pre.add({"class": "Mesh", "id": 5, "m_Name": "Cylinder", "import": {"primitive": "Cylinder"}})
plane = pre.add({"class": "Mesh", "id": 6, "m_Name": "Plane", "import": {"primitive": "Plane"}})
unlit = pre.add({"class": "Shader", "id": 7, "import": {"source": "Shaders/Unlit.shadertext"}})
backdrop_mat = pre.add({"class": "Material", "id": 8, "m_Name": "Backdrop", "m_Shader": R(unlit),
                        "m_SavedProperties": {"m_TexEnvs": [{"first": {"name": "_MainTex"}, "second": {
                            "m_Texture": S(TEX_BACKDROP), "m_Scale": {"x": 1, "y": 1}, "m_Offset": {"x": 0, "y": 0}}}],
                            "m_Floats": [], "m_Colors": []}})


def material(name, colour):
    return pre.add({"class": "Material", "id": pre.new(), "m_Name": name, "m_Shader": R(lit),
                    "m_SavedProperties": {"m_TexEnvs": [], "m_Floats": [],
                                          "m_Colors": [{"first": {"name": "_Color"}, "second": colour}]}})


shade_shader = pre.add({"class": "Shader", "id": 9, "import": {"source": "Shaders/Shade.shadertext"}})
mats = {n: material(n, c) for n, c in [
    ("Vehicle1", C(0.9, 0.25, 0.2)), ("Vehicle2", C(0.2, 0.55, 0.95)), ("Vehicle3", C(0.95, 0.8, 0.15)),
    ("Trim", C(0.15, 0.15, 0.18)), ("Glass", C(0.6, 0.85, 1.0)), ("Gauge", C(0.3, 1.0, 0.4)),
    ("Glow", C(1.0, 0.6, 0.2)), ("Orb", C(0.3, 0.9, 1.0)), ("Gate", C(1.0, 0.45, 0.1)),
    ("Ramp", C(0.55, 0.55, 0.6)), ("Bumper", C(0.95, 0.2, 0.6)), ("Block", C(0.7, 0.5, 0.3)),
    ("Prop", C(0.85, 0.85, 0.9)), ("Shadow", C(0, 0, 0, 0.5)), ("Debris", C(0.4, 0.4, 0.45)),
    ("Flash", C(1, 1, 1, 0.6)), ("Flag", C(1, 1, 1))]}
# Glowing things (countdown and start lights, markers) keep their colour
# under any light.
glow_shader = pre.add({"class": "Shader", "id": 10, "import": {"source": "Shaders/Glow.shadertext"}})
pre.by_id[mats["Glow"]]["m_Shader"] = R(glow_shader)
mats["Shade"] = pre.add({"class": "Material", "id": pre.new(), "m_Name": "Shade", "m_Shader": R(shade_shader),
                         "m_SavedProperties": {"m_TexEnvs": [], "m_Floats": [],
                                               "m_Colors": [{"first": {"name": "_Color"}, "second": C(0, 0, 0, 0.5)}]}})


def emitter(g, size=(0.2, 0.3), energy=(0.2, 0.3), emission=5, velocity=(0, 0, -3)):
    return pre.comp(g, 15, "EllipsoidParticleEmitter", minSize=size[0], maxSize=size[1], minEnergy=energy[0],
                    maxEnergy=energy[1], minEmission=emission, maxEmission=emission,
                    localVelocity=V(*velocity), m_Ellipsoid=V(0.1, 0.1, 0.1))


FAR = -2000
thr_g, thr_t = pre.go("Thruster", (FAR, 0, 0))
a = emitter(thr_g)
b = emitter(thr_g, size=(0.4, 0.5))
pre.comp(thr_g, 26, "ParticleRenderer", m_Materials=[S(MAT_EFFECTS)])
pre.mb(thr_g, "ThrusterEffect", glowMaterial=R(mats["Glow"]), flameEmitter=R(a), glowEmitter=R(b),
       burstClip=S(CLIP["ThrusterBurst"]))

spk_g, spk_t = pre.go("Sparks", (FAR, 0, 10))
a = emitter(spk_g, velocity=(0, 2, 0))
b = emitter(spk_g, velocity=(0, 3, 0))
pre.comp(spk_g, 26, "ParticleRenderer", m_Materials=[S(MAT_EFFECTS)])
pre.mb(spk_g, "ScrapeSparks", emitterA=R(a), emitterB=R(b), scrapeClip=S(CLIP["Scrape"]))

# At the origin: a vehicle parents its shadow where it was made, and the
# carousel's display copies, which never move it, are made at the origin.
sh_g, sh_t = pre.go("Shadow")
blob_g, _ = pre.go("Blob", (0, 0.05, 0), parent=sh_t, scale=(1.6, 0.02, 2.4))
pre.cube(blob_g, R(mats["Shadow"]), cube)

puff_g, puff_t = pre.go("Puff", (FAR, 0, 30))
emitter(puff_g, size=(0.6, 1.0), energy=(0.4, 0.6), emission=20, velocity=(0, 1, 0))
pre.comp(puff_g, 26, "ParticleRenderer", m_Materials=[S(MAT_EFFECTS)])
pre.mb(puff_g, "TimedSelfDestruct", delay=1.0)

deb_g, deb_t = pre.go("Debris", (FAR, 0, 40))
for i in range(4):
    pg, _ = pre.go("Piece %d" % i, ((i % 2) - 0.5, 0.5 + (i // 2) * 0.5, 0), parent=deb_t, scale=(0.5, 0.4, 0.7))
    pre.cube(pg, R(mats["Debris"]), cube)
    pre.comp(pg, 54, "Rigidbody")
    pre.box(pg)
    pre.mb(pg, "DebrisPiece", vanishPrefab=R(puff_t),
           clips=[S(CLIP["Debris1"]), S(CLIP["Debris2"]), S(CLIP["Debris3"])])

# Three vehicles from primitives: the faster the harder to hold.
VEHICLES = [("Vehicle1", "Vehicle1", 110, 70), ("Vehicle2", "Vehicle2", 130, 80), ("Vehicle3", "Vehicle3", 150, 90)]
vehicle_prefabs = []
for n, (name, mat, top, start) in enumerate(VEHICLES):
    g, t = pre.go(name, (FAR, 0, 100 + 20 * n))
    pre.comp(g, 143, "CharacterController", m_Height=2, m_Radius=1, m_Center=V(0, 1.1, 0))
    vis_g, vis_t = pre.go("Visual", parent=t)
    mod_g, mod_t = pre.go("Model", parent=vis_t)
    roll_g, roll_t = pre.go("Roll", parent=mod_t)
    mounts = [pre.go("Mount " + s, (x, 0.45, -1.1), parent=roll_t)[1] for s, x in (("L", -0.45), ("R", 0.45))]
    body_g, _ = pre.go("Body", (0, 0.45, 0), parent=roll_t, scale=(1.3, 0.45, 2.2))
    pre.cube(body_g, R(mats[mat]), cube)
    nose_g, _ = pre.go("Nose", (0, 0.35, 1.3), parent=roll_t, scale=(0.9, 0.3, 0.6))
    pre.cube(nose_g, R(mats[mat]), cube)
    cab_g, _ = pre.go("Cabin", (0, 0.8, -0.2), parent=roll_t, scale=(0.8, 0.35, 0.9))
    pre.cube(cab_g, R(mats["Glass"]), cube)
    # The pods take the body material, which the game shades by the ground
    # under the vehicle; the rest keeps the vehicle's colour.
    shell = material(name + "Shell", C(1, 1, 1))
    for side, x in (("L", -0.75), ("R", 0.75)):
        pod_g, _ = pre.go("Pod " + side, (x, 0.35, -0.5), parent=roll_t, scale=(0.3, 0.3, 1.4))
        pre.cube(pod_g, R(shell), cube)
    if n >= 1:
        fin_g, _ = pre.go("Fin", (0, 0.9, -0.9), parent=roll_t, scale=(0.1, 0.5, 0.5))
        pre.cube(fin_g, R(mats["Trim"]), cube)
    if n == 2:
        wing_g, _ = pre.go("Wing", (0, 1.1, -1.0), parent=roll_t, scale=(1.8, 0.08, 0.4))
        pre.cube(wing_g, R(mats["Trim"]), cube)
    pre.mb(g, "ChargeGauge", material=R(mats["Gauge"]), margin=0.05)
    pre.mb(g, "VehicleEntity", bodyMaterial=R(shell), debrisPrefab=R(deb_t), sparksPrefab=R(spk_t),
           puffPrefab=R(puff_t), visualRoot=R(vis_t), modelPivot=R(mod_t), rollPivot=R(roll_t),
           thrusterMounts=[R(m) for m in mounts], thrusterPrefab=R(thr_t), shadowPrefab=R(sh_t),
           debrisClips=[S(CLIP["Debris1"]), S(CLIP["Debris2"]), S(CLIP["Debris3"])], engineClip=S(CLIP["Engine"]),
           crashConeAngle=20, inputEnabled=True, groundMask={"m_Bits": 1 << 9},
           previewTexture=S(TEX_PREVIEWS[n]), maxTargetSpeed=top, startTargetSpeed=start, secondRating=top - 20, fourthRating=top,
           maxSteerAngle=45, tiltDeadZone=0.05, steerSensitivity=2, headingResponse=5, modelResponse=10,
           airPitchTarget={"x": 0.21643961, "y": 0, "z": 0, "w": 0.976296})
    vehicle_prefabs.append(t)

# Course pieces.
# The orb takes its local position at awake as its home, where every restore
# puts it back: the template stands where the orb belongs in its chunk (the
# middle cell, a unit up), not far away with the other templates. It is its
# own visual, so an orb collected (shrunk to nothing) comes back whole.
ORB_HOME = (5 // 2 + 0.5) * 3
orb_g, orb_t = pre.go("Orb", (ORB_HOME, 1, ORB_HOME))
pre.comp(orb_g, 135, "SphereCollider", m_Radius=0.6, m_IsTrigger=True, m_Center=V(0, 0, 0))
ball_g, _ = pre.go("Ball", parent=orb_t, scale=(0.7, 0.7, 0.7))
pre.cube(ball_g, R(mats["Orb"]), sphere)
pre.mb(orb_g, "OrbEntity", orbVisual=R(orb_t), collectable=True)

flash_g, flash_t = pre.go("GateFlash", (FAR, 0, 220))
emitter(flash_g, size=(1, 1.5), energy=(0.2, 0.3), emission=30, velocity=(0, 2, 0))
pre.comp(flash_g, 26, "ParticleRenderer", m_Materials=[S(MAT_EFFECTS)])
pre.mb(flash_g, "TimedSelfDestruct", delay=0.6)

burst_g, burst_t = pre.go("Burst", (FAR, 0, 230))
bb_g, _ = pre.go("Billboard", parent=burst_t, scale=(4, 4, 4))
pre.cube(bb_g, S(MAT_BURST), cube)
pre.mb(burst_g, "SpriteSheetBurst", billboard=R(bb_g), material=S(MAT_BURST), columns=4, rows=4,
       clips=[S(CLIP["Burst1"]), S(CLIP["Burst2"])])

gate_g, gate_t = pre.go("Jump", (FAR, 0, 240))
pre.box(gate_g, (3, 3, 0.4), (0, 2.5, 0), trigger=True)
gv_g, gv_t = pre.go("Gate", parent=gate_t)
for x in (-1.4, 1.4):
    pg, _ = pre.go("Post", (x, 1.5, 0), parent=gv_t, scale=(0.2, 3, 0.2))
    pre.cube(pg, R(mats["Gate"]), cube)
bar_g, _ = pre.go("Bar", (0, 3, 0), parent=gv_t, scale=(3, 0.25, 0.2))
pre.cube(bar_g, R(mats["Gate"]), cube)
ramp_g, _ = pre.go("Ramp", (0, 0.4, -1.5), parent=gate_t, rot=(-0.1305262, 0, 0, 0.9914449), scale=(2.6, 0.3, 3))
pre.cube(ramp_g, R(mats["Ramp"]), cube)
pre.mb(gate_g, "JumpEntity", gateVisual=R(gv_g), flashPrefab=R(flash_t), burstPrefab=R(burst_t),
       jumpClips=[S(CLIP["Jump"])])

bump_g, bump_t = pre.go("Bumper", (FAR, 0, 260), tag=20001)
pre.comp(bump_g, 136, "CapsuleCollider", m_Radius=0.8, m_Height=2, m_Center=V(0, 1, 0))
bv_g, _ = pre.go("BumperVisual", (0, 1, 0), parent=bump_t, scale=(1.6, 1, 1.6))
pre.cube(bv_g, R(mats["Bumper"]), cylinder)
pre.mb(bump_g, "BumperEntity")

smash_g, smash_t = pre.go("SmashBlock", (FAR, 0, 280), tag=20001)
pre.box(smash_g, (2, 2, 2), (0, 1, 0))
sv_g, _ = pre.go("BlockVisual", (0, 1, 0), parent=smash_t, scale=(2, 2, 2))
pre.cube(sv_g, R(mats["Block"]), cube)
pre.mb(smash_g, "SmashBlock", blockVisual=R(sv_g), flashPrefab=R(flash_t), burstPrefab=R(burst_t),
       smashClips=[S(CLIP["Smash1"]), S(CLIP["Smash2"])])

roll_g, roll_t = pre.go("RollingBlock", (FAR, 0, 300))
piv_g, piv_t = pre.go("Pivot", parent=roll_t)
rb_g, rb_t = pre.go("Block", (0, 1, 0), parent=piv_t, tag=20001)
pre.box(rb_g, (2, 2, 2))
rbv_g, _ = pre.go("BlockVisual", parent=rb_t, scale=(2, 2, 2))
pre.cube(rbv_g, R(mats["Block"]), cube)
rsm = pre.mb(rb_g, "SmashBlock", blockVisual=R(rbv_g), flashPrefab=R(flash_t), burstPrefab=R(burst_t),
             smashClips=[S(CLIP["Smash1"]), S(CLIP["Smash2"])])
pre.mb(roll_g, "RollingBlock", block=R(rb_t), pivot=R(piv_t), smashPart=R(rsm), rollClip=S(CLIP["Roll"]))

deco_g, deco_t = pre.go("Decoration", (FAR, 0, 320))
start_props = []
WALL_TAG = 20000
for i, (name, scale, mesh, mat) in enumerate([
        ("Flag L", (0.2, 4, 0.2), cube, "Flag"), ("Flag R", (0.2, 4, 0.2), cube, "Flag"),
        ("Banner", (8, 0.6, 0.2), cube, "Gate"), ("Cone", (0.6, 0.4, 0.6), cylinder, "Gate"),
        ("Light", (0.5, 0.5, 0.5), sphere, "Glow")]):
    g, t = pre.go("Start " + name, (FAR, 0, 340 + 10 * i))
    # The start layout puts the cone and the light on the middle column, the
    # one the vehicle starts on and drives straight down: their visuals
    # stand 1.2 cells to the side (the chunk scales a prop by the cell
    # size), on the next column, clear of the vehicle's.
    aside = 1.2 if name in ("Cone", "Light") else 0
    # The cylinder is two units tall about its middle, the cube and the
    # sphere one: each stands on the ground.
    tall = 2 if mesh == cylinder else 1
    if name == "Banner":
        # The banner spans every lane: it hangs well above the vehicles (its
        # lower edge two cells up), never across their way.
        vg, _ = pre.go("Visual", (0, 2 + scale[1] / 2, 0), parent=t, scale=scale)
        pre.cube(vg, R(mats[mat]), mesh)
    else:
        # What stands on the ground can be driven into: it collides as the
        # world's blocks do (a wall to the vehicle, crashed into head-on and
        # scraped along otherwise).
        vg, _ = pre.go("Visual", (aside, scale[1] * tall / 2, 0), parent=t, scale=scale, tag=WALL_TAG)
        pre.cube(vg, R(mats[mat]), mesh)
        pre.box(vg, (1, tall, 1))
    start_props.append(t)

# A row of the results' statistics: label, value and a new-record star,
# stored hidden: the row blinks it only for a new record.
def stat_row_prefab(name, z, marker_shown=True, half_width=2.8):
    row_g, row_t = pre.go(name, (FAR, 0, z))
    row_texts = []
    for part, x, anchor in (("Label", -half_width, 0), ("Value", half_width, 2)):
        g, t = pre.go(part, (x, 0, 0), parent=row_t)
        pre.comp(g, 33, "MeshFilter")
        pre.comp(g, 23, "MeshRenderer", m_Materials=[S(MAT_FONT2)])
        row_texts.append(pre.mb(g, "SpriteText", font=S(FONT2), text="", anchor=anchor, alignment=anchor,
                                characterSize=0.3, fontGridTexels=GRID_TEXELS[FONT2]))
    fol_g, fol_t = pre.go("Follower", parent=row_t)
    # The screens move a row's own children to their layer; the marker below
    # them is on it from the start. The follower stands just after the
    # label's end: the marker (a sphere 0.25 across) stands its radius on,
    # clear of the last letter.
    mark_g, mark_t = pre.go("Marker", (0.125, 0, 0), parent=fol_t, scale=(0.25, 0.25, 0.05), layer=UI_LAYER, active=0)
    if marker_shown:
        pre.cube(mark_g, R(mats["Glow"]), sphere)
    pre.mb(row_g, "StatRowView", label=R(row_texts[0]), valueText=R(row_texts[1]), follower=R(fol_t),
           marker=R(mark_t))
    return row_t


stat_row_t = stat_row_prefab("StatRow", 400)

# ---------------------------------------------------------------- Loader
loader = File(100)
# Far below the tracks: the race camera never sees it. Its camera draws
# after every camera of the levels loaded behind it (the race's view and
# HUD among them), so the loading screen covers them until the levels say
# they are ready and remove it; they draw (and meet their materials) under it.
lg, lt = loader.go("Loader", (0, -1000, 0))
lc_g, lc_t = loader.go("Loader Camera", (0, 0, -10), parent=lt)
loader.comp(lc_g, 20, "Camera", m_ClearFlags=2, orthographic=1, **{"orthographic size": 4.8},
            **{"near clip plane": 0.3, "far clip plane": 50, "m_Depth": 50,
               "m_BackGroundColor": C(0.078, 0.106, 0.188)})
text(loader, "Loading", (0, -3.2, 0), lt, "LOADING", size=0.35)
lb_g, _ = loader.go("Backdrop", (0, 0, 5), parent=lt, rot=(-0.7071068, 0, 0, 0.7071068), scale=(0.64, 1, 0.96))
loader.cube(lb_g, P(backdrop_mat), P(plane))

# ---------------------------------------------------------------- Menu
# Kit buttons drawn from the UI sheet (512 x 512).
def sheet_clips(x, y, w, h):
    uv = {"x": x / 512.0, "y": 1 - (y + h) / 512.0, "width": w / 512.0, "height": h / 512.0}
    return [{"name": n, "framePaths": [], "frameGUIDs": [], "frames": [{"uvs": uv}]}
            for n in ("Normal", "Over", "Active", "Disabled")]


# The menu's seven stops stand in one row along x, every screen facing -z
# at z = 0 and its anchor 10 units in front of it, where the rig's camera
# stands looking +z. A flight faces its direction of travel, and going back
# follows the same path reversed; so every path leaves its stop straight
# backwards (-z), swings round behind the row and comes in straight
# forwards (+z): both ways the rig arrives looking at the screen. The scene
# check GameMenuTour tours these stops and paths from the written level: run
# its make_level.py again after changing them (game_menu_tour_level_current
# fails until then).
MENU_STOPS = [  # name, x, the stop going back leads to
    ("start", 0, ""), ("select", 20, "start"), ("settings", -20, "start"), ("extras", -40, "start"),
    ("stats", -60, "extras"), ("about", -80, "extras"), ("wallpapers", -100, "extras")]
MENU_VIEW = 10


# Three points in a line at each end make the path's first and last
# sections straight, so the rig faces straight along them for as long as it
# is in them, however coarse the frames.
def menu_path(x_from, x_to):
    v = -MENU_VIEW
    swing = 4 + abs(x_to - x_from) / 10.0
    return [V(x_from, 0, v), V(x_from, 0, v - 5), V(x_from, 0, v - 10),
            V((x_from + x_to) / 2.0, 2, v - 10 - swing),
            V(x_to, 0, v - 10), V(x_to, 0, v - 5), V(x_to, 0, v)]


# A list line of the menu's list screens, cloned by the screens: an orange
# bar like the title's buttons (a strip of the UI sheet of its own, clear of
# its neighbours, so that none bleeds into its edge), its origin at the
# bar's left end and its label in the bar's middle. The marker after the
# label and the highlight are empty: the bar itself shows the line.
ENTRY_WIDTH, ENTRY_HEIGHT = 4.5, 0.7


def list_entry(f, name, pos, parent=None, materials=None):
    e_g, e_t = f.go(name, pos, parent=parent, layer=UI_LAYER)
    ui = (materials or (S(MAT_UI),))[0]
    f.comp(e_g, 33, "MeshFilter")
    f.comp(e_g, 23, "MeshRenderer", m_Materials=[ui])
    # The entry reshapes its touch box once to 0.7 of its height, raised by
    # 0.13: it then covers the bar.
    f.box(e_g, (ENTRY_WIDTH, ENTRY_HEIGHT / 0.7, 0.2), (ENTRY_WIDTH / 2, -0.13, 0))
    label = caption(f, e_t, (ENTRY_WIDTH / 2, 0, 0), layer=UI_LAYER)
    b = f.mb(e_g, "SoundStateButton", stateClips=sheet_clips(136, 384, 368, 64), width=ENTRY_WIDTH,
             height=ENTRY_HEIGHT, anchor=3, textAnchorPoint=4, textAlign=1, textObject=R(label),
             pressClip=S(CLIP["Click"]), reacts=True)
    mk_g, mk_t = f.go("Marker", (0, 0, -0.05), parent=e_t, layer=UI_LAYER)
    hl_g, hl_t = f.go("Highlight", (0, 0, 0.05), parent=e_t, layer=UI_LAYER)
    return e_t, f.mb(e_g, "ListEntry", marker=R(mk_t), highlight=R(hl_t), button=R(b))


# The menu's layout on its camera's 6.4 x 9.6 view (the 320 x 480 points of
# a phone; a taller or wider screen shows more around it): every screen's
# title a margin under the top edge, the plates 0.3 in from the sides, every
# back entry at one height over the bottom edge. A list screen places its
# entries from its panel by fixed steps (entry 0.97, spacer 0.12, a 0.97 gap
# before the back entry; 0.95 and 0.1 on the pages that have content above
# the back entry at 7.5): the panels stand where these put the first entry
# under the title and the back entry at its height.
TITLE_TOP = 4.3
PLATE_TOP, PLATE_WIDTH = 3.6, 5.8
BACK_Y = -4.05
PAGE_PANEL_Y = BACK_Y + 7.5 + 0.1


def menu_list_prefabs():
    e_t, _ = list_entry(pre, "ListEntry", (FAR, 0, 500))
    sp_g, sp_t = pre.go("ListSpacer", (FAR, 0, 510), layer=UI_LAYER)
    return e_t, sp_t


def build_menu():
    menu = File(100)
    rig_g, rig_t = menu.go("Rig")
    cam_g, cam_t = ui_camera(menu, "Main Camera", 0, 2, pos=(0, 0, 0))
    menu.by_id[cam_t]["m_Father"] = R(rig_t)
    menu.by_id[rig_t]["m_Children"] = [R(cam_t)]
    cam = [c for c in menu.objs if c["class"] == "Camera"][0]["id"]
    menu.comp(cam_g, 81, "AudioListener")
    fol_g, _ = menu.go("Follower")
    sun_g, _ = menu.go("Sun", (0, 30, 0), rot=(0.3535534, 0.3535534, -0.1464466, 0.8535534))
    menu.comp(sun_g, 108, "Light", m_Type=1, m_Color=C(1, 0.97, 0.9), m_Intensity=0.6)
    ui_g, _ = menu.go("UI Manager")
    # The kit's rays meet the screens' controls only, not the scroll areas'
    # and the carousel's touch boxes.
    menu.mb(ui_g, "UIManager", controlFont=S(FONT2), controlFontMaterial=S(MAT_FONT2),
            cameraEntries=[{"camera": R(cam), "hitLayers": {"m_Bits": 1 << UI_LAYER}, "rayLength": 100}])
    nav_g, nav_t = menu.go("Navigator")
    stop_x = {name: x for name, x, _ in MENU_STOPS}
    anchors, paths = {}, {}
    for name, x, back in MENU_STOPS:
        anchors[name] = menu.go(name + " anchor", (x, 0, -MENU_VIEW), parent=nav_t)[1]
        if back:
            paths[name] = "menu." + name
            p_g, _ = menu.go(name + " path", parent=nav_t)
            menu.mb(p_g, "TweenPath", pathLabel=paths[name], pathPoints=menu_path(stop_x[back], x),
                    gizmoTint=C(0, 1, 1), showInGizmos=True)
    entry_prefab, spacer_prefab = menu_list_prefabs()
    shade = P(mats["Shade"])

    def screen(name, stop):
        return menu.go(name, (stop_x[stop], 0, 0), parent=nav_t)

    def button(name, pos, parent, size=0.7):
        g, t = menu.go(name, pos, parent=parent, layer=UI_LAYER)
        menu.comp(g, 33, "MeshFilter")
        menu.comp(g, 23, "MeshRenderer", m_Materials=[S(MAT_UI)])
        menu.box(g, (size * 3, size, 0.2))
        label = caption(menu, t, layer=UI_LAYER)
        return menu.mb(g, "SoundStateButton", stateClips=sheet_clips(0, 0, 192, 64), width=size * 3, height=size,
                       textObject=R(label), pressClip=S(CLIP["Click"]), reacts=True)

    # A list line as the list screens make them (its label sets the touch
    # box from the line's left end on).
    def entry(name, pos, parent):
        return list_entry(menu, name, pos, parent, (S(MAT_UI), P(mats["Glow"]), P(sphere)))[1]

    # The panel of a list screen: its title over a shaded body that the
    # screen stretches down to the list's length; entries hang from its
    # top-left corner. Every screen's title stands at the same height, a
    # margin under the top edge, whatever the panel's place and scale; the
    # plate, where the screen has one, spans from under the title to where
    # the screen's content ends (world heights lo to hi, at the extent the
    # screen gives the body).
    def list_panel(parent, y, scale=1.0, plate=None, extent=None):
        g, t = menu.go("Panel", (-ENTRY_WIDTH / 2 * scale, y, 0), parent=parent, layer=UI_LAYER,
                       scale=(scale, scale, 1))
        title_y = (TITLE_TOP - y) / scale
        title_g, _, title = text(menu, "PanelTitle", (ENTRY_WIDTH / 2, title_y, 0), t, "", size=0.45)
        menu.by_id[menu.by_id[title_g]["m_Component"][0]["second"]["ref"]]["m_LocalScale"] = V(1 / scale, 1 / scale, 1)
        tb = menu.go("TitleBackground", (ENTRY_WIDTH / 2, title_y, 0.2), parent=t)[1]
        body_g, body_t = menu.go("Body", parent=t)
        if plate:
            lo, hi = [(v - y) / scale for v in plate]
            menu.cube(menu.go("Plate", (ENTRY_WIDTH / 2, (lo + hi) / 2 / extent, 0.4), parent=body_t,
                              scale=(PLATE_WIDTH / scale, (hi - lo) / extent, 0.02))[0], shade, P(cube))
        edge = menu.go("LowerEdge", parent=t)[1]
        foot = menu.go("Foot", parent=t)[1]
        return menu.mb(g, "ListPanel", title=R(title), titleBackground=R(tb), body=R(body_t), lowerEdge=R(edge),
                       foot=R(foot))

    def list_fields(parent, y, **panel):
        return dict(panel=R(list_panel(parent, y, **panel)), spacerPrefab=P(spacer_prefab),
                    entryPrefab=P(entry_prefab), entryButtons=[], active=True)

    # A popup that covers the screen while it works.
    def busy(parent):
        g, t = menu.go("Busy", (0, 0, -0.5), parent=parent, layer=UI_LAYER)
        bg_g, _ = menu.go("Background", (0, 0, 0.2), parent=t, scale=(7, 10, 0.1), layer=UI_LAYER)
        menu.cube(bg_g, shade, P(cube))
        box_g, box_t = menu.go("Box", parent=t, layer=UI_LAYER)
        text(menu, "Wait", (0, 0, 0), box_t, "...", size=0.6)
        return menu.mb(g, "PopupPanel", background=R(bg_g), panel=R(box_t))

    # A scrolled area: a fixed frame, the moving content under it and a
    # touch box on the scroll layer.
    def scroll_area(parent, top, height):
        fr_g, fr_t = menu.go("Frame", (0, top, -0.1), parent=parent)
        c_g, c_t = menu.go("Content", parent=fr_t, layer=UI_LAYER)
        touch_g, _ = menu.go("Touch", (0, -height / 2.0, 0.3), parent=fr_t, layer=SCROLL_LAYER)
        menu.box(touch_g, (6, height, 0.1))
        return fr_t, c_t, touch_g

    def scroller(g, content):
        return menu.mb(g, "DragScroller", content=R(content), inputCamera=R(cam), touchMask=1 << SCROLL_LAYER,
                       active=True, lockX=True, tickDistance=2, dragFollow=10, releaseFollow=5,
                       autoStartPending=False, autoDirection=1)

    screens = {}
    # Title: the name and four buttons.
    title_g, title_t = screen("Title", "start")
    text(menu, "Line1", (0, 3.0, 0), title_t, "VEXEL", size=0.8)
    text(menu, "Line2", (0, 2.1, 0), title_t, "RACER", size=0.8)
    tb = [button("Button%d" % (i + 1), (0, 0.4 - 1.1 * i, 0), title_t) for i in range(4)]
    # A tip under the buttons, one of four picked at start; the label sets
    # its own character size, so a parent scales it down.
    tip_g, tip_t = menu.go("Tip", (0, -4.0, 0), parent=title_t, scale=(0.3, 0.3, 1))
    tip_text = text(menu, "TipText", (0, 0, 0), tip_t, "", size=0.85)[2]
    menu.mb(tip_g, "RandomTipLabel", text=R(tip_text), textCount=4)
    screens["start"] = menu.mb(title_g, "TitleScreen", button1=R(tb[0]), button2=R(tb[1]), button3=R(tb[2]),
                               button4=R(tb[3]), menuMusic=S(MUSIC["Calm"]))

    # Vehicle selection, with the carousel behind it.
    sel_x = stop_x["select"]
    sel_g, sel_t = screen("Select", "select")
    stexts = {}
    for name, pos, size in [("Caption1", (0, 4.2, 0), 0.3), ("Description", (0, 2.9, 0), 0.3),
                            ("Caption2", (-1.55, -1.45, 0), 0.25), ("Caption3", (1.55, -1.45, 0), 0.25),
                            ("Caption4", (0, -2.35, 0), 0.3)]:
        stexts[name] = text(menu, name, pos, sel_t, "", size=size)[2]
    np_g, np_t = menu.go("NamePanel", (0, 3.5, 0), parent=sel_t)
    np_title = text(menu, "PanelTitle", (0, 0, 0), np_t, "", size=0.5)[2]
    np_parts = {n: menu.go(n, parent=np_t)[1] for n in ("TitleBackground", "Body", "LowerEdge", "Foot")}
    np_id = menu.mb(np_g, "ListPanel", title=R(np_title), titleBackground=R(np_parts["TitleBackground"]),
                    body=R(np_parts["Body"]), lowerEdge=R(np_parts["LowerEdge"]), foot=R(np_parts["Foot"]))
    # The two stats as gauges under their captions: a frame with marks at
    # its thirds, and the bar the screen scales by the stat over its full
    # scale (100 and 90), turned to grow to the right from the frame's left
    # end. The frames read up to the largest stat of the vehicles (a top
    # speed of 150, a start speed of 90), so a bar never leaves its frame.
    bars = []
    gauge_w, gauge_h, gauge_y = 2.4, 0.24, -1.95
    for name, x, full in (("Bar1", -1.55, 1.5), ("Bar2", 1.55, 1.0)):
        fr_g, fr_t = menu.go(name + "Frame", (x, gauge_y, 0.05), parent=sel_t)
        menu.cube(menu.go("Border", (0, 0, 0.02), parent=fr_t, scale=(gauge_w + 0.08, gauge_h + 0.08, 0.02))[0],
                  P(mats["Prop"]), P(cube))
        menu.cube(menu.go("Track", parent=fr_t, scale=(gauge_w, gauge_h, 0.02))[0], P(mats["Trim"]), P(cube))
        for k in (1, 2, 3):
            menu.cube(menu.go("Mark", (-gauge_w / 2 + gauge_w * k / 3.0, 0, -0.1), parent=fr_t,
                              scale=(0.03, gauge_h, 0.02))[0], P(mats["Prop"]), P(cube))
        bg, bt = menu.go(name, (x - gauge_w / 2, gauge_y, 0), parent=sel_t, rot=(0, 0, -0.7071068, 0.7071068),
                         scale=(1, 0, 1))
        cg, _ = menu.go("Fill", (0, gauge_w / full / 2, 0), parent=bt, scale=(gauge_h, gauge_w / full, 0.1))
        menu.cube(cg, P(mats["Gauge"]), P(cube))
        bars.append(bt)
    # The chosen vehicle's picture, top left, on an unlit quad that the
    # screen gives the picture.
    pv_mat = pre.add({"class": "Material", "id": pre.new(), "m_Name": "Preview", "m_Shader": R(unlit),
                      "m_SavedProperties": {"m_TexEnvs": [], "m_Floats": [], "m_Colors": []}})
    pv_g, _ = menu.go("Preview", (-2.35, 3.6, 0), parent=sel_t, rot=(-0.7071068, 0, 0, 0.7071068),
                      scale=(0.16, 1, 0.12))
    menu.comp(pv_g, 33, "MeshFilter", m_Mesh=P(plane))
    preview = menu.comp(pv_g, 23, "MeshRenderer", m_Materials=[P(pv_mat)])
    start_entry = entry("Start", (-ENTRY_WIDTH / 2, BACK_Y + 0.9, 0), sel_t)
    back_entry = entry("Back", (-ENTRY_WIDTH / 2, BACK_Y, 0), sel_t)
    # The carousel; its markers and table on the layers it casts its rays
    # against. The table turns in its own plane (its local rotation is a
    # turn about y alone), which a parent tips 30 degrees towards the
    # camera: level, it would be seen edge-on and the finger's rays would
    # miss it. Its touch box is the table's top, flat, inside the disk's
    # rim and behind the screen's buttons.
    # The chosen vehicle sinks 0.8 into the table at the front and the others
    # rise with their distance from it, so the disk's top lies where the
    # chosen one lands, and a pedestal (whose own renderer only carries the
    # glow the carousel sets) is a thin disc on the disk.
    ped_g, ped_t = menu.go("Pedestal", (0, -50, 0), active=0)
    menu.comp(ped_g, 33, "MeshFilter")
    menu.comp(ped_g, 23, "MeshRenderer", m_Materials=[P(mats["Glow"])])
    disc_g, _ = menu.go("Disc", (0, -1.5, 0), parent=ped_t, scale=(1, 0.05, 1))
    menu.cube(disc_g, P(mats["Prop"]), P(cylinder))
    mk_g, mk_t = menu.go("Marker", (0, -50, 0), active=0, layer=MARKER_LAYER)
    menu.box(mk_g, (2, 1, 3))
    tilt_g, tilt_t = menu.go("Turntable", (sel_x, 0.8, 4), rot=(-0.2588190, 0, 0, 0.9659258))
    disk_g, disk_t = menu.go("Floor disk", (0, -0.73, 0), parent=tilt_t, scale=(1, 0.05, 1))
    menu.cube(disk_g, P(mats["Ramp"]), P(cylinder))
    car_g, car_t = menu.go("Carousel", parent=tilt_t, layer=TURNTABLE_LAYER)
    menu.box(car_g, (4.8, 0, 4.8))
    menu.mb(car_g, "VehicleCarousel", selectionReceiver=R(sel_g), pedestalPrefab=R(ped_t), markerPrefab=R(mk_t),
            floorDisk=R(disk_t), tickClip=S(CLIP["Tick"]),
            options=[{"vehiclePrefab": P(vehicle_prefabs[i]), "identifier": "vehicle%d" % (i + 1),
                      "levelNumber": i + 1} for i in range(3)],
            tickStep=16, radius=3, displayScale=0.3, selected=-1, inputEnabled=True, inputCamera=R(cam),
            turntableMask=1 << TURNTABLE_LAYER, markerMask=1 << MARKER_LAYER, nearestOption=-1)
    screens["select"] = menu.mb(sel_g, "VehicleSelectScreen", caption1=R(stexts["Caption1"]), namePanel=R(np_id),
                                description=R(stexts["Description"]), caption2=R(stexts["Caption2"]),
                                caption3=R(stexts["Caption3"]), caption4=R(stexts["Caption4"]),
                                statBar1=R(bars[0]), statBar2=R(bars[1]), preview=R(preview),
                                startEntry=R(start_entry), backEntry=R(back_entry), active=True)

    # Settings: sound, music, vibration and the progress reset.
    set_g, set_t = screen("Settings", "settings")
    # The first entry's top 0.53 under the panel (the list starts at -0.3):
    # 0.35 under the title.
    screens["settings"] = menu.mb(set_g, "SettingsScreen", busyIndicator=R(busy(set_t)), cursor=-0.3,
                                  **list_fields(set_t, 2.97))

    # Extras: six entries to the tutorial, the statistics, the game
    # service's views, the about page and the wallpapers.
    ex_g, ex_t = screen("Extras", "extras")
    # Seven entries and the gap reach 8.33 from the first's top to the back
    # entry's foot, more than the 7.8 between the title and the bottom
    # margin: the panel is a little smaller (the title keeps its size).
    screens["extras"] = menu.mb(ex_g, "ExtrasScreen", cursor=0, **list_fields(ex_t, 3.28, scale=0.94))

    # Statistics: a scrolled list of rows above the back entry.
    st_g, st_t = screen("Stats", "stats")
    # Seventeen rows of 0.4 from 3.35 end 0.15 over the plate's foot.
    _, rows_t, _ = scroll_area(st_t, 3.35, 6.4)
    # The menu's rows have no new-record marker to show.
    # Its rows stay inside the plate: label and value 0.3 in.
    menu_row = stat_row_prefab("MenuStatRow", 410, marker_shown=False, half_width=PLATE_WIDTH / 2 - 0.3)
    screens["stats"] = menu.mb(st_g, "StatsScreen", rowPrefab=P(menu_row), rowsParent=R(rows_t),
                               scroller=R(scroller(st_g, rows_t)), rowHeight=0.4, cursor=0,
                               **list_fields(st_t, PAGE_PANEL_Y, plate=(-3.5, PLATE_TOP), extent=6.95))

    # The about page: the text, scrolled, and two links.
    ab_g, ab_t = screen("About", "about")
    _, page_t, _ = scroll_area(ab_t, 3.2, 4.0)
    body = text(menu, "Body", (0, 0, 0), page_t, "", size=0.28)[2]
    # Wide enough for "Website" in the control font with room to spare.
    links = [button("Link%d" % (i + 1), (-1.3 + 2.6 * i, -1.6, 0), ab_t, size=0.65) for i in range(2)]
    screens["about"] = menu.mb(ab_g, "TextPageScreen", linkButton1=R(links[0]), linkButton2=R(links[1]),
                               pageText=S(TEXT_ABOUT), pageBody=R(body), scroller=R(scroller(ab_g, page_t)),
                               cursor=0, **list_fields(ab_t, PAGE_PANEL_Y, plate=(-2.35, PLATE_TOP), extent=6.95))

    # Wallpapers: three pictures to save.
    wp_g, wp_t = screen("Wallpapers", "wallpapers")
    # Three pictures of the wallpapers' shape side by side inside the plate.
    wbuttons = []
    pw, ph, py = 1.7, 2.55, 1.95
    for i in range(3):
        g, t = menu.go("Wallpaper%d" % (i + 1), ((i - 1) * (pw + 0.2), py, 0), parent=wp_t, layer=UI_LAYER)
        menu.comp(g, 33, "MeshFilter")
        menu.comp(g, 23, "MeshRenderer", m_Materials=[S(MAT_UI)])
        menu.box(g, (pw, ph, 0.2))
        wbuttons.append(menu.mb(g, "SoundStateButton", stateClips=sheet_clips(0, 192, 128, 128), width=pw,
                                height=ph, pressClip=S(CLIP["Click"]), reacts=True))
        pic_g, _ = menu.go("Picture", (0, 0, -0.05), parent=t, rot=(-0.7071068, 0, 0, 0.7071068),
                           scale=((pw - 0.25) / 10, 1, (ph - 0.3) / 10), layer=UI_LAYER)
        menu.cube(pic_g, P(backdrop_mat), P(plane))
    screens["wallpapers"] = menu.mb(wp_g, "WallpaperScreen", wallpaperButtons=[R(b) for b in wbuttons],
                                    thumbnails=[S(t) for t in TEX_THUMBS], busyIndicator=R(busy(wp_t)),
                                    cursor=0, **list_fields(wp_t, PAGE_PANEL_Y, plate=(0.3, PLATE_TOP), extent=6.65))

    menu.mb(nav_g, "MenuNavigator", rig=R(rig_g), follower=R(fol_g), speed=100,
            stops=[{"name": name, "screen": R(screens[name]), "anchor": R(anchors[name]),
                    "pathName": paths.get(name, ""), "backName": back} for name, _, back in MENU_STOPS],
            ambientColor=C(0.45, 0.45, 0.5), fogColor=C(0.078, 0.106, 0.188))
    return menu


menu = build_menu()

# ---------------------------------------------------------------- Race
race = File(100)
rig_g, rig_t = race.go("CameraRig", (0, 12, -20))
src_g, src_t = race.go("Shake source", parent=rig_t)
tgt_g, tgt_t = race.go("Shake target", parent=rig_t)
cam_g, cam_t = race.go("Main Camera", parent=tgt_t, tag=MAIN_CAMERA_TAG)
cam = race.comp(cam_g, 20, "Camera", m_ClearFlags=2, m_BackGroundColor=C(0.6, 0.7, 0.8),
                **{"field of view": 30, "near clip plane": 0.5, "far clip plane": 160, "m_Depth": 0})
race.comp(cam_g, 81, "AudioListener")
rig = race.mb(rig_g, "CameraRig", cameras=[R(cam)], shakeSource=R(src_g), shakeTarget=R(tgt_g),
              obstacleMask={"m_Bits": 1 << 8})
light_g, _ = race.go("Sun", (0, 30, 0), rot=(0.3535534, 0.3535534, -0.1464466, 0.8535534))
race.comp(light_g, 108, "Light", m_Type=1, m_Color=C(1, 0.97, 0.9), m_Intensity=0.6)
fl_g, _ = race.go("Flash", (0, -100, 0), scale=(100, 100, 0.1))
race.cube(fl_g, P(mats["Flash"]), P(cube))
race.mb(fl_g, "FlashEffect", material=P(mats["Flash"]), flashClip=S(CLIP["Flash"]))

hud_g, hud_t = ui_camera(race, "HUD Camera", 1, 3, pos=(0, 0, -10))
hud = race.by_id[[c for c in race.objs if c["class"] == "Camera" and c["m_GameObject"]["ref"] == hud_g][0]["id"]]
hud["m_CullingMask"] = {"m_Bits": 1 << UI_LAYER}
hud_cam = hud["id"]
man_g, man_t = race.go("RaceManager", (0, 0, 0), parent=hud_t)
rs_g, rs_t = race.go("RaceScreen", (0, 0, 10), parent=man_t, layer=UI_LAYER)
texts = {}
for name, pos, size, anchor, align, value in [
        ("Title1", (-3, 4.4, 0), 0.25, 0, 0, ""), ("Score", (-3, 4.0, 0), 0.45, 0, 0, "0"),
        ("Title2", (3, 4.4, 0), 0.25, 2, 2, ""), ("Speed", (3, 4.0, 0), 0.45, 2, 2, "0"),
        ("Points", (0, 1.5, 0), 0.5, 1, 1, ""), ("Chain", (0, 3.2, 0), 0.35, 1, 1, "")]:
    g, t, i = text(race, name, pos, rs_t, value, size=size, anchor=anchor, alignment=align)
    race.by_id[g]["m_Layer"] = UI_LAYER
    texts[name] = i
cd_g, cd_t = race.go("Countdown", (0, 2, 0), parent=rs_t, layer=UI_LAYER)
lights = []
for i in range(3):
    g, t = race.go("Light %d" % i, ((i - 1) * 0.8, 0, 0), parent=cd_t, scale=(0.6, 0.6, 0.1), layer=UI_LAYER)
    race.cube(g, P(mats["Glow"]), P(sphere))
    lights.append(t)
# Kit buttons drawn from the UI sheet (512 x 512), placed on the HUD camera's
# screen by the 640 x 960 layout.
def hud_button(name, rect, pos, size, parent=None, cls="StateButton", wide=False, depth=10):
    # Placed where it stands: a screen placement that keeps x and y, at the
    # camera distance it has (the screen's layout scaling keeps it there).
    g, t = race.go(name, pos, parent=parent or rs_t, layer=UI_LAYER)
    race.comp(g, 33, "MeshFilter")
    race.comp(g, 23, "MeshRenderer", m_Materials=[S(MAT_UI)])
    w = size * 3 if wide else size
    race.box(g, (w, size, 0.2))
    label = {"textObject": R(caption(race, t, layer=UI_LAYER))} if wide else {}
    return race.mb(g, cls, stateClips=sheet_clips(*rect), width=w, height=size, **label,
                   viewCamera=R(hud_cam), screenPlacement={"horizontal": 0, "vertical": 0},
                   screenPosition=V(0, 0, depth), screenPositionSet=False)


pause = hud_button("Pause", (448, 0, 64, 64), (0, 4.1, 0), 0.7)
chain_icon = hud_button("ChainIcon", (256, 128, 64, 64), (-0.8, 3.2, 0), 0.5)
# The material that pulses with the music is kept with the prefabs, loaded
# once: as the race level's own asset, held by the race screen's field, every
# race left one behind. The race level's id for it stays unused, so that its
# other ids stay as they were.
race.new()
beat = pre.add({"class": "Material", "id": pre.new(), "m_Name": "Beat", "m_Shader": R(lit),
                 "m_SavedProperties": {"m_TexEnvs": [], "m_Floats": [],
                                       "m_Colors": [{"first": {"name": "_Color"}, "second": C(1, 1, 1)}]}})
race_id = race.mb(rs_g, "RaceScreen", screenName="Race", scoreText=R(texts["Score"]),
                  titleText1=R(texts["Title1"]), speedText=R(texts["Speed"]), titleText2=R(texts["Title2"]),
                  pointsPopupText=R(texts["Points"]), chainText=R(texts["Chain"]),
                  pauseButton=R(pause), chainIcon=R(chain_icon),
                  countdownObject=R(cd_t), countdownLights=[R(l) for l in lights], beatMaterial=P(beat),
                  explosionPrefab=P(burst_t), orbBurstPrefab=P(flash_t),
                  orbClips=[S(CLIP["Orb1"]), S(CLIP["Orb2"]), S(CLIP["Orb3"])], bumperClips=[S(CLIP["Bumper"])],
                  jumpClips=[S(CLIP["Jump"])], landingClips=[S(CLIP["Landing"])],
                  explosionClips=[S(CLIP["Crash"])], tickClip=S(CLIP["Tick"]), startClip=S(CLIP["Go"]),
                  beepClip=S(CLIP["Beep"]),
                  musicList=[{"name": n, "clip": S(MUSIC[n])} for n in ("Calm", "Race", "Jump", "Landing")],
                  cameraRig=R(rig), tempo=145, firstDelay=0.2, interval=0.9, count=3, baseSpeed=70, rampB=0.2,
                  scoreFactor=1, alive=True, firstEnter=True, firstFrame=True, currentTrack="None",
                  jumpColour=C(1, 0.6, 0.2), orbColour=C(0.3, 0.9, 1.0))
# The pause and results screens over the race, on the HUD camera.
def panel(name):
    g, t = race.go(name, (0, 0, 9), parent=man_t, layer=UI_LAYER)
    bg_g, _ = race.go("Background", (0, 0, 1), parent=t, scale=(7, 10, 0.1), layer=UI_LAYER)
    race.cube(bg_g, P(mats["Shade"]), P(cube))
    return g, t, bg_g


ps_g, ps_t, ps_bg = panel("PauseScreen")
pause_buttons = [hud_button(n, (0, 0, 192, 64), (0, y, 0), 0.8, parent=ps_t, wide=True, depth=9)
                 for n, y in (("Resume", 1.2), ("Restart", 0), ("Quit", -1.2))]
pause_id = race.mb(ps_g, "PauseScreen", screenName="pause", resumeButton=R(pause_buttons[0]),
                   restartButton=R(pause_buttons[1]), quitButton=R(pause_buttons[2]), background=R(ps_bg))

rs2_g, rs2_t, rs2_bg = panel("ResultsScreen")
res_texts = {}
for name, pos, size in [("Title", (0, 3.6, 0), 0.5), ("NewBest", (0, 2.9, 0), 0.35)]:
    g, t, i = text(race, name, pos, rs2_t, "", size=size)
    race.by_id[g]["m_Layer"] = UI_LAYER
    res_texts[name] = i
line_g, line_t = race.go("ScoreLine", (0, 2.2, 0), parent=rs2_t, layer=UI_LAYER)
for name, x, anchor in (("ScoreTitle", -0.1, 2), ("ScoreValue", 0.1, 0)):
    g, t, i = text(race, name, (x, 0, 0), line_t, "", size=0.4, anchor=anchor, alignment=anchor)
    race.by_id[g]["m_Layer"] = UI_LAYER
    res_texts[name] = i
rows_g, rows_t = race.go("Rows", (0, 1.2, 0), parent=rs2_t, layer=UI_LAYER)
# Three buttons across the bottom, a margin in from the screen's sides.
res_buttons = [hud_button(n, (0, 0, 192, 64), (x, -3.6, 0), 0.55, parent=rs2_t, wide=True, depth=9)
               for n, x in (("Replay", -2.0), ("Menu", 0), ("Share", 2.0))]
results_id = race.mb(rs2_g, "ResultsScreen", screenName="results", background=R(rs2_bg), scoreLine=R(line_t),
                     rowContainer=R(rows_t), rowPrefab=P(stat_row_t), titleText=R(res_texts["Title"]),
                     replayButton=R(res_buttons[0]), menuButton=R(res_buttons[1]), shareButton=R(res_buttons[2]),
                     newBestLabel=R(res_texts["NewBest"]), scoreTitle=R(res_texts["ScoreTitle"]),
                     scoreValue=R(res_texts["ScoreValue"]), newBestClips=[S(CLIP["Achievement"])])
rui_g, _ = race.go("UI Manager")
race.mb(rui_g, "UIManager", controlFont=S(FONT2), controlFontMaterial=S(MAT_FONT2),
        cameraEntries=[{"camera": R(hud_cam), "hitLayers": {"m_Bits": 1 << UI_LAYER}, "rayLength": 100}])
race.mb(man_g, "GameScreenManager", screens=[R(race_id), R(pause_id), R(results_id)])
# What the first countdown's end, crash and results draw that the start
# does not, drawn once under the loading screen (added last, so that the
# level's other ids stay as they were).
race.mb(cam_g, "RenderWarmUp", view=R(cam), mesh=P(cube), frames=2,
        materials=[S(MAT_BURST), S(MAT_EFFECTS), P(mats["Debris"]), P(mats["Flash"]), P(mats["Shade"]),
                   P(mats["Glow"]), P(mats["Shadow"]), S(MAT_UI), S(MAT_FONT1), S(MAT_FONT2)],
        effects=[P(thr_t), P(spk_t)],
        shapes=[P(orb_t), P(gate_t), P(bump_t), P(smash_t), P(roll_t), P(deco_t)] + [P(p) for p in start_props])
# The pause screen's title (made last: the other objects keep their IDs).
ps_title_g, _, ps_title = text(race, "Title", (0, 3.6, 0), ps_t, "", size=0.5)
race.by_id[ps_title_g]["m_Layer"] = UI_LAYER
race.by_id[pause_id]["titleText"] = R(ps_title)

# ---------------------------------------------------------------- tracks
PALETTES = {
    1: dict(fogColor=C(0.62, 0.74, 0.86), ambientColor=C(0.55, 0.55, 0.6), shadowColor=C(0.75, 0.75, 0.82),
            highlightColor=C(0.1, 0.1, 0.1, 0), groundColor=C(0.65, 0.8, 0.6), topColor=C(0.95, 0.92, 0.85),
            wallColor1=C(0.8, 0.7, 0.6), wallColor2=C(0.7, 0.6, 0.5), wallColor3=C(0.6, 0.5, 0.45),
            occlusionTint=C(0, 0, 0, 0)),
    2: dict(fogColor=C(0.85, 0.7, 0.55), ambientColor=C(0.6, 0.55, 0.5), shadowColor=C(0.8, 0.7, 0.65),
            highlightColor=C(0.1, 0.08, 0.05, 0), groundColor=C(0.9, 0.75, 0.55), topColor=C(0.95, 0.85, 0.7),
            wallColor1=C(0.85, 0.6, 0.45), wallColor2=C(0.75, 0.5, 0.4), wallColor3=C(0.65, 0.42, 0.35),
            occlusionTint=C(0, 0, 0, 0)),
    3: dict(fogColor=C(0.25, 0.22, 0.4), ambientColor=C(0.45, 0.45, 0.6), shadowColor=C(0.6, 0.6, 0.8),
            highlightColor=C(0.15, 0.1, 0.2, 0), groundColor=C(0.45, 0.5, 0.7), topColor=C(0.8, 0.8, 0.95),
            wallColor1=C(0.55, 0.5, 0.8), wallColor2=C(0.45, 0.4, 0.7), wallColor3=C(0.35, 0.3, 0.6),
            occlusionTint=C(0, 0, 0, 0)),
}
tracks = []
for n in (1, 2, 3):
    tr = File(100)
    g, t = tr.go("Track")
    tr.mb(g, "ChunkPatternSet%d" % n)
    tr.mb(g, "ChunkGridBuilder", defaultVehiclePrefab=P(vehicle_prefabs[0]), decorationPrefab=P(deco_t),
          groundMaterial=S(MAT_START_GROUND), startPropPrefabs=[P(p) for p in start_props],
          windowSize={"x": 5, "y": 9}, laneCount=3,
          settings={"blockMaterial": S(MAT_BLOCKS), "groundMaterial": S(MAT_GROUND),
                    "prefabs": [{"name": "Orb", "prefab": P(orb_t), "scaleByCell": False},
                                {"name": "Jump", "prefab": P(gate_t), "scaleByCell": False}],
                    "palette": PALETTES[n], "cellSize": 3, "width": 5, "depth": 5})
    tracks.append(tr)

# ---------------------------------------------------------------- Tutorial
# The first start's three pages between the menu and the race, on the
# portrait view of an orthographic camera (6.4 x 9.6 units): steering, orbs
# and gates, walls. Each page brings its elements in one by one and shows its
# hint in the box at the bottom; a tap or the page's clock goes on to the
# driver, which ends in the levels the menu left.
def tutorial_level():
    tut = File(100)
    ui_camera(tut, "Main Camera", 0, 2)
    cam = [c for c in tut.objs if c["class"] == "Camera"][0]
    cam["m_BackGroundColor"] = C(0.078, 0.106, 0.188)
    sun_g, _ = tut.go("Sun", rot=(0.2588190, 0.2588190, 0, 0.9330127))
    tut.comp(sun_g, 108, "Light", m_Type=1, m_Color=C(1, 0.97, 0.9), m_Intensity=0.7)
    bd_g, _ = tut.go("Backdrop", (0, 0, 5), rot=(-0.7071068, 0, 0, 0.7071068), scale=(0.64, 1, 0.96))
    tut.cube(bd_g, P(backdrop_mat), P(plane))

    def sprite(name, parent, rect, w, h, pos=(0, 0, 0), scale=None):
        g, t = tut.go(name, pos, parent=parent, scale=scale)
        tut.comp(g, 33, "MeshFilter")
        tut.comp(g, 23, "MeshRenderer", m_Materials=[S(MAT_UI)])
        # The sprite's corner is the rectangle's lower left one.
        tut.mb(g, "PixelRectSprite", width=w, height=h, anchor=4, pixelCorner={"x": rect[0], "y": rect[1] + rect[3]},
               pixelSize={"x": rect[2], "y": rect[3]})
        return g, t

    def solid(name, parent, mat, mesh, pos, scale, rot=None):
        g, t = tut.go(name, pos, parent=parent, scale=scale, rot=rot)
        tut.cube(g, P(mats[mat]), P(mesh))
        return g, t

    # An element is an unscaled transform (the pages tween it to scale 1)
    # holding its pictures and shapes.
    def element(name, parent, pos, scale=None):
        return tut.go(name, pos, parent=parent, scale=scale)[1]

    def vehicle(parent, pos):
        t = element("Vehicle", parent, pos)
        solid("Body", t, "Vehicle1", cube, (0, 0, 0), (1.0, 1.7, 0.4))
        solid("Nose", t, "Vehicle1", cube, (0, 1.05, 0), (0.7, 0.45, 0.3))
        solid("Cabin", t, "Glass", cube, (0, 0.15, -0.3), (0.6, 0.7, 0.3))
        for x in (-0.6, 0.6):
            solid("Pod", t, "Trim", cube, (x, -0.35, 0), (0.25, 1.1, 0.3))
        return t

    man_g, man_t = tut.go("GameScreenManager")

    def screen(name, cls, **fields):
        g, t = tut.go(name, parent=man_t)
        return g, t, lambda **more: tut.mb(g, cls, screenName=name, **dict(fields, **more))

    # The hint box: its text pops in and out at its own scale, so the box
    # around it sets its size.
    box_g, box_t = tut.go("HintBox", (0, -3.3, -1), scale=(0.4, 0.4, 0.4))
    sprite("Panel", box_t, (0, 192, 128, 128), 15, 4.6, pos=(0, 0, 0.5))
    hint_g, hint_t, hint_text = text(tut, "HintText", (0, 0, 0), box_t, "", size=0.85, anchor=4)
    tut.by_id[hint_text]["maxWidth"] = 13.5
    hint = tut.mb(hint_g, "TutorialHint", text=R(hint_text), tapSound=S(CLIP["Click"]))

    _, _, pass_mb = screen("TutorialStart", "TutorialPassScreenA")
    pass_id = pass_mb()
    _, _, drv_mb = screen("TutorialDriver", "TutorialDriverScreen")
    drv_id = drv_mb(pages=["PageA", "PageB", "PageC"], pageIndex=-1)

    # Steering: a panel swings in, the vehicle turns in, the two arrows grow
    # and the tilt dial pops up.
    _, a_t, a_mb = screen("PageA", "TutorialPageA")
    e5 = element("Panel", a_t, (0, 0.9, 1))
    sprite("Picture", e5, (0, 192, 128, 128), 5.6, 6.2)
    e1 = vehicle(a_t, (0, 1.4, 0))
    e2 = element("Left", a_t, (-1.9, 1.4, 0))
    sprite("Picture", e2, (384, 192, 64, 64), 1.2, 1.2)
    e3 = element("Right", a_t, (1.9, 1.4, 0))
    sprite("Picture", e3, (448, 192, 64, 64), 1.2, 1.2)
    e4 = element("Dial", a_t, (0, -1.2, 0))
    sprite("Picture", e4, (0, 320, 128, 128), 1.6, 1.6)
    a_id = a_mb(hint=R(hint), e1=R(e1), e2=R(e2), e3=R(e3), e4=R(e4), e5=R(e5))

    # Orbs and gates: a gate and an orb row tilt in, an orb and a star pop.
    _, b_t, b_mb = screen("PageB", "TutorialPageB")
    f5 = element("Panel", b_t, (0, 0.9, 1))
    sprite("Picture", f5, (0, 192, 128, 128), 5.6, 6.2)
    f2 = element("Gate", b_t, (-1.2, 1.6, 0))
    for x in (-0.8, 0.8):
        solid("Post", f2, "Gate", cube, (x, 0, 0), (0.2, 2.0, 0.2))
    solid("Bar", f2, "Gate", cube, (0, 1.0, 0), (1.8, 0.25, 0.2))
    solid("Ramp", f2, "Ramp", cube, (0, -0.9, 0.2), (1.6, 0.4, 0.2))
    f1 = element("Orb", b_t, (-1.2, -0.9, 0), scale=(0, 0, 0))
    solid("Sphere", f1, "Orb", sphere, (0, 0, 0), (0.9, 0.9, 0.9))
    f4 = element("Orbs", b_t, (1.3, 1.6, 0))
    for i in range(3):
        solid("Sphere", f4, "Orb", sphere, (0, 1.0 - i, 0), (0.6, 0.6, 0.6))
    f3 = element("Star", b_t, (1.3, -0.9, 0), scale=(0, 0, 0))
    sprite("Picture", f3, (256, 128, 64, 64), 1.2, 1.2)
    b_id = b_mb(hint=R(hint), f1=R(f1), f2=R(f2), f3=R(f3), f4=R(f4), f5=R(f5))

    # Walls: a panel and a wall turn in, the vehicle slides up to it.
    _, c_t, c_mb = screen("PageC", "TutorialPageC")
    g3 = element("Panel", c_t, (0, 0.9, 1))
    sprite("Picture", g3, (0, 192, 128, 128), 5.6, 6.2)
    g1 = element("Wall", c_t, (0, 2.6, 0))
    for i, x in enumerate((-1.5, 0, 1.5)):
        solid("Block", g1, "Block", cube, (x, 0, 0), (1.4, 0.9, 0.6))
    g2 = vehicle(c_t, (0, 0.2, 0))
    c_id = c_mb(hint=R(hint), g1=R(g1), g2=R(g2), g3=R(g3))

    tut.mb(man_g, "GameScreenManager", screens=[R(pass_id), R(drv_id), R(a_id), R(b_id), R(c_id)])
    # The pages' shapes drawn once as the level starts, at each kind of
    # scale, behind the backdrop (15 units from the camera), so that no page
    # stalls where its first shape shows (added last: the other ids stay).
    tut.mb(cam["m_GameObject"]["ref"], "RenderWarmUp", view=R(cam["id"]), materials=[], frames=2, distance=25,
           shapes=[R(a_t), R(b_t), R(c_t)])
    return tut


# The burst that a jump gate or a smashed block sets off carries a particle
# emitter, off until then; its sprite sheet plays once and removes it. Added
# last so that the prefabs above keep their ids.
emitter(burst_g, size=(0.6, 1.0), energy=(0.3, 0.5), emission=30, velocity=(0, 3, 0))
pre.by_id[pre.nid]["m_Emit"] = False
pre.comp(burst_g, 26, "ParticleRenderer", m_Materials=[S(MAT_EFFECTS)])

main.write("mainData")
pre.write(PREFABS)
for i, f in enumerate([loader, menu, race] + tracks + [tutorial_level()]):
    f.write("level%d" % i)
