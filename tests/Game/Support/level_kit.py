# The objects the game's race-rig test levels share: ids, scripts, game
# objects with their components, the plain shader and cube, the four vehicle
# materials and the vehicle's effect templates. A level script imports this,
# adds its own objects and prints the list (see any make_level.py beside a
# game scene).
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
R = lambda i: {"ref": i}
def go(name, pos=(0,0,0), parent=None, comps=(), active=1, rot=None, scale=None, layer=None, tag=None):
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
    if tag is not None: gobj["m_Tag"] = tag
    objs.append(gobj); objs.append(tr)
    for c in comps:
        cid = new(); c = dict(c); cls = c.pop("_id", 0)
        c.update({"id": cid, "m_GameObject": R(g)})
        if c["class"] == "MonoBehaviour": c["m_Enabled"] = True
        if c["class"] in ("MeshRenderer", "Camera"): c["m_Enabled"] = True
        objs.append(c); gobj["m_Component"].append({"first": cls, "second": R(cid)})
    return g, t
def comp_ids(g):
    o = [x for x in objs if x["id"] == g][0]
    return [c["second"]["ref"] for c in o["m_Component"]]
def mb(name, **fields):
    d = {"_id": 114, "class": "MonoBehaviour", "m_Script": R(scripts[name])}; d.update(fields); return d
def box(size=(1,1,1), center=(0,0,0), trigger=False):
    d = {"_id": 65, "class": "BoxCollider", "m_Size": dict(x=size[0], y=size[1], z=size[2]), "m_Center": dict(x=center[0], y=center[1], z=center[2])}
    if trigger: d["m_IsTrigger"] = True
    return d
def add_mb(g, name, **fields):
    i = new(); d = {"class": "MonoBehaviour", "id": i, "m_GameObject": R(g), "m_Enabled": True, "m_Script": R(scripts[name])}
    d.update(fields); objs.append(d)
    [x for x in objs if x["id"] == g][0]["m_Component"].append({"first": 114, "second": R(i)})
    return i
# A cube drawn with material m (the cube of standard_assets).
render = lambda m: [{"_id": 33, "class": "MeshFilter", "m_Mesh": R(_cube[0])}, {"_id": 23, "class": "MeshRenderer", "m_Materials": [R(m)]}]
_shader = [None]
_cube = [None]
def material(name):
    m = new(); objs.append({"class": "Material", "id": m, "m_Name": name, "m_Shader": R(_shader[0]),
        "m_SavedProperties": {"m_TexEnvs": [], "m_Floats": [], "m_Colors": [{"first": {"name": "_Color"}, "second": {"r": 1, "g": 1, "b": 1, "a": 1}}]}})
    return m
emitter = lambda: {"_id": 15, "class": "EllipsoidParticleEmitter", "minSize": 0.2, "maxSize": 0.3, "minEnergy": 0.2, "maxEnergy": 0.3,
    "minEmission": 5, "maxEmission": 5, "localVelocity": {"x": 0, "y": 0, "z": -3}, "m_Ellipsoid": {"x": 0.1, "y": 0.1, "z": 0.1}}
T = lambda g: [c for c in comp_ids(g)][0]

def standard_assets():
    """The plain shader, the cube and the Body, Gauge, Flash and Glow materials, in that order."""
    shader = new(); objs.append({"class": "Shader", "id": shader, "import": {"source": "Plain.shadertext"}})
    _shader[0] = shader
    cube = new(); objs.append({"class": "Mesh", "id": cube, "m_Name": "Cube", "import": {"primitive": "Cube"}})
    _cube[0] = cube
    body_mat = material("Body"); gauge_mat = material("Gauge"); flash_mat = material("Flash"); glow_mat = material("Glow")
    return shader, cube, body_mat, gauge_mat, flash_mat, glow_mat

def vehicle_templates(glow_mat):
    """Thruster, sparks, shadow, puff and debris templates, far from everything: (game object, transform) pairs."""
    # Templates, far from everything.
    thr_g, thr_t = go("Thruster", (-500, -50, 0), comps=[emitter(), emitter()])
    ids = comp_ids(thr_g)
    objs.append({"class": "MonoBehaviour", "id": new(), "m_GameObject": R(thr_g), "m_Enabled": True, "m_Script": R(scripts["ThrusterEffect"]),
                 "glowMaterial": R(glow_mat), "flameEmitter": R(ids[1]), "glowEmitter": R(ids[2])})
    [x for x in objs if x["id"] == thr_g][0]["m_Component"].append({"first": 114, "second": R(nid[0])})
    spk_g, spk_t = go("Sparks", (-500, -50, 10), comps=[emitter(), emitter()])
    ids = comp_ids(spk_g)
    objs.append({"class": "MonoBehaviour", "id": new(), "m_GameObject": R(spk_g), "m_Enabled": True, "m_Script": R(scripts["ScrapeSparks"]),
                 "emitterA": R(ids[1]), "emitterB": R(ids[2])})
    [x for x in objs if x["id"] == spk_g][0]["m_Component"].append({"first": 114, "second": R(nid[0])})
    sh_g, sh_t = go("Shadow", (-500, -50, 20)); blob_g, blob_t = go("Blob", (0, 0, 0), parent=sh_t)
    puff_g, puff_t = go("Puff", (-500, -50, 30))
    floor2_g, _ = go("Template floor", (-500, -0.5, 50), comps=[box((20, 1, 20))])
    deb_g, deb_t = go("Debris", (-500, 0.5, 50))
    for i in range(3):
        go("Piece %d" % i, (i - 1, 0, 0), parent=deb_t, scale=(0.5, 0.5, 0.5),
           comps=[{"_id": 54, "class": "Rigidbody"}, box(), mb("DebrisPiece", vanishPrefab=R(puff_t))])
    return (thr_g, thr_t), (spk_g, spk_t), (sh_g, sh_t), (puff_g, puff_t), (deb_g, deb_t)

