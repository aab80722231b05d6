// The sound server's devices through Qt Multimedia. Each stream runs its Qt audio object on
// a thread of its own, which is the device's I/O thread: sound is delivered there, never
// on the main thread.
#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QAudioSource>
#include <QIODevice>
#include <QMediaDevices>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstring>

#include "Platform/Kit/Multimedia/Module/QtAudioBackend.h"

namespace platform::kit {
namespace {

constexpr int kRate = 44100;

// The id may come from an older list, so a device that has since left gives nothing.
std::optional<QAudioDevice> Find(const QList<QAudioDevice>& devices, const QByteArray& id) {
    for (const QAudioDevice& device : devices) {
        if (device.id() == id)
            return device;
    }
    return std::nullopt;
}

// The channels the device itself has: its preferred format's (the sound server's own sample
// spec), since the largest count it accepts is what the server can convert to.
int ChannelsOf(const QAudioDevice& device) {
    // A preferred format without channels gives 0, and the maximum is used instead. A device
    // preferring 2 with a maximum of 8 counts as 2.
    const int preferred = device.preferredFormat().channelCount();
    return preferred > 0 ? std::min(preferred, device.maximumChannelCount())
                         : device.maximumChannelCount();
}

// The device's own channel count when it is mono or stereo, else stereo; always 44,100 Hz
// 16-bit, converted by the sound server where the device differs.
QAudioFormat FormatFor(const QAudioDevice& device) {
    QAudioFormat format;
    format.setSampleRate(kRate);
    format.setSampleFormat(QAudioFormat::Int16);
    // 1 stays 1, 2 stays 2, 6 becomes 2, and a reported 0 becomes 1.
    format.setChannelCount(std::clamp(ChannelsOf(device), 1, 2));
    // Stereo is the fallback for a refused mono format and is not checked again; the streams find
    // out from the error after start.
    if (!device.isFormatSupported(format))
        format.setChannelCount(2);
    return format;
}

// A thread with its own event loop, on which the Qt audio object lives and runs.
class IOThread {
  public:
    // context_ is moved while it still belongs to the creating thread; from then on, calls queued
    // to it run on thread_, whose default run() is an event loop.
    IOThread() {
        context_.moveToThread(&thread_);
        thread_.setObjectName(QStringLiteral("audio-io"));
        thread_.start(QThread::TimeCriticalPriority);
    }
    // The thread must have finished before the members go, since destroying a running QThread ends
    // the program.
    ~IOThread() {
        thread_.quit();
        thread_.wait();
    }
    // Runs `fn` on the I/O thread and waits for it.
    void run(const std::function<void()>& fn) {
        // The caller is blocked until `fn` returns, so `fn` may capture the caller's locals by
        // reference. Called from the I/O thread itself, it would wait for itself forever.
        QMetaObject::invokeMethod(&context_, fn, Qt::BlockingQueuedConnection);
    }

  private:
    QThread thread_;
    QObject context_;
};

// The QAudioSource is made, read and destroyed on the I/O thread, through io_.run. A failed start
// leaves source_ empty, which is what started() reports once the constructor is done.
class InputStream final : public AudioBackendStream {
  public:
    InputStream(const QAudioDevice& device, AudioBackend::Capture capture)
        : capture_(std::move(capture)), format_(FormatFor(device)) {
        // Room for 16384 samples, or 8192 stereo frames, per read; sized once, so Read does not
        // allocate.
        pending_.resize(16384);
        io_.run([&] {
            source_ = std::make_unique<QAudioSource>(device, format_);
            pull_ = source_->start();
            // pull_ belongs to the source and dies with it, so a failed start must return before
            // anything is connected to it.
            if (pull_ == nullptr || source_->error() != QAudio::NoError) {
                source_.reset();
                return;
            }
            // pull_ as context makes Read run on the I/O thread, where pull_ lives.
            QObject::connect(pull_, &QIODevice::readyRead, pull_, [this] { Read(); });
        });
    }
    ~InputStream() override {
        // Stopped and destroyed on the thread it was made on. As the caller waits, the capture
        // callback is not called again after this.
        io_.run([&] {
            if (source_ != nullptr)
                source_->stop();
            source_.reset();
        });
    }
    bool started() const { return source_ != nullptr; }

