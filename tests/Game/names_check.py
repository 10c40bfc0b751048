#!/usr/bin/env python3
# Every name the game looks up at run time exists in its content: levels,
# tags, layers, objects found by name, chunk prefab entries, music tracks,
# screens, text keys (plain, by prefix and per vehicle), the methods and
# classes named by text, the tween's eases, and the achievements and
# leaderboards the game registers with its game service. Every constant of the names
# classes is classified by kind; one of no kind fails, and so does each
# missing name, printed with the constant that names it.
#   names_check.py CONTENT_DIR [--without KIND:NAME]... CONSTANTS_CS...
# (--without takes a name out of what the content holds: the check's own test.)
import json
import os
import re
import sys

# Every constant of the game's names classes has a kind, found by its name:
# the first rule that matches. A kind in CONTENT_KINDS must be found in the
# content (or, for methods and classes, in the scripts); the other kinds are
# texts the game makes or shows itself and are found nowhere. A constant that
# no rule matches fails the check, so a new name cannot go unchecked.
EXACT = {
    # Lookups in the run-time store and the preferences, not in the content.
    "GameConstants.StartScreenKey": ["store key"],
    "GameConstants.TimeScaleKey": ["store key"],
    "GameConstants.ScoreKey": ["store key"],
    "GameConstants.NewBestStoreKey": ["store key"],
    "GameConstants.VibrationKey": ["preference"],
    "GameConstants.AdAccountKey": ["service text"],
    "GameConstants.AdAccountSecret": ["service text"],
    "GameConstants.StatTotalPrefix": ["preference"],
    "GameConstants.StatBestPrefix": ["preference"],
    # Text keys made from a prefix or a vehicle's identifier.
    "GameConstants.StatLabelPrefix": ["text key prefix"],
    "GameConstants.TipKeyPrefix": ["text key prefix"],
    "GameConstants.ComplimentKeyPrefix": ["text key prefix"],
    "GameConstants.VehicleTitleSuffix1": ["vehicle text key suffix"],
    "GameConstants.VehicleTitleSuffix2": ["vehicle text key suffix"],
    "GameConstants.VehicleNameSuffix": ["vehicle text key suffix"],
    "GameConstants.VehicleDescriptionSuffix": ["vehicle text key suffix"],
    # The statistics screen's name is also the prefix of the statistics' names.
    "GameConstants.StatsScreenName": ["screen", "text key prefix"],
    "GameConstants.RaceScreenName": ["screen"],
    "GameConstants.MenuStartScreen": ["screen"],
    "GameConstants.SettingsBackScreen": ["screen"],
    "GameConstants.TutorialDriverScreen": ["screen"],
    "GameConstants.TrackLevelPrefix": ["level prefix"],
    "GameConstants.InitialTrack": ["made name"],
    "GameConstants.WallpaperResourcePrefix": ["resource prefix"],
    "GameConstants.ScreenManagerName": ["object"],
    "GameConstants.MoverPathName": ["made name"],
    "GameConstants.SteerAxis": ["input axis"],
    "GameConstants.LeaderboardCategory": ["leaderboard"],
    "GameConstants.SocialAppId": ["service text"],
    "GameConstants.DefaultLanguage": ["service text"],
    "GameConstants.PushRegistrationAddress": ["service text"],
    "GameConstants.PushAppName": ["service text"],
    "GameConstants.PushServerSuffix": ["service text"],
    "GameConstants.PublishedTextKey1": ["store key"],
    "GameConstants.PublishedTextKey2": ["store key"],
    "GameConstants.ResetLogMessage": ["log text"],
    # Sent to whoever listens (no receiver required): hooks, not lookups.
    "GameConstants.ButtonDownMessage": ["optional message"],
    "GameConstants.ButtonReleasedMessage": ["optional message"],
    "GameConstants.ButtonNormalMessage": ["optional message"],
    "GameConstants.StatRowInitMessage": ["optional message"],
    "GameConstants.DeflectMessage": ["optional message"],
    "GameConstants.PrefabSetupMessage": ["optional message"],
    "GameConstants.PropPlacedMessage": ["optional message"],
    "GameConstants.LeaveMessage": ["optional message"],
    "GameConstants.LeaveMenuMessage": ["optional message"],
    # Names the grid world gives what it makes, and the tag of its cells.
    "GameConstants.GridBlockLayerName": ["made name"],
    "GameConstants.GridGroundLayerName": ["made name"],
    "GameConstants.GridPropTag": ["made name"],
    "GameConstants.HeadingPivotName": ["made name"],
    "GameConstants.TutorialHintA": ["text key"],
    "GameConstants.TutorialHintB": ["text key"],
    "GameConstants.TutorialHintC": ["text key"],
    "GameConstants.TutorialHintKeys": ["text key"],
    "LevelLoadTexts.LoadingLevel": ["level", "object"],
    "LevelLoadTexts.RunnerRoot": ["made name"],
    "LevelLoadTexts.CloseMessage": ["method"],
    "LevelLoadTexts.ScreenEasing": ["ease"],
    "LevelLoadTexts.RequestRefused": ["log text"],
}
RULES = [
    (r"(Method\d?|Message|Routine)$", "method"),
    (r"Class$", "class"),
    (r"(Ease|EaseIn|EaseOut|EasePopIn|EasePopOut)$", "ease"),
    # A material keeps any named value a script sets and reads back, whether
    # its shader uses it or not.
    (r"Property$", "material value"),
    (r"Level$", "level"),
    (r"Tag$", "tag"),
    (r"(Layer|LayerName)$", "layer"),
    (r"Object$", "object"),
    (r"EntryName$", "prefab entry"),
    (r"Track$", "track"),
    (r"ScreenName$", "screen"),
    (r"Key\d?$", "text key"),
    (r"(Sound|SoundPrefix|SoundName|SoundText|MusicName|Channel)$", "sound name"),
    (r"Achievement\d?$", "achievement"),
    (r"Pref$", "preference"),
    (r"(Log|LogPrefix|LogLine|LogMessage|Format)$", "log text"),
    (r"(Name|Prefix|Suffix)$", "made name"),
    (r"^(Face|Wave)", "made name"),
    (r"(Separator|Text|Gap|End|Placeholder|Strip\d|Field\w+|Extension)$", "shown text"),
]
CONTENT_KINDS = ["level", "level prefix", "object", "tag", "layer", "prefab entry", "track", "text key", "text key prefix",
                 "vehicle text key suffix", "screen", "resource prefix", "method", "class", "ease",
                 "registered achievement", "leaderboard"]
