#pragma once

// Counts the layer's live interface objects, so that tests can show that
// every object created was released again.
class huxD3D9LiveObjects
{
public:
    static void added();
    static void removed();
    static int count();
};