  private:
    // Reads until nothing is left, as one readyRead may stand for more than one buffer's worth.
    // kept_ stays below one frame, so there is room for the next read.
    void Read() {
        const int channels = format_.channelCount();
        const size_t frameBytes = static_cast<size_t>(channels) * sizeof(int16_t);
        char* bytes = reinterpret_cast<char*>(pending_.data());
        const size_t capacity = pending_.size() * sizeof(int16_t);
        for (;;) {
            const qint64 got = pull_->read(bytes + kept_, static_cast<qint64>(capacity - kept_));
            if (got <= 0)
                return;
            // For stereo, 2 kept bytes and 1000 new ones make 1002: 250 frames go out and 2 bytes
            // are kept. If less than a frame has come, the callback gets 0 frames.
            const size_t have = kept_ + static_cast<size_t>(got);
            const size_t frames = have / frameBytes;
            capture_(pending_.data(), frames, channels);
            kept_ = have - frames * frameBytes;  // a partial frame waits for its rest
            // The rest moves to the front, where the next read continues it; memmove because the
            // two ranges may overlap.
            std::memmove(bytes, bytes + frames * frameBytes, kept_);
        }
    }

    AudioBackend::Capture capture_;
    const QAudioFormat format_;
    std::vector<int16_t> pending_;
    size_t kept_ = 0;
    std::unique_ptr<QAudioSource> source_;
    QIODevice* pull_ = nullptr;
    IOThread io_;  // last: it stops before the members it runs on go
};

// Hands the sink what the render callback makes, as much as it asks for.
class RenderDevice final : public QIODevice {
  public:
    RenderDevice(AudioBackend::Render render, int channels)
        : render_(std::move(render)), channels_(channels) {
        // Opened here so that the sink can read as soon as it is started.
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    // Nothing is stored ahead: sound is made when it is read, so this constant only tells the sink
    // that there is more to come.
    qint64 bytesAvailable() const override { return 65536 + QIODevice::bytesAvailable(); }

  protected:
    // Answers with whole frames only: a request for 4099 bytes in stereo renders 1024 frames and
    // returns 4096. A request smaller than a frame gets 0 bytes.
    qint64 readData(char* out, qint64 max) override {
        const size_t frameBytes = static_cast<size_t>(channels_) * sizeof(int16_t);
        const size_t frames = static_cast<size_t>(max) / frameBytes;
        if (frames == 0)
            return 0;
        // Rendered into a vector of int16_t because `out` is a plain byte pointer with no promised
        // alignment. The vector keeps its capacity, so only a request larger than those before
        // allocates.
        scratch_.resize(frames * channels_);
        render_(scratch_.data(), frames, channels_);
        std::memcpy(out, scratch_.data(), frames * frameBytes);
        return static_cast<qint64>(frames * frameBytes);
    }
    qint64 writeData(const char*, qint64) override { return -1; }

  private:
    AudioBackend::Render render_;
    const int channels_;
    std::vector<int16_t> scratch_;
};

// The mirror of InputStream: the sink pulls from a RenderDevice living on the same I/O thread, so
// the render callback runs there. After a failed start only sink_ is emptied, and started() goes
// by it.
class OutputStream final : public AudioBackendStream {
  public:
    OutputStream(const QAudioDevice& device, AudioBackend::Render render) {
        const QAudioFormat format = FormatFor(device);
        io_.run([&] {
            source_ = std::make_unique<RenderDevice>(std::move(render), format.channelCount());
            sink_ = std::make_unique<QAudioSink>(device, format);
            sink_->start(source_.get());
            if (sink_->error() != QAudio::NoError)
                sink_.reset();
        });
    }
    ~OutputStream() override {
        io_.run([&] {
            if (sink_ != nullptr)
                sink_->stop();
            // The sink goes before the device it reads from.
            sink_.reset();
            source_.reset();
        });
    }
    bool started() const { return sink_ != nullptr; }

  private:
    std::unique_ptr<RenderDevice> source_;
    std::unique_ptr<QAudioSink> sink_;
    // Declared last so that its thread ends before the other members are destroyed.
    IOThread io_;
};

// Streams stand on their own once returned and do not refer back to the backend. The watcher and
// the timer live on the thread that sets the handler and need its event loop.
class QtAudioBackend final : public AudioBackend {
  public:
    // Inputs come first, then outputs; an output with the id of an entry already listed fills in
    // that entry's output count and adds no second one. Input counts come from ChannelsOf, output
    // counts from the device's maximum.
    std::vector<AudioEndpoint> endpoints() override {
        std::vector<AudioEndpoint> list;
        for (const QAudioDevice& device : QMediaDevices::audioInputs())
            list.push_back({device.id(), device.description(), ChannelsOf(device), 0});
        for (const QAudioDevice& device : QMediaDevices::audioOutputs()) {
            auto same = std::find_if(list.begin(), list.end(), [&](const AudioEndpoint& e) {
                return e.uniqueId == device.id();
            });
            if (same != list.end())
                same->outputChannels = device.maximumChannelCount();
            else
                list.push_back(
                    {device.id(), device.description(), 0, device.maximumChannelCount()});
        }
        return list;
    }
    QByteArray defaultInputId() override { return QMediaDevices::defaultAudioInput().id(); }
    QByteArray defaultOutputId() override { return QMediaDevices::defaultAudioOutput().id(); }

