// Internal calls of the managed immediate-mode GUI: GUI, GUIClip,
// GUISettings, GUIStyle, GUIUtility and IDList. The GUI event manager's
// shared state answers zero and ignores writes while there is no manager
// (before start-up, after shutdown).
#include "Runtime/ExportGenerated/GUIBindings.h"
#include "Runtime/ExportGenerated/InternalCallDeclarations.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GUI/GUIState.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoGUIEvents.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstddef>
#include <cstring>

namespace
{
    // The draw records as the managed GUIStyle builds them on its stack.
    struct DrawArguments
    {
        // Field order, types and sizes must mirror the managed Internal_DrawArguments. ReadLayout
        // compares them one by one, and a field moved or added on one side only makes the whole
        // layout invalid.
        MonoString* text;
        MonoObject* image;
        // This is the native record, not the managed GUIStyle object, so it goes through
        // StylePointer and not StyleOf.
        GUIStyle* style;
        Rectf position;
    };

    // The counterpart of the managed Internal_DrawWithTextSelectionArguments, checked by
    // ReadLayout in the same way. The style comes first here, whereas DrawArguments starts with
    // the text, so a pointer to one record can't be read as the other.
    struct SelectionDrawArguments
    {
        GUIStyle* style;
        MonoString* text;
        MonoObject* image;
        Rectf position;
        int32_t firstPos;
        int32_t lastPos;
        ColorRGBAf cursorColor;
        ColorRGBAf selectionColor;
    };

    // Field offsets of the managed classes whose objects the engine reads in
    // place, looked up by name once per loaded engine assembly.
    struct ManagedGUILayout
    {
        // The key of the cache: Layout() reads the offsets again when the engine image differs
        // from this one.
        MonoImage* image = nullptr;
        // True only when every check in ReadLayout passed. Test it before using an offset, because
        // a field that was not found is stored as -1 and would address memory in front of the
        // object.
        bool valid = false;
        // GUIStyle
        int name = -1;
        // One offset for each look, indexed like GUIStyle::looks. Unlike the other offsets these
        // have no default of -1; ReadLayout fills them only when it has an image.
        int states[GUIStyle::kLookCount];
        int border = -1, padding = -1, margin = -1, overflow = -1;
        int font = -1, imagePosition = -1, alignment = -1, wordWrap = -1, clipping = -1;
        int contentOffset = -1, clipOffset = -1, fixedWidth = -1, fixedHeight = -1, fontSize = -1, fontStyle = -1;
        // GUIStyleState
        int background = -1, textColor = -1;
        // EdgeOffsets
        int left = -1, right = -1, top = -1, bottom = -1;
    };
    // The layout last read. It starts with a null image and valid false, so before an assembly is
    // loaded Layout() returns it as it stands.
    ManagedGUILayout gLayout;

    // A missing class and a missing field both give -1, so ReadLayout can look everything up first
    // and judge the results together. Mono counts the offset from the start of the object, header
    // included.
    int FieldOffset(MonoClass* klass, const char* name)
    {
        MonoClassField* field = klass ? mono_class_get_field_from_name(klass, name) : nullptr;
        return field ? int(mono_field_get_offset(field)) : -1;
    }

    // An offset equal to the header size means that nothing lies between the object header and the
    // field. FirstField() depends on this when it reads the native pointer without a looked-up
    // offset.
    bool FirstFieldIs(MonoClass* klass, const char* name)
    {
        return FieldOffset(klass, name) == int(kScriptingObjectHeaderSize);
    }

    // Mono's value size leaves out the object header, so it compares directly with sizeof of the
    // native record. A class that was not found counts as a mismatch.
    bool ValueSizeIs(MonoClass* klass, size_t size)
    {
        uint32_t alignment = 0;
        return klass != nullptr && mono_class_value_size(klass, &alignment) == int(size);
    }

    // The native offsets count from the start of the record and Mono's from the start of the
    // object, so base carries the header size between them. A field at native offset 8 must be
    // reported at 8 + base. A null class fails on its first field, because FieldOffset gives -1.
    bool HasOffsets(MonoClass* klass, std::initializer_list<std::pair<const char*, size_t>> fields, size_t base)
    {
        for (const auto& field : fields)
            if (FieldOffset(klass, field.first) != int(field.second + base))
                return false;
        return true;
    }

