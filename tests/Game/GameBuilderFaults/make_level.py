# Writes mainData.json of the builder-faults scene: python3 make_level.py > mainData.json
import json
objs=[]
n=[1000]
def new():
    n[0]+=1; return n[0]
R=lambda i: {"ref": i}
scripts={}
def script(name, asm):
    i=new(); scripts[name]=i
    objs.append({"class":"MonoScript","id":i,"m_Name":name,"m_ClassName":name,"m_AssemblyName":asm})
script("BuilderFaultChecks","Assembly-Scene.dll"); script("MessageSink","Assembly-Scene.dll")
for s in ["ChunkGridBuilder","WorldChunk"]: script(s,"Assembly-Game.dll")
def go(name, active=1, tag=None):
    g=new(); t=new()
    o={"class":"GameObject","id":g,"m_Name":name,"m_IsActive":active,"m_Component":[{"first":4,"second":R(t)}]}
    if tag is not None: o["m_Tag"]=tag
    objs.append(o); objs.append({"class":"Transform","id":t,"m_GameObject":R(g),"m_LocalPosition":{"x":0,"y":-50,"z":0}})
    return g,t
def mb(g, name, **f):
    i=new(); d={"class":"MonoBehaviour","id":i,"m_GameObject":R(g),"m_Enabled":True,"m_Script":R(scripts[name])}; d.update(f); objs.append(d)
    [o for o in objs if o["id"]==g][0]["m_Component"].append({"first":114,"second":R(i)})
    return i
cam_g,_=go("Main Camera",tag=5)
cid=new(); objs.append({"class":"Camera","id":cid,"m_GameObject":R(cam_g),"m_Enabled":True,"m_ClearFlags":2,"near clip plane":0.3,"far clip plane":100})
[o for o in objs if o["id"]==cam_g][0]["m_Component"].append({"first":20,"second":R(cid)})
veh_g,veh_t=go("Plain vehicle")
settings={"prefabs":[],"palette":{},"cellSize":3,"width":5,"depth":5}
lone_g,_=go("Lonely builder",active=0)
mb(lone_g,"ChunkGridBuilder",windowSize={"x":5,"y":9},laneCount=3,settings=settings)
bare_g,_=go("Bare builder",active=0)
mb(bare_g,"ChunkGridBuilder",windowSize={"x":5,"y":9},laneCount=3,settings=settings)
chk_g,_=go("Check")
mb(chk_g,"BuilderFaultChecks",lonely=R(lone_g),bare=R(bare_g),plainVehicle=R(veh_t))
objs.insert(0,{"class":"RenderSettings","id":60})
objs.insert(0,{"class":"TagManager","id":3,"tags":["Wall",""],"User Layer 8":"Blocks","User Layer 9":"Ground"})
objs.insert(0,{"class":"MonoManager","id":6,"m_AssemblyNames":["VexelEngine.dll","","Assembly-Plugins.dll","Assembly-Game.dll","Assembly-Scene.dll"],"m_Scripts":[R(i) for i in scripts.values()]})
print(json.dumps(objs,indent=1))