def race_vehicle(name, pos, speed, body_mat, gauge_mat, templates, body=True, **fields):
    """A vehicle with its charge gauge, its visual pivots and two thruster mounts, driven by no input.
    Without body it has no visible body; fields are further VehicleEntity fields."""
    (thr_g, thr_t), (spk_g, spk_t), (sh_g, sh_t), (puff_g, puff_t), (deb_g, deb_t) = templates
    g, t = go(name, pos, comps=[{"_id": 143, "class": "CharacterController", "m_Height": 2, "m_Radius": 1,
                                  "m_Center": {"x": 0, "y": 1.1, "z": 0}}])
    vis_g, vis_t = go("Visual", parent=t); mod_g, mod_t = go("Model", parent=vis_t); roll_g, roll_t = go("Roll", parent=mod_t)
    m1_g, m1_t = go("Mount L", (-0.3, 0.3, -0.8), parent=roll_t); m2_g, m2_t = go("Mount R", (0.3, 0.3, -0.8), parent=roll_t)
    if body:
        go("Body", (0, 0.5, 0), parent=roll_t, scale=(1, 0.5, 1.6), comps=[{"_id": 33, "class": "MeshFilter", "m_Mesh": R(_cube[0])}, {"_id": 23, "class": "MeshRenderer", "m_Materials": [R(body_mat)]}])
    o = [x for x in objs if x["id"] == g][0]
    gid = new(); objs.append({"class": "MonoBehaviour", "id": gid, "m_GameObject": R(g), "m_Enabled": True, "m_Script": R(scripts["ChargeGauge"]), "material": R(gauge_mat), "margin": 0.05})
    o["m_Component"].append({"first": 114, "second": R(gid)})
    vid = new(); objs.append({"class": "MonoBehaviour", "id": vid, "m_GameObject": R(g), "m_Enabled": True, "m_Script": R(scripts["VehicleEntity"]),
        "bodyMaterial": R(body_mat), "debrisPrefab": R(deb_t), "sparksPrefab": R(spk_t), "puffPrefab": R(puff_t),
        "visualRoot": R(vis_t), "modelPivot": R(mod_t), "rollPivot": R(roll_t), "thrusterMounts": [R(m1_t), R(m2_t)],
        "thrusterPrefab": R(thr_t), "shadowPrefab": R(sh_t), "crashConeAngle": 20, "inputEnabled": False,
        "groundMask": {"m_Bits": 512}, "speed": speed, "targetSpeed": speed, "maxSteerAngle": 45, "tiltDeadZone": 0.05,
        "steerSensitivity": 2, "headingResponse": 5, "modelResponse": 10})
    entity = objs[-1]; entity.update(fields)
    entity["airPitchTarget"] = {"x": 0.21643961, "y": 0, "z": 0, "w": 0.976296}
    o["m_Component"].append({"first": 114, "second": R(vid)})
    return g, t

def atlas_materials(*names):
    """The chunk blocks' shader and atlas, and one material over them for each name."""
    atlas_shader = new(); objs.append({"class": "Shader", "id": atlas_shader, "import": {"source": "ChunkBlocks.shadertext"}})
    atlas = new(); objs.append({"class": "Texture2D", "id": atlas, "m_Name": "ChunkAtlas", "import": {"source": "ChunkAtlas.png", "format": "RGB24", "filter": "point"}})
    mats = []
    for name in names:
        m = new(); objs.append({"class": "Material", "id": m, "m_Name": name, "m_Shader": R(atlas_shader),
            "m_SavedProperties": {"m_TexEnvs": [{"first": {"name": "_MainTex"}, "second": {"m_Texture": R(atlas), "m_Scale": {"x": 1, "y": 1}, "m_Offset": {"x": 0, "y": 0}}}], "m_Floats": [], "m_Colors": []}})
        mats.append(m)
    return mats
