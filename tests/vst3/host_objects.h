// The host's side of the VST 3 interface for the test host: a memory stream, the parameter
// changes and event list of one block, a component handler that records edits, the host
// application context, a plug-in frame with a run loop. Plain objects on the stack or in the
// test's own storage: their reference counts are kept but never free them.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/vst3/vst3_abi.h"

namespace testhost {

using namespace vst3;

// The host application context handed to initialize (hosts always pass one; some plug-ins
// insist on it).
namespace hostiid {
constexpr Uid IHostApplication = makeUid(0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5);
}

class IHostApplication : public FUnknown {
public:
    virtual tresult VST3_CALL getName(TChar* name) = 0;  // String128
    virtual tresult VST3_CALL createInstance(char* cid, char* iid, void** obj) = 0;
};

template <typename Interface>
class Counted : public Interface {
public:
    uint32_t VST3_CALL addRef() override { return ++refs; }
    uint32_t VST3_CALL release() override { return refs > 0 ? --refs : 0; }
    uint32_t refs = 1;

protected:
    tresult answer(const char* id, const Uid& own, void** obj) {
        if (obj == nullptr) return kInvalidArgument;
        if (sameUid(id, iid::FUnknown) || sameUid(id, own)) {
            *obj = static_cast<Interface*>(this);
            ++refs;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
};

class HostApplication final : public Counted<IHostApplication> {
public:
    tresult VST3_CALL queryInterface(const char* id, void** obj) override {
        return answer(id, hostiid::IHostApplication, obj);
    }
    tresult VST3_CALL getName(TChar* name) override {
        const char* n = "cantorix vst3 test host";
        size_t i = 0;
        for (; n[i] != 0; ++i) name[i] = static_cast<TChar>(n[i]);
        name[i] = 0;
        return kResultOk;
    }
    tresult VST3_CALL createInstance(char*, char*, void** obj) override {
        if (obj != nullptr) *obj = nullptr;
        return kNotImplemented;
    }
};

// A growing memory stream. `readLimit` makes reads return at most that many bytes per call.
class MemoryStream final : public Counted<IBStream> {
public:
    MemoryStream() = default;
    explicit MemoryStream(std::vector<uint8_t> bytes) : data(std::move(bytes)) {}

    tresult VST3_CALL queryInterface(const char* id, void** obj) override {
        return answer(id, iid::IBStream, obj);
    }
    tresult VST3_CALL read(void* buffer, int32_t numBytes, int32_t* numBytesRead) override {
        if (numBytesRead != nullptr) *numBytesRead = 0;
        if (buffer == nullptr || numBytes < 0) return kInvalidArgument;
        size_t n = static_cast<size_t>(numBytes);
        if (readLimit > 0 && n > readLimit) n = readLimit;
        if (n > data.size() - pos) n = data.size() - pos;
        if (n > 0) std::memcpy(buffer, data.data() + pos, n);
        pos += n;
        if (numBytesRead != nullptr) *numBytesRead = static_cast<int32_t>(n);
        return kResultOk;
    }
    tresult VST3_CALL write(void* buffer, int32_t numBytes, int32_t* numBytesWritten) override {
        if (numBytesWritten != nullptr) *numBytesWritten = 0;
        if (buffer == nullptr || numBytes < 0) return kInvalidArgument;
        const auto* p = static_cast<const uint8_t*>(buffer);
        if (numBytes == 0) return kResultOk;
        if (pos + static_cast<size_t>(numBytes) > data.size()) data.resize(pos + size_t(numBytes));
        std::memcpy(data.data() + pos, p, static_cast<size_t>(numBytes));
        pos += static_cast<size_t>(numBytes);
        if (numBytesWritten != nullptr) *numBytesWritten = numBytes;
        return kResultOk;
    }
    tresult VST3_CALL seek(int64_t p, int32_t mode, int64_t* result) override {
        int64_t base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? int64_t(pos)
                                                                   : int64_t(data.size());
        const int64_t target = base + p;
        if (target < 0 || target > int64_t(data.size())) return kInvalidArgument;
        pos = static_cast<size_t>(target);
        if (result != nullptr) *result = target;
        return kResultOk;
    }
    tresult VST3_CALL tell(int64_t* p) override {
        if (p == nullptr) return kInvalidArgument;
        *p = static_cast<int64_t>(pos);
        return kResultOk;
    }

    std::vector<uint8_t> data;
    size_t pos = 0;
    size_t readLimit = 0;
};

class ValueQueue final : public Counted<IParamValueQueue> {
public:
    tresult VST3_CALL queryInterface(const char* id, void** obj) override {
        return answer(id, iid::IParamValueQueue, obj);
    }
    ParamID VST3_CALL getParameterId() override { return id; }
    int32_t VST3_CALL getPointCount() override { return static_cast<int32_t>(points.size()); }
    tresult VST3_CALL getPoint(int32_t index, int32_t& offset, ParamValue& value) override {
        if (index < 0 || index >= getPointCount()) return kInvalidArgument;
        offset = points[static_cast<size_t>(index)].first;
        value = points[static_cast<size_t>(index)].second;
        return kResultOk;
    }
    tresult VST3_CALL addPoint(int32_t offset, ParamValue value, int32_t& index) override {
        index = getPointCount();
        points.emplace_back(offset, value);
        return kResultOk;
    }

    ParamID id = 0;
    std::vector<std::pair<int32_t, double>> points;
};

class ParameterChanges final : public Counted<IParameterChanges> {
public:
    tresult VST3_CALL queryInterface(const char* id, void** obj) override {
        return answer(id, iid::IParameterChanges, obj);
    }
    int32_t VST3_CALL getParameterCount() override { return static_cast<int32_t>(used); }
    IParamValueQueue* VST3_CALL getParameterData(int32_t index) override {
        return index >= 0 && size_t(index) < used ? &queues[static_cast<size_t>(index)] : nullptr;
    }
    IParamValueQueue* VST3_CALL addParameterData(const ParamID& pid, int32_t& index) override {
        for (size_t i = 0; i < used; ++i) {
            if (queues[i].id == pid) {
                index = static_cast<int32_t>(i);
                return &queues[i];
            }
        }
        if (used == queues.size()) return nullptr;
        queues[used].id = pid;
        queues[used].points.clear();
        index = static_cast<int32_t>(used);
        return &queues[used++];
    }
    void add(ParamID pid, int32_t offset, double value) {
        int32_t index = 0, point = 0;
        if (IParamValueQueue* q = addParameterData(pid, index)) q->addPoint(offset, value, point);
    }
    void clear() { used = 0; }

    std::vector<ValueQueue> queues = std::vector<ValueQueue>(64);
    size_t used = 0;
};

class EventList final : public Counted<IEventList> {
public:
    tresult VST3_CALL queryInterface(const char* id, void** obj) override {
        return answer(id, iid::IEventList, obj);
    }
    int32_t VST3_CALL getEventCount() override { return static_cast<int32_t>(events.size()); }
    tresult VST3_CALL getEvent(int32_t index, Event& e) override {
        if (index < 0 || index >= getEventCount()) return kInvalidArgument;
        e = events[static_cast<size_t>(index)];
        return kResultOk;
    }
    tresult VST3_CALL addEvent(Event& e) override {
        events.push_back(e);
        return kResultOk;
    }
    std::vector<Event> events;
};

// Records every call, as text: "begin 3", "perform 3 0.5", "end 3", "restart 4".
class ComponentHandler final : public Counted<IComponentHandler> {
public:
    tresult VST3_CALL queryInterface(const char* id, void** obj) override {
        return answer(id, iid::IComponentHandler, obj);
    }
    tresult VST3_CALL beginEdit(ParamID id) override {
        log.push_back("begin " + std::to_string(id));
        return kResultOk;
    }
    tresult VST3_CALL performEdit(ParamID id, ParamValue v) override {
        log.push_back("perform " + std::to_string(id) + " " + std::to_string(v));
        return kResultOk;
    }
    tresult VST3_CALL endEdit(ParamID id) override {
        log.push_back("end " + std::to_string(id));
        return kResultOk;
    }
    tresult VST3_CALL restartComponent(int32_t flags) override {
        log.push_back("restart " + std::to_string(flags));
        return kResultOk;
    }
    std::vector<std::string> log;
};

// The frame of a plug-in view, with the host's run loop: timers are kept and fired by the
// test (fireTimers) as a host's loop would.
class RunLoop final : public Counted<IRunLoop> {
public:
    tresult VST3_CALL queryInterface(const char* id, void** obj) override {
        return answer(id, iid::IRunLoop, obj);
    }
    tresult VST3_CALL registerEventHandler(IEventHandler* h, FileDescriptor) override {
        return h != nullptr ? kResultOk : kInvalidArgument;
    }
    tresult VST3_CALL unregisterEventHandler(IEventHandler*) override { return kResultOk; }
    tresult VST3_CALL registerTimer(ITimerHandler* h, TimerInterval) override {
        if (h == nullptr) return kInvalidArgument;
        h->addRef();
        timers.push_back(h);
        return kResultOk;
    }
    tresult VST3_CALL unregisterTimer(ITimerHandler* h) override {
        for (size_t i = 0; i < timers.size(); ++i) {
            if (timers[i] == h) {
                timers.erase(timers.begin() + static_cast<long>(i));
                h->release();
                return kResultOk;
            }
        }
        return kInvalidArgument;
    }
    void fireTimers() {
        const std::vector<ITimerHandler*> now = timers;
        for (ITimerHandler* t : now) t->onTimer();
    }
    std::vector<ITimerHandler*> timers;
};

class PlugFrame final : public Counted<IPlugFrame> {
public:
    tresult VST3_CALL queryInterface(const char* id, void** obj) override {
        if (obj != nullptr && sameUid(id, iid::IRunLoop)) {
            loop.addRef();
            *obj = static_cast<IRunLoop*>(&loop);
            return kResultOk;
        }
        return answer(id, iid::IPlugFrame, obj);
    }
    tresult VST3_CALL resizeView(IPlugView*, ViewRect*) override { return kResultFalse; }
    RunLoop loop;
};

// One stereo block through one input bus and one output bus: the channel buffers (the input
// feeds both input channels), the bus records and the ProcessData pointing at them. Not copyable:
// the records point into the object.
struct StereoBlock {
    explicit StereoBlock(int32_t frames)
        : in(size_t(frames)), left(size_t(frames)), right(size_t(frames)) {
        ins[0] = ins[1] = in.data();
        outs[0] = left.data();
        outs[1] = right.data();
        inBus.numChannels = outBus.numChannels = 2;
        inBus.channelBuffers32 = ins;
        outBus.channelBuffers32 = outs;
        data.symbolicSampleSize = kSample32;
        data.numSamples = frames;
        data.numInputs = data.numOutputs = 1;
        data.inputs = &inBus;
        data.outputs = &outBus;
    }
    StereoBlock(const StereoBlock&) = delete;
    StereoBlock& operator=(const StereoBlock&) = delete;

    std::vector<float> in, left, right;
    float* ins[2] = {nullptr, nullptr};
    float* outs[2] = {nullptr, nullptr};
    AudioBusBuffers inBus{}, outBus{};
    ProcessData data{};
};

}  // namespace testhost
