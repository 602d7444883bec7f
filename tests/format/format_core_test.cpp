// The format core on its own: the state codec, the value and MIDI rules, the edit gestures, the
// bypass line and the note gate that follows it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "platform/format/bypass_line.h"
#include "platform/format/edit_gestures.h"
#include "platform/format/format_rules.h"
#include "platform/format/note_gate.h"
#include "platform/format/state_codec.h"

namespace {

constexpr uint32_t kMagic = 0x43585443u;  // the magic the CLAP binary's records carry
constexpr int32_t kCount = 35;
const float kNaN = std::numeric_limits<float>::quiet_NaN();

std::vector<uint8_t> readRecord(const char* name) {
    std::ifstream in(std::string(FORMAT_RECORDS) + "/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<uint8_t> encode(const std::vector<float>& values, float bypass) {
    std::vector<uint8_t> out(format::stateSize(int32_t(values.size())));
    format::CoreState core;
    core.bypass = bypass;
    format::encodeState(kMagic, values.data(), int32_t(values.size()), core, out.data());
    return out;
}

void putFloat(std::vector<uint8_t>& r, size_t at, float v) { std::memcpy(&r[at], &v, 4); }

// A record whose check matches its bytes again after an edit.
void reseal(std::vector<uint8_t>& r) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i + 4 < r.size(); ++i) {
        h ^= r[i];
        h *= 16777619u;
    }
    for (int k = 0; k < 4; ++k) r[r.size() - 4 + size_t(k)] = uint8_t(h >> (8 * k));
}

// The records the 1.0.0 binaries wrote (Ratio 50 %, Correction smoothing 25 %... as saved by
// their VST 3 and CLAP state): both still load, with the same values, and no bypass.
TEST(StateCodec, ReadsTheRecordsOfTheFirstRelease) {
    for (const char* name : {"vst3-1.0.0.bin", "clap-1.0.0.bin"}) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> r = readRecord(name);
        ASSERT_FALSE(r.empty());
        std::vector<float> values(kCount, -1.0f);
        format::CoreState core;
        core.bypass = 1.0f;
        ASSERT_EQ(format::decodeState(kMagic, r.data(), r.size(), kCount, values.data(), core),
                  format::StateError::kOk);
        EXPECT_EQ(values[0], 0.5f);                   // Ratio
        EXPECT_EQ(values[4], 1.0f);                   // Select scale: slot #2
        EXPECT_NEAR(values[7], 2.0f / 11.0f, 1e-6f);  // Key D
        EXPECT_EQ(core.bypass, 0.0f);
        EXPECT_EQ(format::recordSize(r.data(), kCount, kMagic), r.size());
    }
}

TEST(StateCodec, RoundTripKeepsEveryBitAndTheBypass) {
    std::vector<float> values(kCount);
    for (int32_t i = 0; i < kCount; ++i) values[size_t(i)] = float(i) / float(kCount - 1);
    for (float bypass : {0.0f, 1.0f}) {
        const std::vector<uint8_t> r = encode(values, bypass);
        EXPECT_EQ(format::recordSize(r.data(), kCount, kMagic), r.size());
        std::vector<float> back(kCount, -1.0f);
        format::CoreState core;
        ASSERT_EQ(format::decodeState(kMagic, r.data(), r.size(), kCount, back.data(), core),
                  format::StateError::kOk);
        EXPECT_EQ(std::memcmp(back.data(), values.data(), 4 * size_t(kCount)), 0);
        EXPECT_EQ(core.bypass, bypass);
    }
}