    // The fields of the engine assembly's GUI classes the engine reads and
    // writes through their offsets, found by name.
    ManagedGUILayout ReadLayout(MonoImage* image)
    {
        ManagedGUILayout layout;
        layout.image = image;
        // Without an image there are no classes to search, and the result keeps valid false.
        if (image == nullptr)
            return layout;
        MonoClass* style = mono_class_from_name(image, "VexelEngine", "GUIStyle");
        MonoClass* state = mono_class_from_name(image, "VexelEngine", "GUIStyleState");
        MonoClass* offsets = mono_class_from_name(image, "VexelEngine", "EdgeOffsets");
        MonoClass* event = mono_class_from_name(image, "VexelEngine", "Event");
        MonoClass* idList = mono_class_from_name(image, "VexelEngine", "IDList");
        MonoClass* draw = mono_class_from_name(image, "VexelEngine", "Internal_DrawArguments");
        MonoClass* selection = mono_class_from_name(image, "VexelEngine", "Internal_DrawWithTextSelectionArguments");

        // The order matters: Internal_ApplyToCache copies the state found at index i into
        // looks[i]. The entry at index 2, m_Active, therefore ends up in looks[2], and swapping
        // two names would swap the two looks on screen.
        const char* stateNames[GUIStyle::kLookCount] = {"m_Normal", "m_Hover", "m_Active", "m_Focused",
                                                         "m_OnNormal", "m_OnHover", "m_OnActive", "m_OnFocused"};
        for (int i = 0; i < GUIStyle::kLookCount; ++i)
            layout.states[i] = FieldOffset(style, stateNames[i]);
        layout.name = FieldOffset(style, "m_Name");
        layout.border = FieldOffset(style, "m_Border");
        layout.padding = FieldOffset(style, "m_Padding");
        layout.margin = FieldOffset(style, "m_Margin");
        layout.overflow = FieldOffset(style, "m_Overflow");
        layout.font = FieldOffset(style, "m_Font");
        layout.imagePosition = FieldOffset(style, "m_ImagePosition");
        layout.alignment = FieldOffset(style, "m_Alignment");
        layout.wordWrap = FieldOffset(style, "m_WordWrap");
        layout.clipping = FieldOffset(style, "m_Clipping");
        layout.contentOffset = FieldOffset(style, "m_ContentOffset");
        layout.clipOffset = FieldOffset(style, "m_ClipOffset");
        layout.fixedWidth = FieldOffset(style, "m_FixedWidth");
        layout.fixedHeight = FieldOffset(style, "m_FixedHeight");
        layout.fontSize = FieldOffset(style, "m_FontSize");
        layout.fontStyle = FieldOffset(style, "m_FontStyle");
        // Background and text colour belong to the GUIStyleState objects, and the four sides below
        // to the EdgeOffsets objects, so these offsets are applied to the objects a style refers
        // to and not to the style itself.
        layout.background = FieldOffset(state, "m_Background");
        layout.textColor = FieldOffset(state, "m_TextColor");
        layout.left = FieldOffset(offsets, "m_Left");
        layout.right = FieldOffset(offsets, "m_Right");
        layout.top = FieldOffset(offsets, "m_Top");
        layout.bottom = FieldOffset(offsets, "m_Bottom");

        bool fieldsFound = true;
        // A single -1 is enough to clear the flag for good. The per-look offsets sit in an array
        // and are checked by the second loop.
        for (int offset : {layout.name, layout.border, layout.padding, layout.margin, layout.overflow, layout.font,
                           layout.imagePosition, layout.alignment, layout.wordWrap, layout.clipping, layout.contentOffset,
                           layout.clipOffset, layout.fixedWidth, layout.fixedHeight, layout.fontSize, layout.fontStyle,
                           layout.background, layout.textColor, layout.left, layout.right, layout.top, layout.bottom})
            fieldsFound = fieldsFound && offset >= 0;
        for (int offset : layout.states)
            fieldsFound = fieldsFound && offset >= 0;

        const size_t h = kScriptingObjectHeaderSize;
        // The event is compared in full because EventRecord hands the managed object's own memory
        // to native code as a GUIInputEvent. The instance size includes the header, hence h is
        // added, and it also catches a managed field appended at the end, which the offsets alone
        // would miss.
        const bool eventMatches = event != nullptr && mono_class_instance_size(event) == int(h + sizeof(GUIInputEvent)) &&
                                  HasOffsets(event, {{"m_Type", offsetof(GUIInputEvent, type)},
                                                     {"m_MousePosition", offsetof(GUIInputEvent, mousePositionX)},
                                                     {"m_Delta", offsetof(GUIInputEvent, deltaX)},
                                                     {"m_Modifiers", offsetof(GUIInputEvent, modifiers)},
                                                     {"m_Character", offsetof(GUIInputEvent, character)},
                                                     {"m_KeyCode", offsetof(GUIInputEvent, keyCode)},
                                                     {"m_CommandName", offsetof(GUIInputEvent, commandName)}},
                                             h);
        // The size is compared without the header but the offsets with it: Mono reports the fields
        // of a value type as if the value were boxed.
        const bool drawMatches = ValueSizeIs(draw, sizeof(DrawArguments)) &&
                                 HasOffsets(draw, {{"text", offsetof(DrawArguments, text)}, {"image", offsetof(DrawArguments, image)},
                                                   {"style", offsetof(DrawArguments, style)}, {"position", offsetof(DrawArguments, position)}},
                                            h);
        const bool selectionMatches =
            ValueSizeIs(selection, sizeof(SelectionDrawArguments)) &&
            HasOffsets(selection, {{"style", offsetof(SelectionDrawArguments, style)}, {"text", offsetof(SelectionDrawArguments, text)},
                                   {"image", offsetof(SelectionDrawArguments, image)}, {"position", offsetof(SelectionDrawArguments, position)},
                                   {"firstPos", offsetof(SelectionDrawArguments, firstPos)}, {"lastPos", offsetof(SelectionDrawArguments, lastPos)},
                                   {"cursorColor", offsetof(SelectionDrawArguments, cursorColor)},
                                   {"selectionColor", offsetof(SelectionDrawArguments, selectionColor)}},
                       h);
        // GUIStyle and IDList must also begin with m_Ptr. One failed condition turns off the whole
        // layout, since the readers test this one flag and not the separate parts.
        layout.valid = fieldsFound && eventMatches && drawMatches && selectionMatches && FirstFieldIs(style, "m_Ptr") &&
                        FirstFieldIs(idList, "m_Ptr");
        return layout;
    }

