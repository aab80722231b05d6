#pragma once
// What a fill's worker read of each file, offered to the steps the main thread runs (while an
// offer lives): the step takes the reading from here instead of opening the file again. One
// offer of a kind at a time, the earlier one back when it ends. Main thread only, but for the
// watch.

#include <QString>

#include <functional>

#include <map>
#include <memory>
#include <utility>

namespace gui::layoutfill {

template <class Reading>
class OfferedReadings {
  public:
    using Readings = std::map<QString, Reading>;

    explicit OfferedReadings(std::shared_ptr<const Readings> readings)
        : previous_(std::exchange(Current(), std::move(readings))) {}
    ~OfferedReadings() { Current() = std::move(previous_); }
    OfferedReadings(const OfferedReadings&) = delete;
    OfferedReadings& operator=(const OfferedReadings&) = delete;

    // The offered reading of `path`; null when none.
    static const Reading* Find(const QString& path) {
        const auto& offered = Current();
        if (offered == nullptr)
            return nullptr;
        const auto it = offered->find(path);
        return it != offered->end() ? &it->second : nullptr;
    }

    // Tests see where files are read: `watch` runs with each path the reading opens, on the
    // thread that reads. Set while no reading runs; an empty one removes it.
    using Watch = std::function<void(const QString& path)>;
    static void setWatch(Watch watch) { Watching() = std::move(watch); }
    // Told by the reading as it opens `path`.
    static void noteRead(const QString& path) {
        if (Watching())
            Watching()(path);
    }

  private:
    static Watch& Watching() {
        static Watch watch;
        return watch;
    }
    static std::shared_ptr<const Readings>& Current() {
        static std::shared_ptr<const Readings> offered;
        return offered;
    }

    std::shared_ptr<const Readings> previous_;
};

}  // namespace gui::layoutfill