// Each way a record can be unsound, refused as a whole with nothing written.
TEST(StateCodec, RefusesUnsoundRecordsAndChangesNothing) {
    const std::vector<float> values(kCount, 0.25f);
    const std::vector<uint8_t> good = encode(values, 1.0f);
    struct Case {
        const char* what;
        std::vector<uint8_t> record;
        int32_t count;
        format::StateError error;
    };
    auto edited = [&](size_t at, uint8_t byte, bool sealed) {
        std::vector<uint8_t> r = good;
        r[at] = byte;
        if (sealed) reseal(r);
        return r;
    };
    std::vector<Case> cases = {
        {"empty", {}, kCount, format::StateError::kShort},
        {"cut short", std::vector<uint8_t>(good.begin(), good.end() - 1), kCount,
         format::StateError::kShort},
        {"other magic", edited(0, 'X', true), kCount, format::StateError::kMagic},
        {"version 0", edited(4, 0, true), kCount, format::StateError::kBadVersion},
        {"a later version", edited(4, 3, true), kCount, format::StateError::kLaterVersion},
        {"another count", good, kCount + 1, format::StateError::kCount},
        {"too many core values", edited(12, 200, true), kCount, format::StateError::kLength},
        {"a damaged value", edited(20, 0x55, false), kCount, format::StateError::kChecksum},
        {"a damaged check", edited(good.size() - 1, 0x55, false), kCount,
         format::StateError::kChecksum},
    };
    std::vector<uint8_t> vst3 = readRecord("vst3-1.0.0.bin");
    vst3[12] = 0;  // the length field
    reseal(vst3);
    cases.push_back({"old layout, wrong length", vst3, kCount, format::StateError::kLength});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<float> out(size_t(c.count), -1.0f);
        format::CoreState core;
        core.bypass = 0.5f;
        EXPECT_EQ(format::decodeState(kMagic, c.record.data(), c.record.size(), c.count,
                                      out.data(), core),
                  c.error);
        EXPECT_EQ(out, std::vector<float>(size_t(c.count), -1.0f));
        EXPECT_EQ(core.bypass, 0.5f);
    }
    // Every single-bit flip of a sound record is refused or, in the value bytes, caught by the
    // check.
    for (size_t i = 0; i < good.size(); ++i)
        for (int bit = 0; bit < 8; ++bit) {
            std::vector<uint8_t> r = good;
            r[i] ^= uint8_t(1 << bit);
            std::vector<float> out(kCount);
            format::CoreState core;
            ASSERT_NE(format::decodeState(kMagic, r.data(), r.size(), kCount, out.data(), core),
                      format::StateError::kOk)
                << "byte " << i << " bit " << bit;
        }
}

// Within a sound record: finite values are clamped, values that are not finite are ignored (NaN:
// the caller keeps what it has), for the parameters and the bypass alike.
TEST(StateCodec, ValuesFollowTheOneValueRule) {
    std::vector<float> values(kCount, 0.5f);
    std::vector<uint8_t> r = encode(values, 1.0f);
    const float stored[] = {kNaN, std::numeric_limits<float>::infinity(), -2.0f, 7.0f};
    for (size_t k = 0; k < 4; ++k) putFloat(r, 16 + 4 * k, stored[k]);
    putFloat(r, 16 + 4 * size_t(kCount), -std::numeric_limits<float>::infinity());  // bypass
    reseal(r);
    std::vector<float> out(kCount, -1.0f);
    format::CoreState core;
    ASSERT_EQ(format::decodeState(kMagic, r.data(), r.size(), kCount, out.data(), core),
              format::StateError::kOk);
    EXPECT_TRUE(std::isnan(out[0]));
    EXPECT_TRUE(std::isnan(out[1]));
    EXPECT_EQ(out[2], 0.0f);
    EXPECT_EQ(out[3], 1.0f);
    EXPECT_EQ(out[4], 0.5f);
    EXPECT_TRUE(std::isnan(core.bypass));
}

TEST(FormatRules, ValuesMidiAndBlocks) {
    float v = -1.0f;
    EXPECT_FALSE(format::acceptNormalized(std::nan(""), v));
    EXPECT_FALSE(format::acceptNormalized(INFINITY, v));
    EXPECT_EQ(v, -1.0f);
    EXPECT_TRUE(format::acceptNormalized(1.5, v));
    EXPECT_EQ(v, 1.0f);
    const vst2::ParameterInfo stepped{"Key", "key", "", 0.0f, 11.0f, 0.0f, 11, false, nullptr};
    const struct {
        double in;
        float out;
    } plain[] = {{2.4, 2.0f}, {2.5, 3.0f}, {-3.0, 0.0f}, {11.6, 11.0f}, {99.0, 11.0f}};
    for (const auto& c : plain) {
        ASSERT_TRUE(format::acceptPlain(stepped, c.in, v));
        EXPECT_EQ(v, c.out) << c.in;
    }
    EXPECT_FALSE(format::acceptPlain(stepped, -INFINITY, v));

    const struct {
        std::vector<uint8_t> bytes;
        bool accepted;
    } midi[] = {
        {{0x90, 60, 100}, true},
        {{0xC1, 1}, true},
        {{0xC1, 1, 99}, true},
        {{0xB0, 1}, false},
        {{0x90, 0x80, 1}, false},
        {{60, 100}, false},
        {{0xF8}, false},
        {{0xF0, 1, 2}, false},
        {{}, false},
    };
    for (const auto& c : midi) {
        format::MidiMessage m{};
        EXPECT_EQ(format::acceptMidi(c.bytes.data(), c.bytes.size(), m), c.accepted)
            << (c.bytes.empty() ? -1 : int(c.bytes[0]));
    }
    format::MidiMessage m{};
    ASSERT_TRUE(format::acceptMidi(std::vector<uint8_t>{0xC1, 1, 99}.data(), 3, m));
    EXPECT_EQ(m.data2, 0);

    EXPECT_EQ(format::frameInBlock(-5, 64), 0);
    EXPECT_EQ(format::frameInBlock(64, 64), 63);
    EXPECT_EQ(format::effectBlock(0), format::kOpeningBlock);
    EXPECT_EQ(format::effectBlock(1 << 30), format::kMaxEffectBlock);
    EXPECT_EQ(format::effectBlock(64), 64);
}