    const ManagedGUILayout& Layout()
    {
        // The image pointer decides whether the cache still holds. When the engine assembly is
        // loaded again as a different image, the next call reads all offsets anew; otherwise the
        // call costs one comparison.
        MonoImage* image = GetEngineScriptingImage();
        if (image == gLayout.image)
            return gLayout;
        gLayout = ReadLayout(image);
        // The failed layout has been cached together with its image, so the error is logged once
        // for that image and not on every call. A null image is not reported.
        if (image != nullptr && !gLayout.valid)
            ErrorString("The managed GUI classes (Event, GUIStyle, IDList and the style draw records) do not have the layout the engine "
                        "expects; the immediate-mode GUI does not draw.");
        return gLayout;
    }

    // Gives a reference straight into the managed object, so an assignment through it changes the
    // object. Nothing is checked: the object must not be null, the offset must come from a valid
    // layout, and T must have the size of the managed field.
    template<class T>
    T& At(MonoObject* object, int offset)
    {
        return *reinterpret_cast<T*>(reinterpret_cast<char*>(object) + offset);
    }

    // The slot where GUIStyle keeps the pointer to its native record. It is returned by reference
    // so that Init and Cleanup can store through it.
    void*& FirstField(MonoObject* object) { return At<void*>(object, int(kScriptingObjectHeaderSize)); }

    // Raises both for a null object and for an object whose record is absent, as after Cleanup. It
    // doesn't test the layout, so a caller that goes on to read managed fields has to do that
    // itself.
    GUIStyle* StyleOf(MonoObject* self)
    {
        if (self == nullptr)
            RaiseNullException();
        GUIStyle* style = static_cast<GUIStyle*>(FirstField(self));
        if (style == nullptr)
            RaiseNullException();
        return style;
    }

    // For calls that receive the native pointer itself. An invalid layout raises just as a null
    // pointer does, which keeps drawing and measuring from going ahead with classes that don't
    // match.
    GUIStyle& StylePointer(void* style)
    {
        if (style == nullptr || !Layout().valid)
            RaiseNullException();
        return *static_cast<GUIStyle*>(style);
    }

    // The length counts UTF-16 units, not characters, so a character outside the basic plane adds
    // two. Null text becomes empty text, which lets callers pass the managed argument on without a
    // test.
    UTF16String TextOf(MonoString* text)
    {
        if (text == nullptr)
            return UTF16String();
        return UTF16String(reinterpret_cast<const uint16_t*>(mono_string_chars(text)), mono_string_length(text));
    }

