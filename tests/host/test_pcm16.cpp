// 16-bit PCM files: the host converts their samples itself (libsndfile's own float conversion
// costs more than copying the file), and must give exactly what libsndfile gives: every 16-bit
// value read, and every float written (exact steps and their neighbours, half steps, full scale
// and beyond, infinities, and a block with a NaN, which the host leaves to libsndfile), to the
// byte.
#include <gtest/gtest.h>

#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/host/host_test_util.h"
#include "tools/media/audio_file.h"

using cantorix::tools::AudioFormat;
using cantorix::tools::AudioReader;
using cantorix::tools::AudioWriter;

namespace {

constexpr int kFormat = SF_FORMAT_WAV | SF_FORMAT_PCM_16;

std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Through libsndfile's own float conversion, with clipping as the host sets it.
void writeWithLibsndfile(const std::string& path, const std::vector<float>& v) {
    SF_INFO info{};
    info.format = kFormat;
    info.channels = 1;
    info.samplerate = 44100;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr);
    sf_command(f, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    ASSERT_EQ(sf_writef_float(f, v.data(), static_cast<sf_count_t>(v.size())), static_cast<sf_count_t>(v.size()));
    sf_close(f);
}

}  // namespace

TEST(Pcm16, WrittenSamplesEqualLibsndfilesConversion) {
    std::vector<float> v = {0.0f, -0.0f, 1.0f, -1.0f, 1.5f, -1.5f, 1e-9f, -1e-9f, 1e-40f, -1e-40f,
                            INFINITY, -INFINITY, 3e38f, -3e38f,
                            std::nextafter(1.0f, 2.0f), std::nextafter(-1.0f, -2.0f)};
    for (int k = -32769; k <= 32768; ++k) {
        const float exact = static_cast<float>(k) / 32768.0f;  // every value exactly
        v.push_back(exact);
        v.push_back(std::nextafter(exact, 2.0f));
        v.push_back(std::nextafter(exact, -2.0f));
        v.push_back((static_cast<float>(k) + 0.5f) / 32768.0f);  // every half step
        v.push_back(static_cast<float>(k) / 32767.0f);
    }
    uint32_t seed = 7;
    for (int i = 0; i < 20000; ++i) {
        seed = seed * 1664525u + 1013904223u;
        v.push_back(static_cast<float>(static_cast<double>(seed) / 2147483648.0 - 1.0) * 1.1f);
    }
    v.push_back(NAN);
    const std::string dir = std::string(HOST_TEST_TMP) + "/pcm16";
    std::filesystem::create_directories(dir);
    writeWithLibsndfile(dir + "/reference.wav", v);
    {
        AudioWriter w(dir + "/host.wav", AudioFormat{kFormat, 1, 44100});
        const int64_t withNan = static_cast<int64_t>(v.size()) - 100;  // the NaN's block
        w.write(v.data(), withNan);
        w.write(v.data() + withNan, 100);
        w.commit();
    }
    const std::string expected = bytesOf(dir + "/reference.wav"), actual = bytesOf(dir + "/host.wav");
    ASSERT_EQ(actual.size(), expected.size());
    EXPECT_TRUE(actual == expected);
}

TEST(Pcm16, ReadSamplesEqualLibsndfilesConversion) {
    // Every 16-bit value, in stereo so that the frames hold two samples.
    std::vector<short> all;
    for (int k = -32768; k <= 32767; ++k) all.push_back(static_cast<short>(k));
    const std::string dir = std::string(HOST_TEST_TMP) + "/pcm16";
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/all.wav";
    SF_INFO info{};
    info.format = kFormat;
    info.channels = 2;
    info.samplerate = 48000;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr);
    sf_writef_short(f, all.data(), static_cast<sf_count_t>(all.size() / 2));
    sf_close(f);

    SF_INFO readInfo{};
    SNDFILE* r = sf_open(path.c_str(), SFM_READ, &readInfo);
    ASSERT_NE(r, nullptr);
    std::vector<float> expected(all.size());
    sf_readf_float(r, expected.data(), static_cast<sf_count_t>(all.size() / 2));
    sf_close(r);

    AudioReader reader(path);
    std::vector<float> actual(all.size());
    int64_t done = 0;
    while (done < static_cast<int64_t>(all.size() / 2)) {
        const int64_t n = reader.read(actual.data() + 2 * done, 1000);  // in pieces, as the host reads
        ASSERT_GT(n, 0);
        done += n;
    }
    EXPECT_EQ(reader.read(actual.data(), 1000), 0);
    for (size_t i = 0; i < all.size(); ++i) {
        uint32_t a, e;
        std::memcpy(&a, &actual[i], 4);
        std::memcpy(&e, &expected[i], 4);
        ASSERT_EQ(a, e) << "16-bit value " << all[i];
    }
}
