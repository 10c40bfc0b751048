#pragma once
// Opaque names of the managed runtime's types, so that engine headers can
// mention managed objects without the runtime's headers.
typedef struct _MonoDomain MonoDomain;
typedef struct _MonoImage MonoImage;
typedef struct _MonoAssembly MonoAssembly;
typedef struct _MonoClass MonoClass;
typedef struct _MonoMethod MonoMethod;
typedef struct _MonoClassField MonoClassField;
typedef struct _MonoObject MonoObject;
typedef struct _MonoString MonoString;
typedef struct _MonoArray MonoArray;
typedef struct _MonoException MonoException;
typedef struct MonoVTable MonoVTable;
typedef struct _MonoReflectionType MonoReflectionType;

typedef MonoObject* ScriptingObjectPtr;
typedef MonoClass* ScriptingClassPtr;
typedef MonoMethod* ScriptingMethodPtr;
typedef MonoString* ScriptingStringPtr;
typedef MonoArray* ScriptingArrayPtr;

// A managed bool as it crosses an internal call: one byte, nonzero is true;
// results are 0 or 1.
typedef unsigned char ScriptingBool;