    Texture* ImageOf(MonoObject* image) { return ScriptingObjectToNative<Texture>(image); }

    // Reads the ID stored in the wrapper without resolving the native object. No wrapper gives 0.
    int InstanceIDOf(MonoObject* wrapper) { return wrapper ? GetScriptingWrapperFields(wrapper).instanceID : 0; }

    // A null EdgeOffsets leaves the target's four values as they were; they are not reset to zero.
    // The offsets in l must come from a valid layout.
    void CopyOffsets(MonoObject* offsets, EdgeOffsets& to, const ManagedGUILayout& l)
    {
        if (offsets == nullptr)
            return;
        to.left = At<int32_t>(offsets, l.left);
        to.right = At<int32_t>(offsets, l.right);
        to.top = At<int32_t>(offsets, l.top);
        to.bottom = At<int32_t>(offsets, l.bottom);
    }

    // The result points into the managed Event itself and is no copy, so whatever is written
    // through it is seen by the scripts. Null means there is no event or the layout does not
    // match, and the GUIClip calls then do nothing.
    GUIInputEvent* EventRecord(MonoObject* event)
    {
        if (event == nullptr || !Layout().valid)
            return nullptr;
        return &At<GUIInputEvent>(event, int(kScriptingObjectHeaderSize));
    }

    // The name in call serves only the message: a null list given to ResetIdx raises "ResetIDx
    // accessing GUI state from destroyed monobehaviour".
    IDList* ListPointer(void* list, const char* call)
    {
        if (list == nullptr)
            RaiseNullReferenceFormatted("%s accessing GUI state from destroyed monobehaviour", call);
        return static_cast<IDList*>(list);
    }

    // The built-in skins by slot; only the first is ever filled.
    int gSkins[3];
    // Set by SetBuiltinGUISkin or by the first Internal_LoadSkin, whichever runs first. It keeps
    // the load from clearing a skin that was set before it.
    bool gSkinsInitialized = false;
}

// ---------------------------------------------------------------------------
// Start-up

bool ManagedGUILayoutMatches()
{
    return Layout().valid;
}

std::string ManagedGUIFieldsMissing(MonoImage* engineImage)
{
    // Reads the given image directly, so the cached layout is neither used nor replaced and no
    // error is logged. The text is the same whichever check failed; it does not name the field.
    return ReadLayout(engineImage).valid ? std::string()
                                          : std::string("a field of the GUI classes (Event, GUIStyle, IDList or the style draw records)");
}

namespace
{
    void CreateGUIStateIDListAndCheckLayout()
    {
        // The layout is read afterwards for its side effects: the offsets are cached and a
        // mismatch is logged when the list is created, ahead of the first draw.
        CreateGUIStateIDList();
        (void)Layout();
    }
}

void InstallGUIStateIDListHook()
{
    // The current hooks are fetched, changed in one place and stored again, so the other hooks
    // keep their values.
    MonoManagerReloadHooks hooks = GetMonoManagerReloadHooks();
    hooks.createGUIStateIDList = CreateGUIStateIDListAndCheckLayout;
    SetMonoManagerReloadHooks(hooks);
}

void CopyGUIEventToManaged(MonoObject* managed, const GUIInputEvent& event)
{
    if (managed == nullptr)
        return;
    MonoClass* klass = mono_object_get_class(managed);
    // The space for fields in the managed object, without its header. The copy below takes the
    // smaller of this and the record: with 48 bytes of room and a 64-byte record, 48 bytes are
    // copied and nothing beyond the object is written. The command pointer is cleared only when
    // the whole record fits, since otherwise its slot could lie outside.
    const size_t room = size_t(mono_class_instance_size(klass)) - kScriptingObjectHeaderSize;
    memcpy(reinterpret_cast<char*>(managed) + kScriptingObjectHeaderSize, &event, sizeof(event) < room ? sizeof(event) : room);
    // The command text belongs to the engine's record: the managed copy
    // must not free or keep it.
    if (room >= sizeof(event))
        At<char*>(managed, int(kScriptingObjectHeaderSize + offsetof(GUIInputEvent, commandName))) = nullptr;
}

// ---------------------------------------------------------------------------
// GUI

