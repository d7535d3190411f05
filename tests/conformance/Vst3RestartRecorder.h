#pragma once

// The component restarts a hosted VST3 module asks for, with the thread each request came on.

#include <memory>
#include <string>
#include <thread>
#include <vector>

/** Hears a hosted VST3 instance as its host's component handler does. JUCE's hosting keeps its
    own handler (and the edit controller it gave it) to itself, so this one is the handler of a
    second edit controller of the module, connected to the same component: the module's client
    code tells it of every change to the processor exactly as it tells the host's controller, on
    the same thread. Its program parameter keeps the value it was connected with, so every program
    notice for another program becomes a restart request.

    Make it on the host's message thread while the instance lives, and let it go before the
    instance does. */
class Vst3RestartRecorder
{
public:
    /** For the component (Steinberg::Vst::IComponent*) of an instance loaded from modulePath. */
    Vst3RestartRecorder (const std::string& modulePath, void* component);
    ~Vst3RestartRecorder();

    /** Empty when connected, else why not. */
    const std::string& getError() const;

    struct Request
    {
        std::thread::id thread;
        int flags;
    };

    /** The requests since the last call, oldest first. */
    std::vector<Request> takeRequests();

private:
    struct Connection;
    std::unique_ptr<Connection> connection;
};