class RecordingSink : public format::EditSink {
public:
    void beginEdit(int32_t i) override { log += "b" + std::to_string(i) + " "; }
    void performEdit(int32_t i, float v) override {
        log += "p" + std::to_string(i) + "=" + std::to_string(int(v * 10)) + " ";
    }
    void endEdit(int32_t i) override { log += "e" + std::to_string(i) + " "; }
    std::string log;
};

TEST(EditGestures, BareEditsGetAGestureAndUnbalancedOnesAreDropped) {
    format::EditGestures g(4);
    RecordingSink s;
    g.edit(1, 0.5f, s);  // bare
    g.begin(2, s);
    g.begin(2, s);  // a second begin
    g.edit(2, 0.1f, s);
    g.end(2, s);
    g.end(2, s);  // an end without a begin
    g.end(3, s);
    g.edit(9, 0.1f, s);  // no such parameter
    g.begin(-1, s);
    EXPECT_EQ(s.log, "b1 p1=5 e1 b2 p2=1 e2 ");
}

// The bypass line, as the in-process host runs it: input kept before the effect writes its
// output into the same buffer, the delayed input mixed after.
struct LineRun {
    format::BypassLine line;
    std::vector<float> out;
    // Runs `in` in pieces of `piece` frames; the "effect" writes -1 everywhere, in place.
    void run(const std::vector<float>& in, int32_t piece, int switchAt = -1, bool to = false) {
        out = in;
        for (size_t at = 0; at < in.size(); at += size_t(piece)) {
            if (switchAt >= 0 && at == size_t(switchAt)) line.setBypassed(to);
            const int32_t n = int32_t(std::min(in.size() - at, size_t(piece)));
            float* buf = out.data() + at;
            line.beforePiece(&buf, n);
            for (int32_t i = 0; i < n; ++i) buf[i] = -1.0f;
            line.afterPiece(&buf, n);
        }
    }
};

TEST(BypassLine, PassesTheInputDelayedAndCrossfades) {
    std::vector<float> in(3000);
    for (size_t i = 0; i < in.size(); ++i) in[i] = float(i + 1);
    LineRun r;
    ASSERT_TRUE(r.line.setup(1, 1, 300, 256, 44100.0));
    EXPECT_EQ(r.line.fadeFrames(), 441);
    r.run(in, 256);  // not bypassed: the effect's output untouched
    for (float v : r.out) ASSERT_EQ(v, -1.0f);

    r.line.setBypassed(true);
    r.line.reset();  // a bypassed start: no fade
    r.run(in, 100);
    for (size_t i = 0; i < in.size(); ++i) ASSERT_EQ(r.out[i], i < 300 ? 0.0f : in[i - 300]) << i;

    // Switched on at frame 1000 (pieces of 200): a 441-frame ramp from the effect's output to
    // the delayed input, monotonic, then the delayed input exactly.
    r.line.setBypassed(false);
    r.line.reset();
    r.run(in, 200, 1000, true);
    for (size_t i = 0; i < 1000; ++i) ASSERT_EQ(r.out[i], -1.0f) << i;
    for (size_t i = 1000; i < 1441; ++i) {
        const float g = float(i - 999) / 441.0f;
        ASSERT_NEAR(r.out[i], -1.0f + g * (in[i - 300] + 1.0f), 1e-3f * in[i]) << i;
    }
    for (size_t i = 1441; i < in.size(); ++i) ASSERT_EQ(r.out[i], in[i - 300]) << i;

    // And back: the ramp down ends in the effect's own output, bit for bit.
    r.run(in, 200, 400, false);
    for (size_t i = 400 + 441; i < in.size(); ++i) ASSERT_EQ(r.out[i], -1.0f) << i;
}

TEST(BypassLine, RefusesWhatItCannotServeAndThenChangesNothing) {
    format::BypassLine line;
    EXPECT_FALSE(line.setup(0, 2, 300, 256, 44100.0));
    EXPECT_FALSE(line.setup(2, 2, -1, 256, 44100.0));
    EXPECT_FALSE(line.setup(2, 2, 300, 0, 44100.0));
    EXPECT_FALSE(line.setup(2, 2, 300, 256, std::nan("")));
    line.setBypassed(true);
    float data[4] = {1, 2, 3, 4};
    float* p = data;
    line.beforePiece(&p, 4);
    line.afterPiece(&p, 4);
    EXPECT_EQ(data[3], 4.0f);
}