int GUI_Get_Custom_PropDepth()
{
    GUIEventManager* gui = GetGUIEventManager();
    return gui ? gui->GetGUIDepth() : 0;
}

void GUI_Set_Custom_PropDepth(int depth)
{
    if (GUIEventManager* gui = GetGUIEventManager())
        gui->SetGUIDepth(depth);
}

void GUI_CUSTOM_Internal_SetEnabled(ScriptingBool enabled)
{
    SetGUIEnabled(enabled != 0);
}

void GUI_CUSTOM_INTERNAL_CALL_Internal_UpdateColors(const ColorRGBAf& color, const ColorRGBAf& backgroundColor, const ColorRGBAf& contentColor)
{
    SetGUIColors(color, backgroundColor, contentColor);
}

MonoObject* GUI_Get_Custom_PropBlitMaterial()
{
    return GetOrCreateScriptingObject(GetGUIBlitMaterial());
}

MonoObject* GUI_Get_Custom_PropBlendMaterial()
{
    // Blended and clipped by the GUI clip texture, like the styles' images.
    return GetOrCreateScriptingObject(GetGUIClipMaterial());
}

void GUI_CUSTOM_InitializeGUIClipTexture()
{
    InitGUIClipTexture();
}

ScriptingBool GUI_Get_Custom_PropUsePageScrollbars()
{
    return 1;
}

void GUI_CUSTOM_InternalRepaintEditorWindow()
{
}

// ---------------------------------------------------------------------------
// GUIClip

void GUIClip_CUSTOM_Begin(MonoObject* event, int eventType)
{
    if (GUIInputEvent* record = EventRecord(event))
        GUIClip::Begin(*record, eventType);
}

void GUIClip_CUSTOM_End(int eventType)
{
    GUIClip::End(eventType);
}

void GUIClip_CUSTOM_EndThroughException()
{
    GUIClip::EndThroughException();
}

void GUIClip_CUSTOM_INTERNAL_CALL_Push(MonoObject* event, int eventType, const Rectf& screenRect, const Vector2f& scrollOffset,
                                       const Vector2f& renderOffset, ScriptingBool resetOffset)
{
    // Push and Pop both depend on EventRecord, so with a layout that doesn't match both are
    // skipped and neither runs without the other.
    if (GUIInputEvent* record = EventRecord(event))
        GUIClip::Push(*record, eventType, screenRect, scrollOffset, renderOffset, resetOffset != 0);
}

void GUIClip_CUSTOM_Pop(MonoObject* event, int eventType)
{
    if (GUIInputEvent* record = EventRecord(event))
        GUIClip::Pop(*record, eventType);
}

ScriptingBool GUIClip_Get_Custom_PropEnabled()
{
    return GUIClip::GetEnabled() ? 1 : 0;
}

void GUIClip_CUSTOM_INTERNAL_CALL_Unclip_Vector2(Vector2f& position)
{
    // The argument is both input and output: the converted point replaces the one passed in. The
    // rectangle and Clip calls below work the same way.
    position = GUIClip::UnclipPoint(position);
}

void GUIClip_CUSTOM_INTERNAL_CALL_Unclip_Rect(Rectf& rect)
{
    rect = GUIClip::UnclipRect(rect);
}

void GUIClip_CUSTOM_INTERNAL_CALL_Clip_Vector2(Vector2f& absolutePosition)
{
    absolutePosition = GUIClip::Clip(absolutePosition);
}

Matrix4x4f GUIClip_CUSTOM_GetMatrix()
{
    return GUIClip::GetMatrix();
}

void GUIClip_CUSTOM_INTERNAL_CALL_SetMatrix(MonoObject* event, int eventType, const Matrix4x4f& matrix)
{
    if (GUIInputEvent* record = EventRecord(event))
        GUIClip::SetMatrix(*record, eventType, matrix);
}

void GUIClip_CUSTOM_INTERNAL_GetAbsoluteMousePosition(Vector2f& result)
{
    result = GUIClip::GetAbsoluteMousePosition();
}

// ---------------------------------------------------------------------------
// GUISettings

float GUISettings_CUSTOM_Internal_GetCursorFlashSpeed()
{
    return 2.0F;
}

// ---------------------------------------------------------------------------
// GUIStyle

void GUIStyle_CUSTOM_Init(MonoObject* self)
{
    if (self == nullptr)
        RaiseNullException();
    // The managed object now owns this record, and Cleanup frees it. The slot is overwritten
    // without looking at its old value, so Init must run only once for each record that Cleanup
    // releases.
    FirstField(self) = new GUIStyle();
}

