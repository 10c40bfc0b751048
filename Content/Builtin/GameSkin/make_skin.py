#!/usr/bin/env python3
# Writes the built-in GUI skin's entries of "vexel default resources.json":
# its images and the skin whose twenty styles use them. Run it from this
# folder after changing the looks below; it replaces the skin's one-line
# entries of the resources file (IDs 11000 to 11026 and 12001).
import json

IMAGES = {
    11001: "box.png", 11002: "button active.png", 11003: "button hover.png", 11004: "button on hover.png",
    11005: "button on.png", 11006: "button.png", 11007: "horizontal scrollbar thumb.png", 11008: "horizontal scrollbar.png",
    11009: "horizontalslider.png", 11010: "slider thumb active.png", 11011: "slider thumb.png", 11012: "slidert humb hover.png",
    11013: "toggle active.png", 11014: "toggle hover.png", 11015: "toggle on hover.png", 11016: "toggle on.png",
    11017: "toggle on active.png", 11018: "toggle.png", 11019: "vertical scrollbar thumb.png", 11020: "vertical scrollbar.png",
    11021: "verticalslider.png", 11022: "window on.png", 11023: "window.png", 11024: "textfield.png",
    11025: "textfield on.png", 11026: "textfield hover.png",
}
ID = {name: i for i, name in IMAGES.items()}
TEXT = {"r": 0.9, "g": 0.9, "b": 0.9, "a": 1}
BRIGHT = {"r": 1, "g": 1, "b": 1, "a": 1}
STATES = ["m_Normal", "m_Hover", "m_Active", "m_Focused", "m_OnNormal", "m_OnHover", "m_OnActive", "m_OnFocused"]


def offsets(l=0, r=0, t=0, b=0):
    return {"m_Left": l, "m_Right": r, "m_Top": t, "m_Bottom": b}


def style(name, states=None, border=(0, 0, 0, 0), padding=(0, 0, 0, 0), margin=(0, 0, 0, 0), overflow=(0, 0, 0, 0),
          alignment=0, wordWrap=False, clipping=1, contentOffset=(0, 0), fixedWidth=0, fixedHeight=0, stretchWidth=True,
          stretchHeight=False, imagePosition=0):
    states = states or {}
    result = {"m_Name": name}
    for key in STATES:
        image, colour = states.get(key, (None, TEXT))
        result[key] = {"m_Background": {"ref": ID[image]} if image else None, "m_TextColor": colour}
    result["m_Border"] = offsets(*border)
    result["m_Padding"] = offsets(*padding)
    result["m_Margin"] = offsets(*margin)
    result["m_Overflow"] = offsets(*overflow)
    result["m_Font"] = None
    result["m_ImagePosition"] = imagePosition
    result["m_Alignment"] = alignment
    result["m_WordWrap"] = wordWrap
    result["m_Clipping"] = clipping
    result["m_ContentOffset"] = {"x": contentOffset[0], "y": contentOffset[1]}
    result["m_ClipOffset"] = {"x": 0, "y": 0}
    result["m_FixedWidth"] = fixedWidth
    result["m_FixedHeight"] = fixedHeight
    result["m_FontSize"] = 0
    result["m_FontStyle"] = 0
    result["m_StretchWidth"] = stretchWidth
    result["m_StretchHeight"] = stretchHeight
    return result


button_states = {"m_Normal": ("button.png", TEXT), "m_Hover": ("button hover.png", BRIGHT), "m_Active": ("button active.png", BRIGHT),
                 "m_OnNormal": ("button on.png", BRIGHT), "m_OnHover": ("button on hover.png", BRIGHT),
                 "m_OnActive": ("button active.png", BRIGHT)}
toggle_states = {"m_Normal": ("toggle.png", TEXT), "m_Hover": ("toggle hover.png", BRIGHT), "m_Active": ("toggle active.png", BRIGHT),
                 "m_OnNormal": ("toggle on.png", TEXT), "m_OnHover": ("toggle on hover.png", BRIGHT),
                 "m_OnActive": ("toggle on active.png", BRIGHT)}
field_states = {"m_Normal": ("textfield.png", TEXT), "m_Hover": ("textfield hover.png", BRIGHT), "m_Focused": ("textfield on.png", BRIGHT),
                "m_OnNormal": ("textfield on.png", BRIGHT)}
thumb_states = {"m_Normal": ("slider thumb.png", TEXT), "m_Hover": ("slidert humb hover.png", TEXT),
                "m_Active": ("slider thumb active.png", TEXT)}

