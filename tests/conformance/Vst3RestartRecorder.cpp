/*
 * Makes a second edit controller from a VST3 module that is already loaded, connects it to the
 * host's component and records its restart requests with their threads. Connection does the setup
 * in its constructor, where a failed step leaves a reason in error instead of throwing, and its
 * destructor undoes what was reached. Requests enter through the handler on the requesting thread
 * and leave through takeRequests(), with a mutex guarding the list between them. Callers check
 * getError() first, as a failed connection may otherwise look like a module that asked for
 * nothing.
 */
#include "Vst3RestartRecorder.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include <dlfcn.h>

#include <atomic>
#include <mutex>
#include <utility>

using namespace Steinberg;

namespace
{
/** Records the thread of every restart request; takes every edit without a word. */
class RecordingHandler final : public Vst::IComponentHandler
{
public:
    tresult PLUGIN_API queryInterface (const TUID iid, void** object) override
    {
        if (FUnknownPrivate::iidEqual (iid, Vst::IComponentHandler::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
        {
            // The pointer handed out carries a reference of its own, which the receiver releases.
            addRef();
            *object = this;
            return kResultOk;
        }

        *object = nullptr;
        return kNoInterface;
    }

    uint32 PLUGIN_API addRef() override { return ++references; }

    uint32 PLUGIN_API release() override
    {
        // The count is kept in a local because the object may be deleted before the return.
        const auto left = --references;

        if (left == 0)
            delete this;

        return left;
    }

    tresult PLUGIN_API beginEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API performEdit (Vst::ParamID, Vst::ParamValue) override { return kResultOk; }
    tresult PLUGIN_API endEdit (Vst::ParamID) override { return kResultOk; }

    tresult PLUGIN_API restartComponent (int32 flags) override
    {
        const std::lock_guard<std::mutex> lock (mutex);
        requests.push_back ({ std::this_thread::get_id(), (int) flags });
        return kResultOk;
    }

    std::vector<Vst3RestartRecorder::Request> take()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        // Leaves an empty list behind under the same lock, so no request is lost or returned
        // twice.
        return std::exchange (requests, {});
    }

private:
    // Starts at one for the reference Connection holds and gives up in its destructor.
    std::atomic<uint32> references { 1 };
    std::mutex mutex;
    std::vector<Vst3RestartRecorder::Request> requests;
};

// Gives null for a null object or an interface it lacks. A pointer it does return holds a
// reference that the caller must release.
template <typename Interface>
Interface* query (FUnknown* object)
{
    void* result = nullptr;
    return object != nullptr && object->queryInterface (Interface::iid, &result) == kResultOk ? static_cast<Interface*> (result) : nullptr;
}
} // namespace

struct Vst3RestartRecorder::Connection
{
    Connection (const std::string& modulePath, void* componentObject)
    {
        // The host loaded the module already: this only takes another reference to it.
        module = dlopen (modulePath.c_str(), RTLD_NOW | RTLD_NOLOAD);
        // RTLD_NOLOAD gives null for a module that is not loaded, so the lookup is skipped and the
        // test below reports it.
        auto* const getFactory = module != nullptr ? reinterpret_cast<IPluginFactory* (*)()> (dlsym (module, "GetPluginFactory")) : nullptr;
        auto* const component = static_cast<Vst::IComponent*> (componentObject);

        if (getFactory == nullptr || component == nullptr)
        {
            error = "the module is not loaded, or there is no component";
            return;
        }

        factory = getFactory();
        TUID controllerClass {};

        // The component names the controller class that belongs to it, and the factory makes a
        // fresh one. The tests run left to right, so the factory is not used when it is null or
        // the class is unknown.
        if (factory == nullptr || component->getControllerClassId (controllerClass) != kResultOk
            || factory->createInstance (controllerClass, Vst::IEditController::iid, reinterpret_cast<void**> (&controller)) != kResultOk
            || controller == nullptr)
        {
            error = "no edit controller";
            return;
        }

        controller->initialize (nullptr);
        // Set before connecting, so a request made during the connection is recorded too.
        controller->setComponentHandler (handler);
        componentPoint = query<Vst::IConnectionPoint> (component);
        controllerPoint = query<Vst::IConnectionPoint> (controller);

        // Only this way round: the component keeps the host's controller, and this controller
        // finds the processor through the component.
        if (componentPoint == nullptr || controllerPoint == nullptr || controllerPoint->connect (componentPoint) != kResultTrue)
            error = "the controller did not connect";
    }

    ~Connection()
    {
        // The handler is taken away first, so nothing from the shutdown is recorded. A failed
        // setup leaves later pointers null, which is why each step tests its own.
        if (controller != nullptr)
        {
            controller->setComponentHandler (nullptr);
            controller->terminate();   // stops listening to the processor
        }

        if (controllerPoint != nullptr)
            controllerPoint->disconnect (componentPoint);

        // The casts give the list one element type. These releases run code inside the module, so
        // they come before dlclose.
        for (FUnknown* object : { (FUnknown*) controllerPoint, (FUnknown*) componentPoint, (FUnknown*) controller, (FUnknown*) factory })
            if (object != nullptr)
                object->release();

        handler->release();

        if (module != nullptr)
            dlclose (module);
    }

    void* module = nullptr;
    IPluginFactory* factory = nullptr;
    Vst::IEditController* controller = nullptr;
    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;
    // Made by the initialiser, so it exists even when the constructor returns early and
    // takeRequests() can use it without a test.
    RecordingHandler* handler = new RecordingHandler();
    std::string error;
};

Vst3RestartRecorder::Vst3RestartRecorder (const std::string& modulePath, void* component)
    : connection (std::make_unique<Connection> (modulePath, component))
{
}

// Defined here, where Connection is complete, as unique_ptr needs the full type to delete it.
Vst3RestartRecorder::~Vst3RestartRecorder() = default;

const std::string& Vst3RestartRecorder::getError() const
{
    return connection->error;
}

std::vector<Vst3RestartRecorder::Request> Vst3RestartRecorder::takeRequests()
{
    return connection->handler->take();
}
