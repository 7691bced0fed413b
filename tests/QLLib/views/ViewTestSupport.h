#pragma once
// Shared by the view tests: the GUI tests' frame fixture with a temporary folder, the
// message boxes shown, queued dialog answers, and python picture checks that fail (never
// skip) when python3 with numpy and PIL is missing.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "QLLib/foundation/QLChunk.h"
#include "tests/QLLib/models/ModelTestSupport.h"
#include "platform/macos/CFUserNotification.h"
#include "platform/vstgui/CNewFileSelector.h"
#include "tests/QLLib/gui/ControlTestKit.h"
#include "tests/support/TestSupport.h"

namespace viewtest {

#define EXPECT_VIEW_PYTHON_CHECK(script, ...)                                           \
    do {                                                                                \
        std::string pythonResult = controltest::runPythonCheck(script, {__VA_ARGS__}); \
        EXPECT_NE(pythonResult, "skip") << "python3 with numpy and PIL is needed";      \
        if (pythonResult != "skip") {                                                   \
            EXPECT_EQ(pythonResult, "");                                                \
        }                                                                               \
    } while (0)

class ViewFixture : public controltest::Fixture {
protected:
    void SetUp() override
    {
        controltest::Fixture::SetUp();
        macos::clearShownBoxes();
        macos::setPrintNotices(false);
        CNewFileSelector::clearAnswers();
    }
    void TearDown() override
    {
        CNewFileSelector::clearAnswers();
        macos::setPrintNotices(true);
        controltest::Fixture::TearDown();
    }
    std::vector<std::string> messages() const
    {
        std::vector<std::string> m;
        for (const macos::ShownBox& b : macos::shownBoxes())
            m.push_back(b.message);
        return m;
    }
    void writeWords(const std::string& path, const std::vector<uint32_t>& words, size_t dropBytes = 0)
    {
        std::vector<unsigned char> bytes(words.size() * 4);
        for (size_t i = 0; i < words.size(); ++i)
            for (int b = 0; b < 4; ++b)
                bytes[4 * i + b] = (unsigned char)(words[i] >> (8 * b));
        bytes.resize(bytes.size() - dropBytes);
        testsupport::writeFile(path, bytes);
    }
    std::vector<uint32_t> readWords(const std::string& path)
    {
        const std::vector<unsigned char> bytes = testsupport::readFile(path);
        std::vector<uint32_t> words(bytes.size() / 4);
        for (size_t i = 0; i < words.size(); ++i)
            for (int b = 0; b < 4; ++b)
                words[i] |= (uint32_t)bytes[4 * i + b] << (8 * b);
        return words;
    }
    static uint32_t bits(float f)
    {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        return u;
    }

    testsupport::TempDir dir;
};

}  // namespace viewtest

namespace viewtest {

// A mono 16-bit PCM WAV file of the given samples at 44100 Hz.
inline void writeWav(const std::string& path, const std::vector<int16_t>& samples)
{
    std::vector<unsigned char> b;
    auto word = [&b](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            b.push_back((unsigned char)(v >> (8 * i)));
    };
    auto text = [&b](const char* s) {
        for (int i = 0; i < 4; ++i)
            b.push_back((unsigned char)s[i]);
    };
    const uint32_t data = (uint32_t)samples.size() * 2;
    text("RIFF");
    word(36 + data, 4);
    text("WAVE");
    text("fmt ");
    word(16, 4);
    word(1, 2);
    word(1, 2);
    word(44100, 4);
    word(88200, 4);
    word(2, 2);
    word(16, 2);
    text("data");
    word(data, 4);
    for (int16_t s : samples)
        word((uint16_t)s, 2);
    testsupport::writeFile(path, b);
}

}  // namespace viewtest

namespace viewtest {

// Writes `from` as a chunk and reads it into `to`: an edit made through a view must
// survive the model's own storage.
template <class Model>
int chunkRoundTrip(Model& from, Model& to)
{
    QLChunk c;
    modeltest::writeChunk(from, c);
    return to.read(c, false);
}

}  // namespace viewtest
