/*
 * Records a session as a script. While learning, received characters go into a short ring through
 * the recentPut seam until the user starts typing. Each Enter turns what was seen and what was
 * typed into a FindVR, DelayVR and SendVR step in the learn file. LearnStart comes first: it
 * writes a header from the current configuration and clears the state, and LearnStop closes the
 * file. The receive hook and the key hook run on different threads, so the file, the text buffers
 * and the ring count are changed under learnLock.
 */
#include "script/script_learn.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include "config/config_record.h"
#include "script/script_seams.h"

namespace {

std::mutex learnLock;            // the receive thread feeds the ring, the keyboard thread writes
FILE *learnFile = nullptr;
// learning and typing are atomics, so LearnReceived can test them without taking the lock for
// every received character.
std::atomic<bool> learning{false};
std::atomic<bool> typing{false};
std::string typed;
std::string received;
bool lineEnded = false;

// Typed text beyond 255 characters is dropped, and the ring holds at most 21 received characters.
constexpr size_t TypedMax = 255;
constexpr int RecentMax = 21;
int recentCount = 0;

// Called with learnLock held. Empty received text writes no FindVR, so the step only waits and
// sends. All step state is reset, so the next received text starts a new step.
void WriteStep()
{
    const std::string seen = LearnEscape(received);
    if (!seen.empty())
        std::fprintf(learnFile, "    ret=FindVR(\"%s\");\n", seen.c_str());
    std::fprintf(learnFile, "    DelayVR(100);\n");
    std::fprintf(learnFile, "    SendVR(\"%s\");\n\n", LearnEscape(typed).c_str());
    std::fflush(learnFile);
    typed.clear();
    received.clear();
    typing = false;
    lineEnded = false;
}

}

bool LearningOn()
{
    return learning.load();
}

int LearnStart(const char *path)
{
    // The file is opened before the lock is taken; on failure the earlier learning state stays
    // untouched.
    FILE *f = std::fopen(path, "w");
    if (!f)
        return -1;
    std::lock_guard<std::mutex> hold(learnLock);
    learnFile = f;
    std::fprintf(f, "/* Vantorel Learned REXX Script File */\n\n");
    std::fprintf(f, "/* Turn REXX debug tracing off */Trace(Off);");
    std::fprintf(f, "/* Set timeout */\nSetVR(TimeOut,60);\n\n");
    std::fprintf(f, "/* Set inter-character pacing to 40ms */\nSetVR(Pacing,40);\n\n");
    std::fprintf(f, "/* Set emulation and toggles */\n");
    std::fprintf(f, "SetVR(Emulation,%d);\n", Config.Emulation);
    std::fprintf(f, "SetVR(Echo,%d);\n", Config.Echo);
    std::fprintf(f, "SetVR(Linefeeds,%d);\n", Config.LineFeeds);
    std::fprintf(f, "SetVR(XonXoff,%d);\n", Config.XonXoff);
    std::fprintf(f, "SetVR(BSIsDel,%d);\n\n", Config.BackspaceIsDel);
    std::fprintf(f, "/* Start Script Session */\n");
    std::fflush(f);
    if (ScriptSeams.recentClear)
        ScriptSeams.recentClear();
    recentCount = 0;
    typed.clear();
    received.clear();
    typing = false;
    lineEnded = false;
    // Set last, after the buffers are cleared, so the hooks start on an empty step.
    learning = true;
    return 0;
}

void LearnStop()
{
    std::lock_guard<std::mutex> hold(learnLock);
    if (!learnFile)
        return;
    std::fprintf(learnFile, "    Exit\n");
    std::fclose(learnFile);
    learnFile = nullptr;
    learning = false;
}

int LearnReceived(int c)
{
    // NULs, and characters arriving while the user is typing a line, are not collected. c comes
    // back unchanged, so the hook can sit in the receive path.
    if (learning.load() && !typing.load() && c != 0) {
        std::lock_guard<std::mutex> hold(learnLock);
        // When the ring is full, the oldest character is taken out before the new one goes in.
        if (recentCount >= RecentMax && ScriptSeams.recentGet) {
            (void)ScriptSeams.recentGet();
            --recentCount;
        }
        if (ScriptSeams.recentPut) {
            ScriptSeams.recentPut(c);
            ++recentCount;
        }
    }
    return c;
}

void LearnKey(int key)
{
    if (!learning.load())
        return;
    std::lock_guard<std::mutex> hold(learnLock);
    if (!learnFile)
        return;
    // Only the low byte of the key counts; a key whose low byte is 0 is not recorded.
    const int c = key & 0xFF;
    if (c != 0) {
        if (typed.size() < TypedMax)
            typed += static_cast<char>(c);
        typing = true;
    }
    // Enter drains the whole ring into received, so the step's FindVR text is the last characters
    // seen before the user began typing.
    if (c == 13) {
        received.clear();
        for (int r; ScriptSeams.recentGet && (r = ScriptSeams.recentGet()) >= 0;)
            received += static_cast<char>(r);
        recentCount = 0;
        lineEnded = true;
    }
    if (lineEnded)
        WriteStep();
}

std::string LearnEscape(const std::string &text)
{
    std::string out;
    for (unsigned char c : text) {
        // A control character becomes a caret plus the character 64 above it, so 13 is written as
        // "^M". A literal caret is doubled, so "a^b" becomes "a^^b".
        if (c < 32 || c == 127) {
            out += '^';
            out += static_cast<char>(c + 64);
        } else {
            out += static_cast<char>(c);
        }
        if (out.back() == '^')
            out += '^';
    }
    return out;
}