// The pointer is cleared with the record, so a style whose record is gone
// raises a null reference instead of reaching freed memory.
void GUIStyle_CUSTOM_Cleanup(MonoObject* self)
{
    if (self == nullptr)
        return;
    // Deleting a null pointer does nothing, so a second Cleanup, or one on a style that holds no
    // record, has no effect.
    delete static_cast<GUIStyle*>(FirstField(self));
    FirstField(self) = nullptr;
}

void GUIStyle_CUSTOM_Internal_ApplyToCache(MonoObject* self)
{
    // The record is fetched before the layout is tested, so a null style or one without a record
    // raises even when the layout is invalid. With an invalid layout and a good style the call
    // returns and the record keeps its old values.
    GUIStyle* style = StyleOf(self);
    const ManagedGUILayout& l = Layout();
    if (!l.valid)
        return;
    for (int i = 0; i < GUIStyle::kLookCount; ++i)
    {
        // The states are separate managed objects and may be null. Such a look is skipped and
        // keeps what the native record already held.
        MonoObject* state = At<MonoObject*>(self, l.states[i]);
        if (state == nullptr)
            continue;
        // The record stores the background's instance ID and not a pointer to the texture; a state
        // without a background stores 0.
        style->looks[i].background = InstanceIDOf(At<MonoObject*>(state, l.background));
        style->looks[i].textColor = At<ColorRGBAf>(state, l.textColor);
    }
    // The engine record keeps border, margin, padding, overflow in this
    // order; the managed style keeps padding before margin.
    CopyOffsets(At<MonoObject*>(self, l.border), style->border, l);
    CopyOffsets(At<MonoObject*>(self, l.margin), style->outerMargin, l);
    CopyOffsets(At<MonoObject*>(self, l.padding), style->contentInset, l);
    CopyOffsets(At<MonoObject*>(self, l.overflow), style->overflow, l);
    // Kept as an instance ID like the backgrounds, with 0 for a style that has no font of its own.
    style->font = InstanceIDOf(At<MonoObject*>(self, l.font));
    style->imagePlacement = At<int32_t>(self, l.imagePosition);
    style->alignment = At<int32_t>(self, l.alignment);
    // A managed bool in an object is one byte, unlike the 32-bit fields around it. Reading it as
    // int32_t would take in the neighbouring bytes and could give true for a false value.
    style->wrapWords = At<MonoBoolean>(self, l.wordWrap) != 0;
    style->clipContent = At<int32_t>(self, l.clipping);
    // The vectors are stored inline in the style, so they are read in place and need no null
    // check, unlike the EdgeOffsets objects above.
    style->contentShift = At<Vector2f>(self, l.contentOffset);
    style->clipShift = At<Vector2f>(self, l.clipOffset);
    style->presetWidth = At<float>(self, l.fixedWidth);
    style->presetHeight = At<float>(self, l.fixedHeight);
    style->fontSize = At<int32_t>(self, l.fontSize);
    style->fontStyle = At<int32_t>(self, l.fontStyle);
}

void GUIStyle_CUSTOM_Internal_Draw(void* arguments, ScriptingBool isHover, ScriptingBool isActive, ScriptingBool on, ScriptingBool hasKeyboardFocus)
{
    // The pointer leads to the bare struct without an object header, so the native offsets apply
    // as they are. The header size added in ReadLayout only matches the way Mono reports the
    // offsets.
    const DrawArguments& a = *static_cast<const DrawArguments*>(arguments);
    StylePointer(a.style).Draw(a.position, TextOf(a.text), ImageOf(a.image), isHover != 0, isActive != 0, on != 0, hasKeyboardFocus != 0);
}

void GUIStyle_CUSTOM_Internal_DrawWithTextSelection(void* arguments, ScriptingBool isHover, ScriptingBool isActive, ScriptingBool on,
                                                    ScriptingBool hasKeyboardFocus, ScriptingBool drawSelectionAsComposition)
{
    // The same direct view of a bare managed struct, here with the selection range and the two
    // colours that are passed on after the flags.
    const SelectionDrawArguments& a = *static_cast<const SelectionDrawArguments*>(arguments);
    StylePointer(a.style).DrawWithTextSelection(a.position, TextOf(a.text), ImageOf(a.image), isHover != 0, isActive != 0, on != 0,
                                                hasKeyboardFocus != 0, drawSelectionAsComposition != 0, a.firstPos, a.lastPos, a.cursorColor,
                                                a.selectionColor);
}

