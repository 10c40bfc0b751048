#!/usr/bin/env python3
# Writes the content of a start-up file that plays one of the game's levels
# alone: the game's global settings and managers (player settings, tags and
# layers, scripts, build order, resources, render settings) from its
# mainData, and that level's objects as the first level's, with their
# references into mainData made local. The level's other files are the
# game's own.
#   level_alone.py CONTENT_DIR LEVEL_FILE OUT_DIR
import json
import os
import sys

GLOBAL = {"PlayerSettings", "TagManager", "MonoManager", "MonoScript", "BuildSettings", "ResourceManager",
          "RenderSettings"}


def localise(value):
    if isinstance(value, dict):
        if value.get("file") == "mainData" and set(value) == {"file", "ref"}:
            return {"ref": value["ref"]}
        return {k: localise(v) for k, v in value.items()}
    if isinstance(value, list):
        return [localise(v) for v in value]
    return value


content, level, out = sys.argv[1:4]
main = [o for o in json.load(open(os.path.join(content, "mainData.json"), encoding="utf-8")) if o["class"] in GLOBAL]
objs = [localise(o) for o in json.load(open(os.path.join(content, level + ".json"), encoding="utf-8"))]
clash = {o["id"] for o in main} & {o["id"] for o in objs}
if clash:
    sys.exit("level_alone: %s and mainData share the IDs %s" % (level, sorted(clash)))
os.makedirs(out, exist_ok=True)
with open(os.path.join(out, "mainData.json"), "w", encoding="utf-8") as f:
    json.dump(main + objs, f, indent=0)