# String arrays: each entry is a name of these kinds. The achievements the
# game registers with its tracker are the ones the player can reach: the
# game service must know them by title. Each vehicle has its leaderboard.
ARRAYS = {
    "GameConstants.ExtrasMethods": ["method"],
    "GameConstants.ExtrasLabelKeys": ["text key"],
    "GameConstants.VehicleIdentifiers": ["preference", "leaderboard"],
    "GameConstants.StartupAchievements": ["registered achievement"],
}
REGISTRATION = os.path.join("Services", "game-service-registration.json")


def kinds_of(const):
    if const in EXACT:
        return EXACT[const]
    short = const.split(".", 1)[1]
    for pattern, kind in RULES:
        if re.search(pattern, short):
            return [kind]
    return None


BUILTIN_TAGS = ["Untagged", "Respawn", "Finish", "EditorOnly", "MainCamera", "Player", "GameController"]
# The engine names these built-in layers only; any other layer a script finds
# by name is a user layer of the content's.
BUILTIN_LAYERS = ["Default", "TransparentFX", "Ignore Raycast", "Water"]


def constants(paths):
    # const string X = "text"; and const string X = OtherName; within one class.
    found = {}
    arrays = {}
    for path in paths:
        text = open(path, encoding="utf-8").read()
        m = re.search(r"class\s+(\w+)", text)
        cls = m.group(1) if m else ""
        for name, value in re.findall(r"const\s+string\s+(\w+)\s*=\s*([^;]+);", text):
            found[cls + "." + name] = value.strip()
        for name, body in re.findall(r"static\s+readonly\s+string\[\]\s+(\w+)\s*=\s*\{([^}]*)\}", text):
            arrays[cls + "." + name] = [v.strip() for v in body.split(",") if v.strip()]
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
        else:
            resolved[key] = None
    entries = {}
    for key, values in arrays.items():
        cls = key.split(".")[0]
        entries[key] = [json.loads(v) if v.startswith('"') else resolved.get(v if "." in v else cls + "." + v) for v in values]
    return resolved, entries


