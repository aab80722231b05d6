// Starts GStreamer, which Qt Multimedia plays through, on a worker ahead of the first player:
// its first start builds the plugin registry (a scanner process and an fsync in a new
// profile), the first player's device list loads every device provider's plugin, and its
// audio sink tries each sound system in turn the first time it readies. Only GStreamer's own
// thread-safe calls are made here, never a Qt object: a Qt player made off the main thread
// leaves callbacks to itself queued on the main loop.
#include "Platform/Kit/Multimedia/Module/MediaPreparation.h"

#include <dlfcn.h>

namespace platform::kit {
namespace {

constexpr int kStateNull = 1;   // GST_STATE_NULL
constexpr int kStateReady = 2;  // GST_STATE_READY

// What Qt's device list watches, and the elements its player and audio output are made of.
constexpr const char* kDeviceClasses[] = {"Video/Source", "Audio/Source", "Audio/Sink"};
constexpr const char* kPlayerElements[] = {"uridecodebin", "input-selector", "queue",
                                           "audioconvert", "audioresample",  "volume",
                                           "videoconvert", "videoscale",     "identity"};

struct GStreamer {
    int (*initCheck)(int*, char***, void**);
    void* (*makeElement)(const char* factory, const char* name);
    int (*setState)(void* element, int state);
    void* (*newDeviceMonitor)();
    unsigned (*addDeviceFilter)(void* monitor, const char* classes, void* caps);
    void* (*refSink)(void* object);
    void (*unref)(void* object);
};

template <typename Function>
bool Find(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

// The library is left loaded: GStreamer cannot be unloaded once started.
bool Open(GStreamer& gst) {
    void* library = dlopen("libgstreamer-1.0.so.0", RTLD_NOW | RTLD_LOCAL);
    return library != nullptr && Find(library, "gst_init_check", gst.initCheck) &&
           Find(library, "gst_element_factory_make", gst.makeElement) &&
           Find(library, "gst_element_set_state", gst.setState) &&
           Find(library, "gst_device_monitor_new", gst.newDeviceMonitor) &&
           Find(library, "gst_device_monitor_add_filter", gst.addDeviceFilter) &&
           Find(library, "gst_object_ref_sink", gst.refSink) &&
           Find(library, "gst_object_unref", gst.unref);
}

void Drop(const GStreamer& gst, void* object) {
    gst.refSink(object);
    gst.unref(object);
}

// Adding a filter loads the plugins of the providers that serve it; the monitor never starts.
void LoadDeviceProviders(const GStreamer& gst) {
    void* monitor = gst.newDeviceMonitor();
    if (monitor == nullptr)
        return;
    for (const char* classes : kDeviceClasses)
        gst.addDeviceFilter(monitor, classes, nullptr);
    gst.unref(monitor);  // made owned, not floating
}

void LoadPlayerElements(const GStreamer& gst) {
    for (const char* factory : kPlayerElements) {
        if (void* element = gst.makeElement(factory, nullptr))
            Drop(gst, element);
    }
    // Readying the audio sink once loads the plugins of every sound system it tries.
    void* sink = gst.makeElement("autoaudiosink", nullptr);
    if (sink == nullptr)
        return;
    gst.refSink(sink);
    gst.setState(sink, kStateReady);
    gst.setState(sink, kStateNull);
    gst.unref(sink);
}

}  // namespace

void prepareMedia() {
    GStreamer gst{};
    if (!Open(gst) || gst.initCheck(nullptr, nullptr, nullptr) == 0)
        return;  // the first player then reports what fails
    LoadDeviceProviders(gst);
    LoadPlayerElements(gst);
}

}  // namespace platform::kit
