# Writes mainData.json of the carousel scene: python3 make_level.py > mainData.json
import json
objs = []
nid = [1000]
def new():
    nid[0] += 1
    return nid[0]
scripts = {}
def script(name, asm):
    i = new(); scripts[name] = i
    objs.append({"class": "MonoScript", "id": i, "m_Name": name, "m_ClassName": name, "m_AssemblyName": asm})
for n in ["CarouselChecks", "SelectionRecorder"]: script(n, "Assembly-Scene.dll")
for n in ["VehicleEntity", "ChargeGauge", "VehicleCarousel", "VehicleInfoPanel", "ThrusterEffect", "ScrapeSparks"]: script(n, "Assembly-Game.dll")
R = lambda i: {"ref": i}
def go(name, pos=(0, 0, 0), parent=None, comps=(), active=1, rot=None, scale=None, layer=None):
    g = new(); t = new()
    tr = {"class": "Transform", "id": t, "m_GameObject": R(g), "m_LocalPosition": dict(x=pos[0], y=pos[1], z=pos[2])}
    if rot: tr["m_LocalRotation"] = dict(x=rot[0], y=rot[1], z=rot[2], w=rot[3])
    if scale: tr["m_LocalScale"] = dict(x=scale[0], y=scale[1], z=scale[2])
    if parent:
        tr["m_Father"] = R(parent)
        for o in objs:
            if o["id"] == parent: o.setdefault("m_Children", []).append(R(t))
    gobj = {"class": "GameObject", "id": g, "m_Name": name, "m_IsActive": active, "m_Component": [{"first": 4, "second": R(t)}]}
    if layer is not None: gobj["m_Layer"] = layer
    objs.append(gobj); objs.append(tr)
    ids = []
    for c in comps:
        cid = new(); c = dict(c); cls = c.pop("_id", 0)
        c.update({"id": cid, "m_GameObject": R(g)})
        if c["class"] in ("MonoBehaviour", "MeshRenderer", "Camera"): c["m_Enabled"] = True
        objs.append(c); gobj["m_Component"].append({"first": cls, "second": R(cid)}); ids.append(cid)
    return g, t, ids
def mb(name, **fields):
    d = {"_id": 114, "class": "MonoBehaviour", "m_Script": R(scripts[name])}; d.update(fields); return d
def box(size=(1, 1, 1)):
    return {"_id": 65, "class": "BoxCollider", "m_Size": dict(x=size[0], y=size[1], z=size[2]), "m_Center": dict(x=0, y=0, z=0)}
shader = new(); objs.append({"class": "Shader", "id": shader, "import": {"source": "../GameVehicle/Plain.shadertext"}})
cube = new(); objs.append({"class": "Mesh", "id": cube, "m_Name": "Cube", "import": {"primitive": "Cube"}})
def material(name):
    m = new(); objs.append({"class": "Material", "id": m, "m_Name": name, "m_Shader": R(shader),
        "m_SavedProperties": {"m_TexEnvs": [], "m_Floats": [], "m_Colors": [{"first": {"name": "_Color"}, "second": {"r": 1, "g": 1, "b": 1, "a": 1}}]}})
    return m
look = lambda: [{"_id": 33, "class": "MeshFilter", "m_Mesh": R(cube)}, {"_id": 23, "class": "MeshRenderer", "m_Materials": [R(material("Look"))]}]

objs.insert(0, {"class": "TagManager", "id": 3, "tags": [], "User Layer 11": "Markers", "User Layer 12": "Turntable"})
objs.insert(0, {"class": "MonoManager", "id": 6, "m_AssemblyNames": ["VexelEngine.dll", "", "Assembly-Plugins.dll", "Assembly-Game.dll", "Assembly-Scene.dll"], "m_Scripts": []})

# Top-down orthographic camera: 32 window points a unit, x right, z up.
_, _, cam = go("Camera", (0, 10, 0), rot=(0.70710678, 0, 0, 0.70710678),
   comps=[{"_id": 20, "class": "Camera", "m_ClearFlags": 2, "orthographic": 1, "orthographic size": 5, "near clip plane": 0.3, "far clip plane": 100}])