// The note gate behind a bypass line that the in-process host runs in pieces: each block is run
// in two pieces, the setting changed (or not) between them, as another thread's switch lands.
struct GateRun {
    format::BypassLine line;
    format::NoteGate gate;
    std::vector<float> buf = std::vector<float>(256, 0.0f);

    GateRun() { EXPECT_TRUE(line.setup(1, 1, 300, 256, 44100.0)); }
    // A block of `frames` with `ready` due in it; the setting becomes `on` from frame `at`. The
    // gate's events as "frame:status:note:velocity" (hex status).
    std::string block(int32_t frames, const std::vector<format::NoteGate::Event>& ready, bool on,
                      int32_t at = 0) {
        float* p = buf.data();
        const int32_t pieces[2] = {at, frames - at};
        for (int k = 0; k < 2; ++k) {
            if (k == 1) line.setBypassed(on);
            if (pieces[k] <= 0) continue;
            line.beforePiece(&p, pieces[k]);
            line.afterPiece(&p, pieces[k]);
        }
        const int32_t n = gate.run(ready.data(), int32_t(ready.size()), line, frames);
        std::string out;
        char text[32];
        for (int32_t i = 0; i < n; ++i) {
            const format::NoteGate::Event& e = gate.events()[i];
            std::snprintf(text, sizeof text, "%d:%02x:%d:%d ", e.frame, e.bytes[0], e.bytes[1],
                          e.bytes[2]);
            out += text;
        }
        return out;
    }
};

// Notes of any channel end on their own channel where the bypass begins, whatever was waiting;
// what comes due while bypassed (a velocity-0 note-on ending a note included) decides what
// starts again where it ends; events on the switch's own frame belong to the bypassed side.
TEST(NoteGate, EndsAndRestartsEveryNoteOnItsChannel) {
    GateRun r;
    EXPECT_EQ(r.block(256, {{10, {0x90, 60, 100}}, {20, {0x93, 64, 90}}}, false),
              "10:90:60:100 20:93:64:90 ");
    EXPECT_EQ(r.line.switchedWithin(256), -1);
    // Switched on between the pieces (at 100): before it as ever, on it the note-offs; the
    // control change after it and the note-on on its frame are not sent.
    EXPECT_EQ(r.block(256,
                      {{50, {0x80, 60, 64}},
                       {100, {0x95, 40, 80}},
                       {120, {0xB0, 1, 7}},
                       {130, {0x90, 62, 100}}},
                      true, 100),
              "50:80:60:64 100:83:64:64 ");
    EXPECT_TRUE(r.line.engaged());
    EXPECT_EQ(r.line.switchedWithin(256), 100);
    EXPECT_TRUE(r.gate.closed());
    EXPECT_EQ(r.block(256, {{5, {0x83, 64, 64}}, {6, {0x90, 62, 0}}, {7, {0x91, 70, 110}}}, true),
              "");
    // Switched off at the block's start: the notes sounding then (70 on channel 2, 40 on channel
    // 6, and 50 that starts on that very frame) start there, and go on as the events say.
    EXPECT_EQ(r.block(256, {{0, {0x92, 50, 90}}, {30, {0x81, 70, 64}}, {40, {0x85, 40, 64}}},
                      false),
              "0:91:70:110 0:92:50:90 0:95:40:80 30:81:70:64 40:85:40:64 ");
    EXPECT_EQ(r.line.switchedWithin(256), 0);
    EXPECT_FALSE(r.gate.closed());
    // And on again: only the one note left sounding ends.
    EXPECT_EQ(r.block(128, {}, true, 64), "64:82:50:64 ");
}

// A line reset to a bypassed setting (an activation) takes effect on the next block's first
// frame; a line that cannot serve is never engaged, and its gate passes everything.
TEST(NoteGate, FollowsResetsAndALineThatCannotServe) {
    GateRun r;
    EXPECT_EQ(r.block(64, {{3, {0x90, 60, 100}}}, false), "3:90:60:100 ");
    r.line.setBypassed(true);
    r.line.reset();
    EXPECT_TRUE(r.line.engaged());
    EXPECT_EQ(r.block(64, {{1, {0x80, 60, 64}}}, true), "0:80:60:64 ");
    EXPECT_EQ(r.line.switchedWithin(64), 0);
    EXPECT_EQ(r.block(64, {{1, {0x90, 61, 100}}}, true), "");

    GateRun broken;
    EXPECT_FALSE(broken.line.setup(0, 1, 300, 256, 44100.0));
    EXPECT_EQ(broken.block(64, {{3, {0x90, 60, 100}}}, true, 10), "3:90:60:100 ");
    EXPECT_FALSE(broken.line.engaged());
    EXPECT_EQ(broken.block(64, {{3, {0x80, 60, 64}}}, true), "3:80:60:64 ");
}

}  // namespace
