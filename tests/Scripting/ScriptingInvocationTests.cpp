/*
 * Tests how native code calls script methods, by name or by method pointer, and what becomes of
 * the argument, the result and a thrown exception. The helpers make script objects, box numbers
 * and read fields back, so a test can see the effect of a call on the target itself. An argument
 * that fits the parameter is passed directly; otherwise the call goes through managed reflection,
 * and the tests fix which conversions and refusals follow. A failed method call ends in a log
 * entry and a null result, which is why calls are checked with a log recorder in place.
 */
#include "tests/Mono/MonoTestEnvironment.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingUtility.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
    MonoClass* TargetClass()
    {
        return mono_class_from_name(TestScriptsImage(), "VexelTests", "Target");
    }

    // No constructor runs on the new object, so its fields start zeroed: calls is 0, value is 0
    // and text is null until a script method sets them.
    MonoObject* NewTarget()
    {
        return InstantiateScriptingObject(TargetClass());
    }

    // T must match the managed field in size and kind, because the runtime copies the field's
    // bytes into the local without a check: float for value, int for calls, MonoString* for text.
    // The field is looked up in Target, so the object must be a Target and the name must exist
    // there.
    template<class T>
    T Field(MonoObject* object, const char* name)
    {
        T value{};
        mono_field_get_value(object, mono_class_get_field_from_name(TargetClass(), name), &value);
        return value;
    }

    std::string TextField(MonoObject* object)
    {
        return MonoStringToStdString(Field<MonoString*>(object, "text"));
    }

    // The result is a new managed object holding a copy of the number, which is the form in which
    // the invocation functions take a value argument.
    MonoObject* BoxInt(int value)
    {
        return mono_value_box(mono_domain_get(), mono_get_int32_class(), &value);
    }

    MonoObject* BoxFloat(float value)
    {
        return mono_value_box(mono_domain_get(), mono_get_single_class(), &value);
    }
}

TEST(ScriptingInvocation, ArgumentIsPassedOnlyWhenItMatchesExactly)
{
    LogRecorder log;
    MonoObject* target = NewTarget();
    InvokeMethodByName(target, "SetValue", BoxFloat(2.5f), 0);
    EXPECT_EQ(Field<float>(target, "value"), 2.5f);
    // No numeric conversion at the call: reflection in managed code does it.
    InvokeMethodByName(target, "SetValue", BoxInt(5), 0);
    EXPECT_EQ(Field<float>(target, "value"), 5.0f);

    InvokeMethodByName(target, "Text", reinterpret_cast<MonoObject*>(CreateScriptingString("hi")), 0);
    EXPECT_EQ(TextField(target), "hi");
    // An object parameter accepts the box as it is, so the script receives the int 3 and writes
    // object:3.
    InvokeMethodByName(target, "Any", BoxInt(3), 0);
    EXPECT_EQ(TextField(target), "object:3");
    // A method without parameters ignores the argument.
    InvokeMethodByName(target, "NoArgs", BoxInt(3), 0);
    EXPECT_EQ(Field<int>(target, "calls"), 1);
    // None of the calls above may log anything, including the one that needed a conversion.
    EXPECT_TRUE(log.Entries().empty());
}

TEST(ScriptingInvocation, StaticMethodFallsBackToInvokeStatic)
{
    MonoMethod* method = mono_class_get_method_from_name(TargetClass(), "StaticFloat", 1);
    ASSERT_NE(method, nullptr);
    // There is no instance to take the class from, so the class is passed separately. The boxed
    // int is no exact match for the parameter, yet the method must still run and leave float:3.
    InvokeMethodWithOptionalArgument(TargetClass(), nullptr, method, BoxInt(3), 0);
    MonoString* text = nullptr;
    // A static field belongs to the class within a domain, so it is read through the class's
    // vtable and not through an object.
    mono_field_static_get_value(mono_class_vtable(mono_domain_get(), TargetClass()), mono_class_get_field_from_name(TargetClass(), "staticText"), &text);
    EXPECT_EQ(MonoStringToStdString(text), "float:3");
}

TEST(ScriptingInvocation, SetupCoroutineFindsPrivateOverloadsByArgument)
{
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    ASSERT_NE(common, nullptr);
    MonoObject* target = NewTarget();
    // The managed helper takes the target, the method name and the argument. A boxed 5 selects the
    // overload with an int and gives int:5; null stands for no argument and selects the one
    // without parameters.
    void* withValue[3] = {target, CreateScriptingString("Overloaded"), BoxInt(5)};
    CallStaticMonoMethod(common->invokeMember, withValue);
    EXPECT_EQ(TextField(target), "int:5");
    void* withoutValue[3] = {target, CreateScriptingString("Overloaded"), nullptr};
    CallStaticMonoMethod(common->invokeMember, withoutValue);
    EXPECT_EQ(TextField(target), "none");
}

