// Starts GStreamer, which Qt Multimedia plays through, on a worker ahead of the first player:
// its first start builds the plugin registry (a scanner process and an fsync in a new
// profile), the first player's device list loads every device provider's plugin, and its
// audio sink tries each sound system in turn the first time it readies. Only GStreamer's own
// thread-safe calls are made here, never a Qt object: a Qt player made off the main thread
// leaves callbacks to itself queued on the main loop.
//
// Every audio sink made later tries the sound systems again, in the same order, and a
// player's is readied on the main thread: a system that is absent answers late (a sound
// server's connection timing out, another's client polling), so those that failed here are
// passed over from then on, and the player's sink goes straight to the one that answered.
#include "Platform/Kit/Multimedia/Module/MediaPreparation.h"

#include <dlfcn.h>

#include <cstdint>

namespace platform::kit {
namespace {

constexpr int kStateNull = 1;   // GST_STATE_NULL
constexpr int kStateReady = 2;  // GST_STATE_READY
constexpr unsigned kRankNone = 0;
constexpr unsigned kRankMarginal = 64;  // the least an automatic sink tries
// GST_ELEMENT_FACTORY_TYPE_SINK | GST_ELEMENT_FACTORY_TYPE_MEDIA_AUDIO
constexpr std::uint64_t kAudioSinks = (1ULL << 2) | (1ULL << 50);

struct List {  // GList
    void* data;
    List* next;
    List* prev;
};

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
    void* (*childByIndex)(void* parent, unsigned index);
    void* (*factoryOf)(void* element);
    List* (*listFactories)(std::uint64_t type, unsigned minimumRank);
    void (*freeFactories)(List* list);
    unsigned (*rankOf)(void* feature);
    void (*setRank)(void* feature, unsigned rank);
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
           Find(library, "gst_object_unref", gst.unref) &&
           Find(library, "gst_child_proxy_get_child_by_index", gst.childByIndex) &&
           Find(library, "gst_element_get_factory", gst.factoryOf) &&
           Find(library, "gst_element_factory_list_get_elements", gst.listFactories) &&
           Find(library, "gst_plugin_feature_list_free", gst.freeFactories) &&
           Find(library, "gst_plugin_feature_get_rank", gst.rankOf) &&
           Find(library, "gst_plugin_feature_set_rank", gst.setRank);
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

// The automatic sink, readied, holds the sink of the first system that answered, or a sink
// that plays nowhere when none did. Every audio sink it tried before that one is passed over
// by later automatic sinks.
void PassOverSilentSinks(const GStreamer& gst, void* automatic) {
    void* chosen = gst.childByIndex(automatic, 0);
    if (chosen == nullptr)
        return;
    void* answered = gst.factoryOf(chosen);
    const unsigned answeredRank = answered != nullptr ? gst.rankOf(answered) : kRankNone;
    List* sinks = gst.listFactories(kAudioSinks, kRankMarginal);
    for (List* sink = sinks; sink != nullptr; sink = sink->next) {
        if (sink->data != answered && gst.rankOf(sink->data) >= answeredRank)
            gst.setRank(sink->data, kRankNone);
    }
    gst.freeFactories(sinks);
    gst.unref(chosen);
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
    PassOverSilentSinks(gst, sink);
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