void GUIStyle_CUSTOM_INTERNAL_CALL_Internal_DrawCursor(void* style, const Rectf& position, MonoString* text, MonoObject* image, int pos,
                                                       const ColorRGBAf& cursorColor)
{
    StylePointer(style).DrawCursor(position, TextOf(text), ImageOf(image), pos, cursorColor);
}

void GUIStyle_CUSTOM_Internal_CalcSize(void* style, MonoString* text, MonoObject* image, Vector2f& size)
{
    // StylePointer raises before the assignment, so size is left untouched when the style is null
    // or the layout is invalid.
    size = StylePointer(style).CalcSize(TextOf(text), ImageOf(image));
}

float GUIStyle_CUSTOM_Internal_CalcHeight(void* style, MonoString* text, MonoObject* image, float width)
{
    return StylePointer(style).CalcHeight(TextOf(text), ImageOf(image), width);
}

void GUIStyle_CUSTOM_Internal_CalcMinMaxWidth(void* style, MonoString* text, MonoObject* image, float& minWidth, float& maxWidth)
{
    StylePointer(style).CalcMinMaxWidth(TextOf(text), ImageOf(image), minWidth, maxWidth);
}

float GUIStyle_CUSTOM_Internal_GetLineHeight(void* style)
{
    return StylePointer(style).GetLineHeight();
}

void GUIStyle_CUSTOM_INTERNAL_CALL_Internal_GetCursorPixelPosition(void* style, const Rectf& position, MonoString* text, MonoObject* image,
                                                                   int cursorStringIndex, Vector2f& result)
{
    result = StylePointer(style).GetCursorPixelPosition(position, TextOf(text), ImageOf(image), cursorStringIndex);
}

int GUIStyle_CUSTOM_INTERNAL_CALL_Internal_GetCursorStringIndex(void* style, const Rectf& position, MonoString* text, MonoObject* image,
                                                                const Vector2f& cursorPixelPosition)
{
    return StylePointer(style).GetCursorStringIndex(position, TextOf(text), ImageOf(image), cursorPixelPosition);
}

float GUIStyle_CUSTOM_Internal_GetCursorFlashOffset()
{
    GUIEventManager* gui = GetGUIEventManager();
    // The value is the time of the last input as the manager holds it, not the time passed since
    // then; a caller that wants an elapsed time has to subtract it from the current one.
    return gui ? gui->GetLastInputTime() : 0.0f;
}

void GUIStyle_CUSTOM_SetDefaultFont(MonoObject* font)
{
    SetGUIDefaultFont(ScriptingObjectToNative<Font>(font));
}

// ---------------------------------------------------------------------------
// GUIUtility

void SetBuiltinGUISkin(int instanceID)
{
    // Stores only the ID and resolves nothing. Internal_LoadSkin looks the object up on each call
    // and falls back to the built-in resource when the ID leads to no object.
    gSkins[0] = instanceID;
    gSkins[1] = gSkins[2] = 0;
    gSkinsInitialized = true;
}

MonoObject* GUIUtility_CUSTOM_Internal_LoadSkin(int skinIndex, MonoReflectionType*)
{
    // Clears the slots only if SetBuiltinGUISkin has not run, so an ID set earlier survives the
    // first load.
    if (!gSkinsInitialized)
    {
        gSkins[0] = gSkins[1] = gSkins[2] = 0;
        gSkinsInitialized = true;
    }
    // Only three slots exist: any other index has no skin.
    if (skinIndex < 0 || skinIndex > 2)
        return nullptr;
    // Slot 0 is tested whichever valid index was asked for, so a request for slot 1 can load the
    // skin of slot 0 as well. An ID whose object is gone is handled like one that was never set.
    if (DereferenceInstanceIDForScripting(gSkins[0]) == nullptr)
    {
        Object* skin = GetBuiltinResourceManager().GetResource(ClassID_MonoBehaviour, "GameSkin/GameSkin.guiskin");
        // A failed load stores 0, the same value as an unset slot, so the next call goes through
        // the test above again and the failure is not remembered.
        gSkins[0] = skin ? skin->GetInstanceID() : 0;
    }
    // The requested slot is resolved only now, because slot 0 may just have been replaced.
    Object* skin = DereferenceInstanceIDForScripting(gSkins[skinIndex]);
    return skin ? GetOrCreateScriptingObject(skin) : nullptr;
}

