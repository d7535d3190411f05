#pragma once

// A minimal VST 2.4 host for Linux: loads a module with dlopen. Only what the tests need.

#include "Vst2Effect.h"

class Vst2Host : public Vst2Effect
{
public:
    explicit Vst2Host (const std::string& modulePath);
    ~Vst2Host();

    Vst2Host (const Vst2Host&) = delete;
    Vst2Host& operator= (const Vst2Host&) = delete;

private:
    void* library = nullptr;
};