TEST(ScriptingInvocation, MismatchedCallsAreLoggedAndGiveNull)
{
    MonoObject* target = NewTarget();
    struct Case
    {
        MonoObject* instance;
        const char* method;
        MonoObject* argument;
        std::string message;
    };
    // The messages count the arguments offered, and a null argument counts as none. Two is
    // therefore reported once with 1 parameter and once with none, both against the 2 it requires.
    const Case cases[] = {
        {target, "Two", BoxInt(1), "Failed to call function Two of class Target\nCalling function Two with 1 parameter but the function requires 2."},
        {target, "Two", nullptr, "Failed to call function Two of class Target\nCalling function Two with no parameters but the function requires 2."},
        {target, "Text", nullptr, "Failed to call function Text of class Target\nCalling function Text with no parameters but the function requires 1."},
        {nullptr, "NoArgs", nullptr, "Failed to call function NoArgs because the instance was null"},
    };
    for (const Case& c : cases)
    {
        LogRecorder log;
        EXPECT_EQ(InvokeMethodByName(c.instance, c.method, c.argument, 17), nullptr);
        ASSERT_EQ(log.Entries().size(), 1u) << c.method;
        EXPECT_EQ(log.Entries()[0].message, c.message);
        EXPECT_EQ(log.Entries()[0].mode, 1);
        // A call that could not be made is logged with the number the caller passed. For an
        // exception thrown inside the method, the later tests expect the object's own number
        // instead.
        EXPECT_EQ(log.Entries()[0].instanceID, 17);
    }
    LogRecorder log;
    // A null method has no name to report, so the message is the general one.
    EXPECT_EQ(InvokeMethodWithOptionalArgument(TargetClass(), target, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(log.Containing("Failed to call function because it was null").size(), 1u);
}

TEST(ScriptingInvocation, ExceptionInTheCalledMethodIsLoggedNotPropagated)
{
    LogRecorder log;
    EXPECT_EQ(InvokeMethodByName(NewTarget(), "Fail", nullptr, 0), nullptr);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "InvalidOperationException: fail in target");
    // An exception from the script carries this mode, while the mismatched calls above carry 1, so
    // the two kinds of failure can be told apart in the log.
    EXPECT_EQ(log.Entries()[0].mode, 131332);

    // Through the reflective fallback the script's own exception is logged
    // at the script's line, without the engine's entry frames.
    LogRecorder reflected;
    EXPECT_EQ(InvokeMethodByName(NewTarget(), "FailWith", BoxInt(2), 0), nullptr);
    ASSERT_EQ(reflected.Entries().size(), 1u);
    const LogEntry& entry = reflected.Entries()[0];
    // Managed reflection wraps what the method throws in a TargetInvocationException. The log must
    // show the inner exception, with its own message and line, and not the wrapper.
    EXPECT_EQ(entry.message, "InvalidOperationException: fail with 2");
    EXPECT_NE(entry.trace.find("FailWith"), std::string::npos) << entry.trace;
    EXPECT_EQ(entry.trace.find("SetupCoroutine"), std::string::npos) << entry.trace;
    EXPECT_EQ(entry.file, "./tests/Mono/Scripts/TestScripts.cs");
    EXPECT_EQ(entry.line, LineOfMarker(std::string(VEXEL_TEST_SOURCE_DIR) + "/Scripts/TestScripts.cs", "FAIL-WITH-LINE"));

    LogRecorder missing;
    // A class that cannot be found is treated like any other failed call: one message and a null
    // result.
    EXPECT_EQ(CallStaticMonoMethodByName("NoSuchClass", "Run", nullptr), nullptr);
    EXPECT_EQ(missing.Containing("Couldn't call method Run because the class NoSuchClass couldn't be found.").size(), 1u);
}

TEST(ScriptingInvocation, ExceptionThroughTheDirectCallIsLoggedAsThroughTheRuntimeInvoke)
{
    // Parameterless methods are called through their direct entry. What is
    // logged for a throwing one (text, kind, script line, context object)
    // must be what logging the exception caught by the runtime's invoke
    // gives, on the first call and on later ones.
    const std::string scripts = std::string(VEXEL_TEST_SOURCE_DIR) + "/Scripts/TestScripts.cs";
    MonoClass* component = mono_class_from_name(TestScriptsImage(), "VexelTests", "FailingComponent");
    ASSERT_NE(component, nullptr);
    struct Case
    {
        MonoObject* instance;
        int instanceID;
        const char* message;
        const char* marker;
    };
    MonoObject* wrapped = InstantiateScriptingObject(component);
    // The wrapper gets a number of its own, different from the 99 passed in the calls below, so
    // that the log shows which of the two was used.
    GetScriptingWrapperFields(wrapped).instanceID = 4321;
    const Case cases[] = {
        {NewTarget(), 0, "InvalidOperationException: fail in target", "FAIL-LINE"},
        {wrapped, 4321, "InvalidOperationException: fail in component", "COMPONENT-FAIL-LINE"},
    };
    for (const Case& c : cases)
    {
        MonoMethod* fail = FindMethodByName(mono_object_get_class(c.instance), "Fail");
        ASSERT_NE(fail, nullptr);
        LogRecorder reference;
        MonoObject* thrown = nullptr;
        // With the last argument set, the runtime hands the exception back through it. Logging
        // that exception gives the reference entry for the comparisons below.
        mono_runtime_invoke(fail, c.instance, nullptr, &thrown);
        ASSERT_NE(thrown, nullptr);
        LogScriptingException(thrown, c.instanceID);
        ASSERT_EQ(reference.Entries().size(), 1u);
        const LogEntry expected = reference.Entries()[0];
        EXPECT_EQ(expected.message, c.message);
        EXPECT_EQ(expected.line, LineOfMarker(scripts, c.marker));
        for (int call = 0; call < 3; ++call)
        {
            LogRecorder log;
            // The method is called once by pointer and once by name, so each round must add
            // exactly two entries. The class can be null here because an instance is given.
            EXPECT_EQ(InvokeMethodWithOptionalArgument(nullptr, c.instance, fail, nullptr, 99), nullptr);
            EXPECT_EQ(InvokeMethodByName(c.instance, "Fail", nullptr, 99), nullptr);
            ASSERT_EQ(log.Entries().size(), 2u) << c.message << " call " << call;
            for (const LogEntry& entry : log.Entries())
            {
                EXPECT_EQ(entry.message, expected.message);
                EXPECT_EQ(entry.mode, expected.mode);
                EXPECT_EQ(entry.file, expected.file);
                EXPECT_EQ(entry.line, expected.line);
                // The 99 passed by the caller must not appear: the entry carries 0 for the plain
                // target and 4321 for the component.
                EXPECT_EQ(entry.instanceID, c.instanceID);
                // The trace is only searched for the failing frame, not compared as a whole as in
                // the next test.
                EXPECT_NE(entry.trace.find("Fail ()"), std::string::npos) << "[" << entry.trace << "] expected [" << expected.trace << "]";
            }
        }
    }
}

TEST(ScriptingInvocation, OneArgumentDirectCallsPassTheArgumentReturnTheResultAndLogAsTheRuntimeInvoke)
{
    LogRecorder values;
    MonoObject* target = NewTarget();
    InvokeMethodByName(target, "SetCalls", BoxInt(7), 0);
    EXPECT_EQ(Field<int>(target, "calls"), 7);
    MonoObject* text = reinterpret_cast<MonoObject*>(CreateScriptingString("echo"));
    // This compares addresses: the very string object passed in has to come back, not an equal
    // copy.
    EXPECT_EQ(InvokeMethodByName(target, "Echo", text, 0), text);
    // Label takes no parameters, so the call passes null. Its result arrives as a plain object
    // pointer and is cast to a string below.
    MonoObject* label = InvokeMethodByName(target, "Label", nullptr, 0);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(MonoStringToStdString(reinterpret_cast<MonoString*>(label)), "target:7");
    EXPECT_TRUE(values.Entries().empty());

    // A throw through each kind of argument logs what logging the same throw
    // caught by the runtime's invoke gives, trace included.
    const std::string scripts = std::string(VEXEL_TEST_SOURCE_DIR) + "/Scripts/TestScripts.cs";
    struct Case
    {
        const char* method;
        MonoObject* argument;
        const char* message;
        const char* marker;
    };
    const Case cases[] = {
        {"FailWithFloat", BoxFloat(2.5f), "ArgumentException: 2.5", "THROWS-WITH-FLOAT"},
        {"FailWithInt", BoxInt(3), "ArgumentException: 3", "THROWS-WITH-INT"},
        {"FailWithText", text, "ArgumentException: echo", "THROWS-WITH-TEXT"},
        {"FailWithObject", BoxInt(4), "ArgumentException: 4", "THROWS-WITH-OBJECT"},
    };
    for (const Case& c : cases)
    {
        MonoMethod* method = FindMethodByName(TargetClass(), c.method);
        ASSERT_NE(method, nullptr) << c.method;
        // The runtime's invoke wants a pointer to the raw data for a value parameter, but the
        // object itself for a reference parameter. The boxed 2.5 and 3 are therefore unboxed,
        // while the boxed 4 for FailWithObject stays a box because its parameter is an object. The
        // string is a reference already.
        const bool boxedValue = mono_class_is_valuetype(mono_object_get_class(c.argument))
            && strcmp(c.method, "FailWithObject") != 0;
        void* arguments[1] = {boxedValue ? mono_object_unbox(c.argument) : c.argument};
        LogRecorder reference;
        MonoObject* thrown = nullptr;
        mono_runtime_invoke(method, target, arguments, &thrown);
        ASSERT_NE(thrown, nullptr) << c.method;
        LogScriptingException(thrown, 0);
        ASSERT_EQ(reference.Entries().size(), 1u) << c.method;
        const LogEntry expected = reference.Entries()[0];
        EXPECT_EQ(expected.message, c.message);
        EXPECT_EQ(expected.line, LineOfMarker(scripts, c.marker)) << c.method;

        for (int call = 0; call < 2; ++call)
        {
            // A new recorder for each round keeps the count at one, so an extra or missing entry
            // on the second call would show.
            LogRecorder log;
            EXPECT_EQ(InvokeMethodByName(target, c.method, c.argument, 99), nullptr);
            ASSERT_EQ(log.Entries().size(), 1u) << c.method;
            const LogEntry& entry = log.Entries()[0];
            EXPECT_EQ(entry.message, expected.message);
            EXPECT_EQ(entry.mode, expected.mode) << c.method;
            EXPECT_EQ(entry.file, expected.file) << c.method;
            EXPECT_EQ(entry.line, expected.line) << c.method;
            // Here the whole trace has to be equal, so a frame added or lost on the direct path
            // fails the test.
            EXPECT_EQ(entry.trace, expected.trace) << c.method;
            // The target has no number of its own, so 0 is logged although the call passes 99.
            EXPECT_EQ(entry.instanceID, 0) << c.method;
        }
    }
}

TEST(ScriptingInvocation, GenericMethodsAreRefusedByReflectionNotRun)
{
    // Without type arguments the runtime cannot run a generic method: the
    // call goes to reflection, whose refusal is logged.
    MonoObject* target = NewTarget();
    struct Case
    {
        const char* method;
        MonoObject* argument;
    };
    // Both methods are tried with and without an argument, so the refusal must not depend on
    // whether the number of arguments fits.
    const Case cases[] = {{"Generic", nullptr}, {"Generic", BoxInt(1)}, {"GenericWith", BoxInt(2)}, {"GenericWith", nullptr}};
    for (const Case& c : cases)
    {
        LogRecorder log;
        EXPECT_EQ(InvokeMethodByName(target, c.method, c.argument, 0), nullptr);
        ASSERT_EQ(log.Entries().size(), 1u) << c.method;
        EXPECT_EQ(log.Entries()[0].mode, 131332) << c.method << ": " << log.Entries()[0].message;
    }
    // The count is still 0 after the four calls, which shows that no generic body ran and changed
    // it.
    EXPECT_EQ(Field<int>(target, "calls"), 0);
    // Methods of ordinary classes are not taken for generic ones.
    InvokeMethodByName(target, "NoArgs", nullptr, 0);
    EXPECT_EQ(Field<int>(target, "calls"), 1);
}

TEST(ScriptingInvocation, ManagedBooleanTest)
{
    MonoBoolean yes = 1, no = 0;
    EXPECT_TRUE(IsManagedBooleanTrue(mono_value_box(mono_domain_get(), mono_get_boolean_class(), &yes)));
    EXPECT_FALSE(IsManagedBooleanTrue(mono_value_box(mono_domain_get(), mono_get_boolean_class(), &no)));
    // The class is tested as well as the value: a boxed int 1 is not zero, but it is no boolean
    // and so does not count as true.
    EXPECT_FALSE(IsManagedBooleanTrue(BoxInt(1)));
    EXPECT_FALSE(IsManagedBooleanTrue(nullptr));
}

TEST(ScriptingInvocation, ConstructorsRunOnExistingObjects)
{
    MonoClass* constructed = mono_class_from_name(TestScriptsImage(), "VexelTests", "Constructed");
    MonoClass* throwing = mono_class_from_name(TestScriptsImage(), "VexelTests", "ThrowingConstructor");
    ASSERT_NE(constructed, nullptr);
    ASSERT_NE(throwing, nullptr);

    MonoObject* object = InstantiateScriptingObject(constructed);
    int made = 0;
    mono_field_get_value(object, mono_class_get_field_from_name(constructed, "made"), &made);
    EXPECT_EQ(made, 0); // made without running a constructor
    // The constructor runs in place on the existing object and null means that it did not throw.
    // The field made goes from 0 to 1, so it ran once.
    EXPECT_EQ(RunDefaultConstructorWithException(object), nullptr);
    mono_field_get_value(object, mono_class_get_field_from_name(constructed, "made"), &made);
    EXPECT_EQ(made, 1);

    LogRecorder log;
    MonoObject* failing = InstantiateScriptingObject(throwing);
    // This variant returns the exception to its caller and logs nothing. RunDefaultConstructor,
    // called below on the same object, logs it instead, so the single entry comes from that second
    // call.
    EXPECT_NE(RunDefaultConstructorWithException(failing), nullptr);
    EXPECT_TRUE(log.Entries().empty());
    RunDefaultConstructor(failing);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "InvalidOperationException: constructor failed");

    // Only the address of this local matters; it has to come back unchanged from the managed
    // field.
    int native = 0;
    unsigned int handle = NewScriptingObjectWithNativePointer(&native, constructed);
    ASSERT_NE(handle, 0u);
    void* stored = nullptr;
    // The function returns a garbage collector handle, not an object, so the object has to be
    // fetched through the handle before its field can be read.
    mono_field_get_value(mono_gchandle_get_target(handle), mono_class_get_field_from_name(constructed, "native"), &stored);
    EXPECT_EQ(stored, &native);
    // The handle belongs to the caller and keeps its object reachable until it is freed. The null
    // class below gives handle 0, which leaves nothing to free.
    mono_gchandle_free(handle);
    EXPECT_EQ(NewScriptingObjectWithNativePointer(&native, nullptr), 0u);
}