MonoObject* GUIUtility_CUSTOM_GetInGameWindowsIDList()
{
    return GetInGameWindowsIDListObject();
}

void GUIUtility_CUSTOM_Internal_ExitGUI()
{
}

ScriptingBool GUIUtility_Get_Custom_PropTextFieldInput()
{
    InputManager* input = GetInputManagerPtr();
    // The && binds tighter than the conditional, so a missing input manager gives 0 without being
    // dereferenced.
    return input && input->GetTextFieldInput() ? 1 : 0;
}

void GUIUtility_Set_Custom_PropTextFieldInput(ScriptingBool value)
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetTextFieldInput(value != 0);
}

MonoString* GUIUtility_Get_Custom_PropCompositionString()
{
    InputManager* input = GetInputManagerPtr();
    // Without an input manager the script gets an empty string and not null.
    return CreateScriptingStringFromStdString(input ? input->GetCompositionString() : std::string());
}

void GUIUtility_CUSTOM_INTERNAL_get_textFieldCursorPos(Vector2f& value)
{
    // Both start at zero, so without an input manager the position reads as (0, 0).
    int x = 0, y = 0;
    if (InputManager* input = GetInputManagerPtr())
        input->GetTextFieldCursorPos(x, y);
    value = Vector2f(float(x), float(y));
}

void GUIUtility_CUSTOM_INTERNAL_set_textFieldCursorPos(const Vector2f& value)
{
    // The conversion to int cuts the fraction towards zero: (12.9, -0.5) is stored as (12, 0). The
    // fraction is lost, and the getter above can only return whole numbers.
    if (InputManager* input = GetInputManagerPtr())
        input->SetTextFieldCursorPos(int(value.x), int(value.y));
}

ScriptingBool GUIUtility_CUSTOM_GetMouseUsed()
{
    GUIEventManager* gui = GetGUIEventManager();
    return gui && gui->GetMouseUsed() ? 1 : 0;
}

void GUIUtility_CUSTOM_SetMouseUsed(ScriptingBool used)
{
    if (GUIEventManager* gui = GetGUIEventManager())
        gui->SetMouseUsed(used != 0);
}

void GUIUtility_CUSTOM_SetHasKeyboardControl(ScriptingBool value)
{
    if (GUIEventManager* gui = GetGUIEventManager())
        gui->SetHasKeyboardControl(value != 0);
}

void GUIUtility_CUSTOM_SetDidGUIWindowsEatLastEvent(ScriptingBool value)
{
    if (GUIEventManager* gui = GetGUIEventManager())
        gui->SetDidGUIWindowsEatLastEvent(value != 0);
}

void GUIUtility_CUSTOM_SetKeyboardScriptInstanceID(int instanceID)
{
    if (GUIEventManager* gui = GetGUIEventManager())
        gui->SetKeyboardScriptInstanceID(instanceID);
}

ScriptingBool GUIUtility_CUSTOM_CurrentScriptHasKeyboardFocus()
{
    GUIEventManager* gui = GetGUIEventManager();
    // With no manager no script counts as having the focus. The test also guards the call, since
    // the right-hand side runs only for a non-null manager.
    return gui && gui->CurrentScriptHasKeyboardFocus() ? 1 : 0;
}

int GUIUtility_CUSTOM_GetKeyboardDirection()
{
    GUIEventManager* gui = GetGUIEventManager();
    return gui ? gui->GetKeyboardDirection() : 0;
}

void GUIUtility_CUSTOM_SetKeyboardDirection(int direction)
{
    if (GUIEventManager* gui = GetGUIEventManager())
        gui->SetKeyboardDirection(direction);
}

// ---------------------------------------------------------------------------
// IDList

void IDList_CUSTOM_ResetIdx(void* list)
{
    // The null check in ListPointer comes before the member call, so a list that is gone raises an
    // error naming the operation. The two calls below follow the same order.
    ListPointer(list, "ResetIDx")->ResetIdx();
}

int IDList_CUSTOM_CalculateNextFromHintList(void* list, int hint)
{
    return ListPointer(list, "CalculateNextFromHintList")->CalculateNextFromHintList(hint);
}

void IDList_CUSTOM_Internal_SkipToControlID(void* list, int id)
{
    ListPointer(list, "SkipToControlID")->SkipToControlID(id);
}
