#include "PlatformDependent/Linux/TiltSource.h"

void KeyboardTiltSource::Poll(double now)
{
    // A desktop has no accelerometer, and the sample says so: all zero. The
    // game then steers by its input axes, where the arrow keys and A and D
    // lean the same way by the same amount. A lying device's (0, 0, -1)
    // instead would be a tilt the steering reads, so the axes, and with
    // them A and D, would never be read.
    TiltSample sample;
    sample.x = 0.0f;
    sample.y = 0.0f;
    sample.z = 0.0f;
    sample.timestamp = now;
    Deliver(sample);
}