TEST(ScriptingInvocation, ReferenceArgumentForAValueParameterGoesThroughReflection)
{
    // A string sent to a float or struct parameter is no boxed value: it is
    // handed to managed reflection, whose refusal is logged like any script
    // exception, and the engine carries on.
    MonoObject* target = NewTarget();
    const char* const methods[] = {"SetValue", "SetSpan"};
    // One method takes a float and the other a struct. Treating the string as a box and unboxing
    // it would read its memory as a number or a struct.
    for (const char* method : methods)
    {
        LogRecorder log;
        EXPECT_EQ(InvokeMethodByName(target, method, reinterpret_cast<MonoObject*>(CreateScriptingString("text")), 0), nullptr);
        ASSERT_EQ(log.Entries().size(), 1u) << method;
        EXPECT_EQ(log.Entries()[0].mode, 131332) << method;
        // Searching backwards from position 0 can only match at the start, so this tests that the
        // message begins with the exception's class name.
        EXPECT_EQ(log.Entries()[0].message.rfind("MissingMethodException", 0), 0u) << log.Entries()[0].message;
    }
    // The refused call must not have written the field, which still has its initial zero.
    EXPECT_EQ(Field<float>(target, "value"), 0.0f);
}

TEST(ScriptingInvocation, RefParametersAreFilledByReflection)
{
    // A ref parameter wants the address of a variable, not the argument
    // itself: reflection makes one, whatever the argument's kind.
    struct Case
    {
        const char* method;
        MonoObject* argument;
        const char* text;
    };
    // Two strings and a boxed int cover a reference parameter of the exact class, one of a base
    // class and a value. Each expected text combines the method's prefix with the argument, so it
    // also proves that the argument arrived.
    const Case cases[] = {
        {"RefText", reinterpret_cast<MonoObject*>(CreateScriptingString("hi")), "ref:hi"},
        {"RefAny", reinterpret_cast<MonoObject*>(CreateScriptingString("there")), "refobj:there"},
        {"RefInt", BoxInt(4), "refint:4"},
    };
    for (const Case& c : cases)
    {
        LogRecorder log;
        // A fresh target for each case starts without text, so a call that did nothing cannot pass
        // on the text left by the case before.
        MonoObject* target = NewTarget();
        InvokeMethodByName(target, c.method, c.argument, 0);
        EXPECT_EQ(TextField(target), c.text) << c.method;
        EXPECT_TRUE(log.Entries().empty()) << c.method;
    }
}
