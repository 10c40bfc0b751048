/*
 * Computes the value of one axis from its input source and stores the axis settings. Update takes
 * off the inversion, runs the branch for the axis type and puts the inversion back; key axes build
 * on the previous value, while mouse, joystick and window axes overwrite it from the manager's
 * current state. Transfer covers the settings but not the running value, which is why key codes,
 * but no input state, pass through it.
 */
#include "Runtime/Input/InputAxis.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Serialize/SerializeUtility.h"

// Pulls a released key axis back towards zero. The sign test after each step keeps a large step
// from swinging past zero: with gravity 3 and a 0.1 s frame, 0.2 would become -0.1 and is set to
// 0.
void InputAxis::ApplyGravity(float deltaTime)
{
    if (m_Gravity == 0.0f)
        return;
    float g = m_Gravity * deltaTime;
    if (m_Value > 0.0f)
    {
        m_Value -= g;
        if (m_Value < 0.0f)
            m_Value = 0.0f;
    }
    else if (m_Value < 0.0f)
    {
        m_Value += g;
        if (m_Value > 0.0f)
            m_Value = 0.0f;
    }
}

void InputAxis::Update(const InputManager& input, float deltaTime)
{
    // The stored value of an inverted axis is negated; smoothing works on the
    // plain value.
    if (m_Invert)
        m_Value = -m_Value;

    switch (m_Type)
    {
    case kKeyOrButton:
    {
        bool positive = input.GetKey(m_PositiveButton) || input.GetKey(m_AltPositiveButton);
        bool negative = input.GetKey(m_NegativeButton) || input.GetKey(m_AltNegativeButton);
        if (negative)
        {
            // With both directions held, the value stays where it is: neither key moves it and
            // gravity does not act.
            if (!positive)
            {
                if (m_Snap && m_Value > 0.0f)
                    m_Value = 0.0f;
                else
                {
                    // While the value is still on the far side of zero after this step, gravity is
                    // added to speed the turn: with both rates at 3 and a 0.1 s frame, 0.5 goes to
                    // 0.2 and then to -0.1.
                    m_Value -= deltaTime * m_Sensitivity;
                    if (m_Value > 0.0f)
                        m_Value -= deltaTime * m_Gravity;
                    if (m_Value < -1.0f)
                        m_Value = -1.0f;
                }
            }
        }
        else if (positive)
        {
            if (m_Snap && m_Value < 0.0f)
                m_Value = 0.0f;
            else
            {
                m_Value += deltaTime * m_Sensitivity;
                if (m_Value < 0.0f)
                    m_Value += deltaTime * m_Gravity;
                if (m_Value > 1.0f)
                    m_Value = 1.0f;
            }
        }
        else
            ApplyGravity(deltaTime);
        break;
    }
    case kMouseMovement:
    {
        const float* delta = input.GetMouseDelta();
        // Any axis number other than 0 or 1 reads the scroll component, so the index stays inside
        // the three deltas.
        int component = (m_Axis == 0 || m_Axis == 1) ? m_Axis : 2;
        m_Value = delta[component] * m_Sensitivity;
        break;
    }
    case kJoystickAxis:
    {
        // The range beyond the dead zone is stretched so that output starts from 0 at its edge:
        // with a dead zone of 0.19, an input of 0.595 gives 0.405 / 0.81 = 0.5.
        float v = input.GetJoystickAxis(m_JoyNum, m_Axis) * m_Sensitivity;
        if (v > 1.0f)
            m_Value = 1.0f;
        else if (v < -1.0f)
            m_Value = -1.0f;
        else if (v > -m_Dead && v < m_Dead)
            m_Value = 0.0f;
        else if (v > 0.0f)
            m_Value = (v - m_Dead) / (1.0f - m_Dead);
        else
            m_Value = -((-v - m_Dead) / (1.0f - m_Dead));
        break;
    }
    case kWindowMovement:
    {
        const float* delta = input.GetWindowMovementDelta();
        m_Value = (m_Axis == 0 ? delta[0] : delta[1]) * m_Sensitivity;
        break;
    }
    default:
        break;
    }

    if (m_Invert)
        m_Value = -m_Value;
}

namespace
{
    template<class TransferFunction>
    void TransferKey(TransferFunction& transfer, int& code, const char* name, uint32_t metaFlags)
    {
        std::string keyName;
        if (transfer.IsWriting())
            keyName = KeyToString(code);
        transfer.Transfer(keyName, name, metaFlags);
        if (transfer.IsReading())
            code = StringToKey(keyName);
    }
}

template<class TransferFunction>
void InputAxis::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(m_DescriptiveName, "descriptiveName");
    transfer.Transfer(m_DescriptiveNegativeName, "descriptiveNegativeName");
    TransferKey(transfer, m_NegativeButton, "negativeButton", 0x800);
    TransferKey(transfer, m_PositiveButton, "positiveButton", 0x800);
    TransferKey(transfer, m_AltNegativeButton, "altNegativeButton", 0);
    TransferKey(transfer, m_AltPositiveButton, "altPositiveButton", 0);
    transfer.Transfer(m_Gravity, "gravity");
    transfer.Transfer(m_Dead, "dead");
    transfer.Transfer(m_Sensitivity, "sensitivity", 0x800);
    transfer.Transfer(m_Snap, "snap");
    transfer.Transfer(m_Invert, "invert");
    transfer.Align();
    transfer.Transfer(m_Type, "type", 0x800);
    transfer.Transfer(m_Axis, "axis");
    transfer.Transfer(m_JoyNum, "joyNum");
}

INSTANTIATE_TEMPLATE_TRANSFER(InputAxis)