def content_names(folder):
    names = {k: set() for k in CONTENT_KINDS}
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
                if isinstance(o.get("screenName"), str):
                    names["screen"].add(o["screenName"])
                names["screen"].update(st.get("name", "") for st in o.get("stops", []) if isinstance(st, dict))
                settings = o.get("settings")
                if isinstance(settings, dict):
                    names["prefab entry"].update(p.get("name", "") for p in settings.get("prefabs", []))
                names["track"].update(t.get("name", "") for t in o.get("musicList", []) if isinstance(t, dict))
            if cls not in ("GameObject", "Transform", "MonoBehaviour") and isinstance(o.get("m_Name"), str):
                names["resource prefix"].add(o["m_Name"])
    registration = os.path.join(folder, REGISTRATION)
    if os.path.exists(registration):
        try:
            r = json.load(open(registration, encoding="utf-8"))
            names["leaderboard"].update(b.get("category", "") for b in r.get("leaderboards", []))
            names["registered achievement"].update(a.get("identifier", "") for a in r.get("achievements", []))
        except (ValueError, AttributeError) as e:
            print("names check: %s: %s" % (REGISTRATION, e))
    en = os.path.join(folder, "Text", "en.txt")
    if os.path.exists(en):
        for line in open(en, encoding="utf-8"):
            if "\t" in line:
                names["text key"].add(line.split("\t", 1)[0])
    return names


def script_names(sources):
    # Methods and classes the scripts declare, in the Managed folder that
    # holds the constants' sources; the eases are the tween's easing names.
    roots = set()
    for path in sources:
        d = os.path.dirname(os.path.abspath(path))
        while d != os.path.dirname(d) and os.path.basename(d) != "Managed":
            d = os.path.dirname(d)
        if os.path.basename(d) == "Managed":
            roots.add(d)
    methods, classes, eases = set(), set(), set()
    for root in sorted(roots):
        for dirpath, _, files in os.walk(root):
            for f in sorted(files):
                if not f.endswith(".cs"):
                    continue
                text = open(os.path.join(dirpath, f), encoding="utf-8").read()
                methods.update(re.findall(r"\b(?:void|IEnumerator)\s+(\w+)\s*\(", text))
                classes.update(re.findall(r"\b(?:class|struct)\s+(\w+)", text))
                for body in re.findall(r"enum\s+EaseCurve\s*\{([^}]*)\}", text):
                    eases.update(re.findall(r"(\w+)\s*=", body))
    return {"method": methods, "class": classes, "ease": eases}


def main():
    args = sys.argv[1:]
    without = []
    while len(args) > 1 and args[1] == "--without":
        without.append(args[2].split(":", 1))
        del args[1:3]
    folder, sources = args[0], args[1:]
    values, arrays = constants(sources)
    names = content_names(folder)
    names.update(script_names(sources))
    for kind, name in without:
        names[kind].discard(name)
    vehicles = arrays.get("GameConstants.VehicleIdentifiers", [])

    def found(kind, value):
        if kind == "text key prefix":
            return any(k.startswith(value) for k in names["text key"])
        if kind == "vehicle text key suffix":
            return bool(vehicles) and all(v + value in names["text key"] for v in vehicles)
        if kind in ("level prefix", "resource prefix"):
            pool = names["level"] if kind == "level prefix" else names["resource prefix"]
            return any(n.startswith(value) and n[len(value):].isdigit() for n in pool)
        return value in names[kind]

    checked = missing = 0
    wanted = [(const, kinds_of(const), [values[const]]) for const in sorted(values)]
    wanted += [(const, ARRAYS.get(const), arrays[const]) for const in sorted(arrays)]
    for const, kinds, entries in wanted:
        if kinds is None or None in kinds:
            print("names check: %s is not classified: give it a kind in names_check.py" % const)
            missing += 1
            continue
        for value in entries:
            if value is None:
                print("names check: %s has no text value" % const)
                missing += 1
                continue
            for kind in kinds:
                if kind not in CONTENT_KINDS:
                    continue
                checked += 1
                if not found(kind, value):
                    print("names check: no %s \"%s\" (%s)" % (kind, value, const))
                    missing += 1
    print("names check: %d constants, %d names checked, %d missing" % (len(wanted), checked, missing))
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