    std::unique_ptr<AudioBackendStream> startInput(const QByteArray& uniqueId, Capture capture,
                                                   QString* error) override {
        // Looked up among the inputs only, so an output's id fails here even when that device is
        // present.
        const std::optional<QAudioDevice> device = Find(QMediaDevices::audioInputs(), uniqueId);
        if (!device)
            return Fail(error, QStringLiteral("The sound input is not available."));
        auto stream = std::make_unique<InputStream>(*device, std::move(capture));
        // On failure the half-made stream is destroyed on return, which also ends its thread.
        if (!stream->started())
            return Fail(error, QStringLiteral("\"%1\" could not be opened for recording.")
                                   .arg(device->description()));
        return stream;
    }

    std::unique_ptr<AudioBackendStream> startOutput(const QByteArray& uniqueId, Render render,
                                                    QString* error) override {
        // The list is read afresh, so an output that left after it was listed is reported as not
        // available.
        const std::optional<QAudioDevice> device = Find(QMediaDevices::audioOutputs(), uniqueId);
        if (!device)
            return Fail(error, QStringLiteral("The sound output is not available."));
        auto stream = std::make_unique<OutputStream>(*device, std::move(render));
        if (!stream->started())
            return Fail(error, QStringLiteral("\"%1\" could not be opened for playing.")
                                   .arg(device->description()));
        return stream;
    }

    // Qt's notices of changed lists do not come for every change of the sound server (a
    // source that leaves is one), so the lists are also compared once a second.
    void setListChangedHandler(std::function<void()> changed) override {
        // The old timer and watcher go before changed_ is replaced, so neither can call the new
        // handler or an empty one. An empty handler ends the watching.
        poll_.reset();
        watcher_.reset();
        changed_ = std::move(changed);
        if (!changed_)
            return;
        watcher_ = std::make_unique<QMediaDevices>();
        // Taken before anything is connected, so that the first look reports only what changed
        // since now.
        seen_ = Signature(endpoints());
        const auto look = [this] {
            const QStringList now = Signature(endpoints());
            if (now == seen_)
                return;
            // Stored before the call, so a change noticed by both a Qt signal and the timer is
            // reported once, and a look made during the handler finds nothing new.
            seen_ = now;
            changed_();
        };
        QObject::connect(watcher_.get(), &QMediaDevices::audioInputsChanged, watcher_.get(), look);
        QObject::connect(watcher_.get(), &QMediaDevices::audioOutputsChanged, watcher_.get(), look);
        poll_ = std::make_unique<QTimer>();
        QObject::connect(poll_.get(), &QTimer::timeout, poll_.get(), look);
        poll_->start(1000);
    }

  private:
    static std::unique_ptr<AudioBackendStream> Fail(QString* error, const QString& text) {
        if (error != nullptr)
            *error = text;
        return nullptr;
    }

    // One text per device, such as the id, the name and "2/0" on separate lines. A changed name,
    // channel count or order therefore counts as a change, not only a device that came or went.
    static QStringList Signature(const std::vector<AudioEndpoint>& list) {
        QStringList signature;
        for (const AudioEndpoint& e : list) {
            signature << QString::fromUtf8(e.uniqueId) + u'\n' + e.name + u'\n' +
                             QString::number(e.inputChannels) + u'/' +
                             QString::number(e.outputChannels);
        }
        return signature;
    }

    std::function<void()> changed_;
    QStringList seen_;
    std::unique_ptr<QMediaDevices> watcher_;
    // Declared after changed_ and seen_, as is watcher_, so both are destroyed before the values
    // their callbacks use.
    std::unique_ptr<QTimer> poll_;
};

}  // namespace

std::shared_ptr<AudioBackend> makeQtAudioBackend() {
    return std::make_shared<QtAudioBackend>();
}

}  // namespace platform::kit
