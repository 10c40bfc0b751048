#pragma once
// The device's tilt: samples of the acceleration in g, delivered to one
// delegate at the update interval it asked for.

struct TiltSample
{
    float x = 0.0f;
    float y = 0.0f;
    float z = -1.0f;
    double timestamp = 0.0;
};

class TiltSource
{
public:
    typedef void (*Delegate)(const TiltSample& sample, void* userData);
    virtual ~TiltSource() {}

    void SetDelegate(Delegate delegate, void* userData) { m_Delegate = delegate; m_UserData = userData; }
    bool HasDelegate() const { return m_Delegate != nullptr; }
    void SetUpdateInterval(double seconds) { m_Interval = seconds; }
    double GetUpdateInterval() const { return m_Interval; }
    // Delivers what arrived since the last poll.
    virtual void Poll(double now) = 0;

protected:
    void Deliver(const TiltSample& sample)
    {
        if (m_Delegate)
            m_Delegate(sample, m_UserData);
    }

private:
    Delegate m_Delegate = nullptr;
    void* m_UserData = nullptr;
    double m_Interval = 1.0 / 60.0;
};

// Never delivers: a headless player has no device to tilt.
class SilentTiltSource : public TiltSource
{
public:
    void Poll(double) override {}
};

// The window's source: a keyboard is no accelerometer, so every sample is
// the zero vector and the steering keys reach the game through the input
// axes alone.
class KeyboardTiltSource : public TiltSource
{
public:
    void Poll(double now) override;
};
