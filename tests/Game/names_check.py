#!/usr/bin/env python3
# Every name the game looks up at run time exists in its content: levels,
# tags, layers, objects found by name, chunk prefab entries, music tracks and
# text keys named in the game's constants. Each missing name is printed with
# the constant that names it, and the check fails.
#   names_check.py CONTENT_DIR CONSTANTS_CS...
import json
import os
import re
import sys

# Constant -> the kind of name it must be found as.
NEEDED = [
    ("LevelLoadTexts.LoadingLevel", "level"),
    ("LevelLoadTexts.LoadingLevel", "object"),
    ("GameConstants.RaceLevel", "level"),
    ("GameConstants.MainLevel", "level"),
    ("GameConstants.StartupLevel", "level"),
    ("GameConstants.RaceScreenObject", "object"),
    ("GameConstants.CameraRigObject", "object"),
    ("GameConstants.WallTag", "tag"),
    ("GameConstants.ObstacleTag", "tag"),
    ("GameConstants.GroundTag", "tag"),
    ("GameConstants.BlockLayer", "layer"),
    ("GameConstants.GroundLayer", "layer"),
    ("GameConstants.GroundColliderLayer", "layer"),
    ("GameConstants.StatRowLayer", "layer"),
    ("GameConstants.OrbEntryName", "prefab entry"),
    ("GameConstants.JumpEntryName", "prefab entry"),
    ("GameConstants.CalmTrack", "track"),
    ("GameConstants.RaceTrack", "track"),
    ("GameConstants.JumpTrack", "track"),
    ("GameConstants.LandingTrack", "track"),
    ("GameConstants.RaceTitleKey1", "text key"),
    ("GameConstants.RaceTitleKey2", "text key"),
    ("GameConstants.TutorialLevel", "level"),
    ("GameConstants.ScreenManagerName", "object"),
    ("GameConstants.TutorialHintA", "text key"),
    ("GameConstants.TutorialHintB", "text key"),
    ("GameConstants.TutorialHintC", "text key"),
    ("GameConstants.TutorialPhoneKey", "text key"),
    ("GameConstants.TutorialTabletKey", "text key"),
]

BUILTIN_TAGS = ["Untagged", "Respawn", "Finish", "EditorOnly", "MainCamera", "Player", "GameController"]
# The engine names these built-in layers only; any other layer a script finds
# by name is a user layer of the content's.
BUILTIN_LAYERS = ["Default", "TransparentFX", "Ignore Raycast", "Water"]


def constants(paths):
    # const string X = "text"; and const string X = OtherName; within one class.
    found = {}
    for path in paths:
        text = open(path, encoding="utf-8").read()
        m = re.search(r"class\s+(\w+)", text)
        cls = m.group(1) if m else ""
        for name, value in re.findall(r"const\s+string\s+(\w+)\s*=\s*([^;]+);", text):
            found[cls + "." + name] = value.strip()
    resolved = {}
    for key, value in found.items():
        seen = set()
        while not value.startswith('"'):
            ref = value if "." in value else key.split(".")[0] + "." + value
            if ref in seen or ref not in found:
                break
            seen.add(ref)
            value = found[ref]
        if value.startswith('"'):
            resolved[key] = json.loads(value)
    return resolved


def content_names(folder):
    names = {k: set() for k in ("level", "object", "tag", "layer", "prefab entry", "track", "text key")}
    names["tag"].update(BUILTIN_TAGS)
    names["layer"].update(BUILTIN_LAYERS)
    for f in sorted(os.listdir(folder)):
        if not f.endswith(".json"):
            continue
        try:
            objs = json.load(open(os.path.join(folder, f), encoding="utf-8"))
        except ValueError as e:
            print("names check: %s: %s" % (f, e))
            continue
        for o in objs:
            cls = o.get("class")
            if cls == "BuildSettings":
                names["level"].update(os.path.splitext(os.path.basename(l))[0] for l in o.get("levels", []))
            elif cls == "TagManager":
                names["tag"].update(o.get("tags", []))
                names["layer"].update(v for k, v in o.items() if k.startswith("User Layer"))
            elif cls == "GameObject":
                names["object"].add(o.get("m_Name", ""))
            elif cls == "MonoBehaviour":
                settings = o.get("settings")
                if isinstance(settings, dict):
                    names["prefab entry"].update(p.get("name", "") for p in settings.get("prefabs", []))
                names["track"].update(t.get("name", "") for t in o.get("musicList", []) if isinstance(t, dict))
    en = os.path.join(folder, "Text", "en.txt")
    if os.path.exists(en):
        for line in open(en, encoding="utf-8"):
            if "\t" in line:
                names["text key"].add(line.split("\t", 1)[0])
    return names


def main():
    folder, sources = sys.argv[1], sys.argv[2:]
    values = constants(sources)
    names = content_names(folder)
    missing = 0
    for const, kind in NEEDED:
        if const not in values:
            print("names check: %s is not a constant" % const)
            missing += 1
        elif values[const] not in names[kind]:
            print("names check: no %s \"%s\" (%s)" % (kind, values[const], const))
            missing += 1
    print("names check: %d names, %d missing" % (len(NEEDED), missing))
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
