# Writes mainData.json of the race screen scene: python3 make_level.py > mainData.json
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
script("RaceScreenChecks","Assembly-Scene.dll"); script("TestScreen","Assembly-Scene.dll")
for s in ["RaceScreen","GameScreenManager","CameraRig"]: script(s,"Assembly-Game.dll")
for s in ["SpriteText","StateButton","LevelLoadRunner"]: script(s,"Assembly-Plugins.dll")
def go(name, parent=None):
    g=new(); t=new()
    tr={"class":"Transform","id":t,"m_GameObject":R(g)}
    if parent is not None:
        tr["m_Father"]=R(parent)
        [o for o in objs if o["id"]==parent][0].setdefault("m_Children",[]).append(R(t))
    objs.append({"class":"GameObject","id":g,"m_Name":name,"m_IsActive":1,"m_Component":[{"first":4,"second":R(t)}]})
    objs.append(tr)
    return g,t
def mb(g, name, **f):
    i=new(); d={"class":"MonoBehaviour","id":i,"m_GameObject":R(g),"m_Enabled":True,"m_Script":R(scripts[name])}; d.update(f); objs.append(d)
    [o for o in objs if o["id"]==g][0]["m_Component"].append({"first":114,"second":R(i)})
    return i
cam_g,cam_t=go("Main Camera")
cam=[o for o in objs if o["id"]==cam_g][0]
cam["m_Tag"]=5
cid=new(); objs.append({"class":"Camera","id":cid,"m_GameObject":R(cam_g),"m_Enabled":True,"m_ClearFlags":2,"near clip plane":0.3,"far clip plane":100})
cam["m_Component"].append({"first":20,"second":R(cid)})
rig_g,rig_t=go("CameraRig"); src_g,_=go("Shake source",rig_t); tgt_g,_=go("Shake target",rig_t)
rig=mb(rig_g,"CameraRig",shakeSource=R(src_g),shakeTarget=R(tgt_g))
man_g,man_t=go("RaceManager")
rs_g,rs_t=go("RaceScreen",man_t)
texts={k: mb(go(k,rs_t)[0],"SpriteText") for k in ["Score","Title1","Speed","Title2","Points","Chain"]}
pause=mb(go("Pause",rs_t)[0],"StateButton"); icon=mb(go("ChainIcon",rs_t)[0],"StateButton")
cd_g,cd_t=go("Countdown",rs_t)
race=mb(rs_g,"RaceScreen",screenName="race",scoreText=R(texts["Score"]),titleText1=R(texts["Title1"]),speedText=R(texts["Speed"]),
   titleText2=R(texts["Title2"]),pointsPopupText=R(texts["Points"]),chainText=R(texts["Chain"]),pauseButton=R(pause),chainIcon=R(icon),
   countdownObject=R(cd_t),countdownLights=[],cameraRig=R(rig),tempo=145,firstDelay=0.2,interval=0.9,count=3,baseSpeed=70,rampB=0.2,
   scoreFactor=1,alive=True,firstEnter=True,firstFrame=True,currentTrack="None",musicList=[{"name":"Calm"}],
   jumpColour={"r":1,"g":1,"b":1,"a":1},orbColour={"r":1,"g":1,"b":1,"a":1})
ps_g,ps_t=go("PauseScreen",man_t)
pscr=mb(ps_g,"TestScreen",screenName="pause")
mb(man_g,"GameScreenManager",screens=[R(race),R(pscr)],startScreenName="")
[o for o in objs if o["id"]==man_g][0]["m_IsActive"]=0
chk_g,_=go("Check"); mb(chk_g,"RaceScreenChecks",raceLevel=R(man_g))
objs.insert(0,{"class":"MonoManager","id":6,"m_AssemblyNames":["VexelEngine.dll","","Assembly-Plugins.dll","Assembly-Game.dll","Assembly-Scene.dll"],"m_Scripts":[R(i) for i in scripts.values()]})
print(json.dumps(objs,indent=1))
