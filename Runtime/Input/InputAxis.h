#pragma once
#include <string>

class InputManager;

// One named virtual axis: keys, mouse movement, a joystick axis or the
// window movement folded into one value.
class InputAxis
{
public:
    enum Type
    {
        kKeyOrButton = 0,
        kMouseMovement = 1,
        kJoystickAxis = 2,
        kWindowMovement = 3,
    };

    InputAxis() {}
    explicit InputAxis(const std::string& name) : m_Name(name) {}
    virtual ~InputAxis() {}

    // Advances the value by one frame of deltaTime seconds from the input
    // state of the manager.
    virtual void Update(const InputManager& input, float deltaTime);

    static const char* GetTypeString() { return "InputAxis"; }
    static constexpr bool MightContainPPtr() { return false; }
    // Keys are stored by name, codes are what the running engine uses.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    const std::string& GetName() const { return m_Name; }
    float GetValue() const { return m_Value; }
    void SetValue(float value) { m_Value = value; }

    std::string m_Name;
    std::string m_DescriptiveName;
    std::string m_DescriptiveNegativeName;
    int m_PositiveButton = 0;
    int m_NegativeButton = 0;
    int m_AltPositiveButton = 0;
    int m_AltNegativeButton = 0;
    int m_JoyNum = 0;
    int m_Type = kKeyOrButton;
    float m_Value = 0.0f;
    int m_Axis = 0;
    float m_Gravity = 0.0f;
    float m_Dead = 0.001f;
    float m_Sensitivity = 0.1f;
    bool m_Snap = false;
    bool m_Invert = false;

private:
    void ApplyGravity(float deltaTime);
};
