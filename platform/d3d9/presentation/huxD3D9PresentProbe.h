#pragma once

// Counts the presentations of every device and lets a test look at the
// moment of each one (the test controls of huxD3D9Testing.h).
class huxD3D9PresentProbe
{
public:
    using Observer = void (*)(void *context);

    //! A device is about to present; GUI thread.
    static void presenting();
    static int count();
    static void setObserver(Observer observer, void *context);
};