# Templates (inactive): shadow, pedestal, marker, four vehicles.
sh_g, sh_t, _ = go("Shadow", (0, -50, 0), active=0); go("Blob", parent=sh_t)
ped_g, ped_t, _ = go("Pedestal", (0, -50, 0), active=0, comps=look())
mark_g, mark_t, _ = go("Marker", (0, -50, 0), active=0, layer=11, comps=[box()])
emitter = lambda: {"_id": 15, "class": "EllipsoidParticleEmitter", "minSize": 0.2, "maxSize": 0.3, "minEnergy": 0.2, "maxEnergy": 0.3,
    "minEmission": 5, "maxEmission": 5, "localVelocity": {"x": 0, "y": 0, "z": -3}, "m_Ellipsoid": {"x": 0.1, "y": 0.1, "z": 0.1}}
thr_g, thr_t, ids = go("Thruster", (0, -50, 0), active=0, comps=[emitter(), emitter()])
thr_glow = material("Glow")
go_o = [o for o in objs if o["id"] == thr_g][0]
tid = new(); objs.append({"class": "MonoBehaviour", "id": tid, "m_GameObject": R(thr_g), "m_Enabled": True, "m_Script": R(scripts["ThrusterEffect"]),
    "glowMaterial": R(thr_glow), "flameEmitter": R(ids[0]), "glowEmitter": R(ids[1])})
go_o["m_Component"].append({"first": 114, "second": R(tid)})
spk_g, spk_t, ids = go("Sparks", (0, -50, 0), active=0, comps=[emitter(), emitter()])
sid = new(); objs.append({"class": "MonoBehaviour", "id": sid, "m_GameObject": R(spk_g), "m_Enabled": True, "m_Script": R(scripts["ScrapeSparks"]),
    "emitterA": R(ids[0]), "emitterB": R(ids[1])})
[o for o in objs if o["id"] == spk_g][0]["m_Component"].append({"first": 114, "second": R(sid)})
vehicles = []
for i in range(4):
    g, t, ids = go("Vehicle %d" % (i + 1), (0, -50, 0), active=0, comps=[mb("ChargeGauge", material=R(material("Gauge %d" % i)), margin=0.05),
        {"_id": 143, "class": "CharacterController", "m_Height": 2, "m_Radius": 1, "m_Center": {"x": 0, "y": 1.1, "z": 0}}])
    vis_g, vis_t, _ = go("Visual", parent=t); mod_g, mod_t, _ = go("Model", parent=vis_t); roll_g, roll_t, _ = go("Roll", parent=mod_t)
    m1_g, m1_t, _ = go("Mount", (0, 0.3, -0.8), parent=roll_t)
    # A drawn body longer and wider than the marker prefab's unit box, and a
    # nose beyond it: the marker must be fitted to what is drawn.
    go("Body", parent=roll_t, comps=look(), scale=(1.2, 0.6, 3))
    go("Nose", (0, 0, 1.9), parent=roll_t, comps=look(), scale=(0.5, 0.3, 0.8))
    vid = new(); objs.append({"class": "MonoBehaviour", "id": vid, "m_GameObject": R(g), "m_Enabled": True, "m_Script": R(scripts["VehicleEntity"]),
        "shadowPrefab": R(sh_t), "sparksPrefab": R(spk_t), "visualRoot": R(vis_t), "modelPivot": R(mod_t), "rollPivot": R(roll_t),
        "thrusterMounts": [R(m1_t)], "thrusterPrefab": R(thr_t), "inputEnabled": False,
        "maxTargetSpeed": 100 + i, "startTargetSpeed": 50 + i, "secondRating": 10 + i, "fourthRating": 20 + i})
    [o for o in objs if o["id"] == g][0]["m_Component"].append({"first": 114, "second": R(vid)})
    vehicles.append(t)

rec_g, _, rec = go("Receiver", comps=[mb("SelectionRecorder")])
disk_g, disk_t, _ = go("Floor disk", (0, -1, 0))
car_g, car_t, car = go("Carousel", layer=12, comps=[box((12, 0.1, 12)), mb("VehicleCarousel",
    selectionReceiver=R(rec_g), pedestalPrefab=R(ped_t), markerPrefab=R(mark_t), floorDisk=R(disk_t),
    options=[{"vehiclePrefab": R(vehicles[i]), "identifier": "vehicle%d" % (i + 1), "levelNumber": i + 1} for i in range(4)],
    tickStep=16, radius=7, displayScale=1, selected=-1, inputEnabled=True, inputCamera=R(cam[0]), turntableMask=4096,
    markerMask=2048, nearestOption=-1)])
go("Check", comps=[mb("CarouselChecks", carousel=R(car[1]), receiver=R(rec[0]))])
objs[0]["m_Scripts"] = [R(i) for i in scripts.values()]
print(json.dumps(objs, indent=1))