skin = {
    "class": "MonoBehaviour", "id": 11000, "m_Name": "GameSkin", "m_Script": {"ref": 12001}, "m_Font": {"ref": 10102},
    "m_box": style("box", {"m_Normal": ("box.png", TEXT)}, border=(4, 4, 4, 4), padding=(4, 4, 4, 4), margin=(4, 4, 4, 4), alignment=1),
    "m_button": style("button", button_states, border=(4, 4, 4, 4), padding=(6, 6, 3, 3), margin=(4, 4, 4, 4), alignment=4),
    "m_toggle": style("toggle", toggle_states, border=(14, 0, 14, 0), padding=(18, 2, 0, 0), margin=(4, 4, 4, 4)),
    "m_label": style("label", padding=(2, 2, 2, 2), margin=(4, 4, 4, 4), wordWrap=True),
    "m_textField": style("textfield", field_states, border=(3, 3, 3, 3), padding=(3, 3, 1, 1), margin=(4, 4, 4, 4)),
    "m_textArea": style("textarea", field_states, border=(3, 3, 3, 3), padding=(3, 3, 1, 1), margin=(4, 4, 4, 4), wordWrap=True),
    "m_window": style("window", {"m_Normal": ("window.png", TEXT), "m_OnNormal": ("window on.png", BRIGHT)}, border=(8, 8, 18, 8),
                      padding=(8, 8, 26, 8), alignment=1, contentOffset=(0, -25)),
    "m_horizontalSlider": style("horizontalslider", {"m_Normal": ("horizontalslider.png", TEXT)}, border=(3, 3, 2, 2),
                                margin=(4, 4, 4, 4), overflow=(0, 0, -3, -3), fixedHeight=12),
    "m_horizontalSliderThumb": style("horizontalsliderthumb", thumb_states, border=(3, 3, 3, 3), fixedWidth=10, fixedHeight=12),
    "m_verticalSlider": style("verticalslider", {"m_Normal": ("verticalslider.png", TEXT)}, border=(2, 2, 3, 3), margin=(4, 4, 4, 4),
                              overflow=(-3, -3, 0, 0), fixedWidth=12, stretchWidth=False, stretchHeight=True),
    "m_verticalSliderThumb": style("verticalsliderthumb", thumb_states, border=(3, 3, 3, 3), fixedWidth=12, fixedHeight=10),
    "m_horizontalScrollbar": style("horizontalscrollbar", {"m_Normal": ("horizontal scrollbar.png", TEXT)}, border=(4, 4, 4, 4),
                                   margin=(1, 4, 1, 4), fixedHeight=12),
    "m_horizontalScrollbarThumb": style("horizontalscrollbarthumb", {"m_Normal": ("horizontal scrollbar thumb.png", TEXT)},
                                        border=(4, 4, 4, 4), fixedHeight=12),
    "m_horizontalScrollbarLeftButton": style("horizontalscrollbarleftbutton"),
    "m_horizontalScrollbarRightButton": style("horizontalscrollbarrightbutton"),
    "m_verticalScrollbar": style("verticalscrollbar", {"m_Normal": ("vertical scrollbar.png", TEXT)}, border=(4, 4, 4, 4),
                                 margin=(4, 1, 1, 4), fixedWidth=12, stretchWidth=False, stretchHeight=True),
    "m_verticalScrollbarThumb": style("verticalscrollbarthumb", {"m_Normal": ("vertical scrollbar thumb.png", TEXT)},
                                      border=(4, 4, 4, 4), fixedWidth=12, stretchWidth=False, stretchHeight=True),
    "m_verticalScrollbarUpButton": style("verticalscrollbarupbutton"),
    "m_verticalScrollbarDownButton": style("verticalscrollbardownbutton"),
    "m_ScrollView": style("scrollview"),
    "m_CustomStyles": [],
}

lines = []
for i in sorted(IMAGES):
    name = IMAGES[i]
    lines.append('  {"class": "Texture2D", "id": %d, "m_Name": "%s", "import": {"source": "Builtin/GameSkin/%s", "filter": "point", "wrap": "clamp"}},'
                 % (i, name[:-4], name))
lines.append('  {"class": "MonoScript", "id": 12001, "m_Name": "GUISkin", "m_ClassName": "GUISkin", "m_Namespace": "VexelEngine",'
             ' "m_AssemblyName": "VexelEngine.dll"},')
lines.append("  " + json.dumps(skin, separators=(", ", ": ")))
RESOURCES = "../../vexel default resources.json"
ours = ['"id": %d,' % i for i in list(IMAGES) + [11000, 12001]]
kept = [line.rstrip("\n") for line in open(RESOURCES) if not any(tag in line for tag in ours)]
assert kept[-1] == "]"
kept[-2] = kept[-2].rstrip(",") + ","
lines[-1] = lines[-1]
with open(RESOURCES, "w") as f:
    f.write("\n".join(kept[:-1] + lines) + "\n]\n")
