// The VST 2 instance against the fixture plug-ins: entry points, the magic
// check, every request the tables name with its opcode and caches, the host
// callback, and the dispatcher guard across re-entry and threads.

#include "effects/plugins/vst/vst_plugin_instance.h"

#include "core/threads/main_thread_handoff.h"
#include "tests/effects/plugins/vst/vst_fixture_helper.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using vstfix::LogOf;

// Drives VSTPluginInstance on a bare library handle, without the process object around it. What
// the plug-in was asked is read from the fixture's log, found by the path that Open hands back.
class VSTInstance : public vstfix::Fixtures
{
protected:
    // A fresh copy opened as the loader opens it.
    void* Open(const std::string& fixture, std::string* path = nullptr)
    {
        const std::string p = Fresh(fixture);
        if (path)
            *path = p;
        void* h = dlopen(p.c_str(), RTLD_LAZY | RTLD_LOCAL);
        EXPECT_TRUE(h) << dlerror();
        handles_.push_back(h);
        return h;
    }
    // The path has to be that of a mapped fixture, as the log is used without a null check. The
    // counts run on for as long as the copy stays mapped, across several instances too.
    int Count(const std::string& path, int opcode) { return LogOf(path)->counts[opcode]; }

    // Never closed: plug-in code may still be referenced by an instance.
    std::vector<void*> handles_;
};

// Stands in for the effect object behind resvd1. The address of time is the answer expected for a
// time request, and automated keeps the indexes in the order they arrive.
struct FakeHost : VSTHostObject
{
    VstTimeInfo time{};
    std::vector<int32_t> automated;
    VstTimeInfo* HostTimeInfo() override { return &time; }
    void OnParameterAutomated(int32_t index) override { automated.push_back(index); }
};

// Counts the idle calls made straight to an effect's dispatcher. It is a global because the
// dispatcher is a plain function with no object to keep it in.
int gDirectIdles = 0;
VstIntPtr CountingDispatcher(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    if (opcode == effEditIdle)
        ++gDirectIdles;
    return 0;
}

TEST(VSTHostCallback, AnswersEachOpcode)
{
    FakeHost host;
    AEffect withHost{};
    withHost.magic = kEffectMagic;
    withHost.dispatcher = &CountingDispatcher;
    // Cast to the base class first, so that the integer holds the address of the VSTHostObject
    // part, which may differ from that of the FakeHost.
    withHost.resvd1 = reinterpret_cast<VstIntPtr>(static_cast<VSTHostObject*>(&host));
    AEffect bare{};
    bare.dispatcher = &CountingDispatcher;
    struct Case
    {
        const char* what;
        AEffect* effect;
        VstInt32 opcode;
        VstIntPtr answer;
        // The number of effEditIdle calls the callback has to make to the effect's dispatcher
        // before it returns.
        int idles;
    } cases[] = {
        {"version", &withHost, audioMasterVersion, 2300, 0},
        // Plug-ins ask for the version from inside their entry point, before
        // a descriptor exists, and refuse to start on 0.
        {"version before the descriptor", nullptr, audioMasterVersion, 2300, 0},
        {"current id", &withHost, audioMasterCurrentId, 1, 0},
        {"current id without a descriptor", nullptr, audioMasterCurrentId, 0, 0},
        {"time", &withHost, audioMasterGetTime, reinterpret_cast<VstIntPtr>(&host.time), 0},
        {"time without a host object", &bare, audioMasterGetTime, 0, 0},
        {"idle", &bare, audioMasterIdle, 0, 1},
        {"begin edit idles", &bare, audioMasterBeginEdit, 0, 1},
        {"end edit idles", &bare, audioMasterEndEdit, 0, 1},
        {"pin connected", &withHost, 4, 0, 0},
        {"deprecated 5", &withHost, 5, 0, 0},
        {"deprecated 6", &withHost, 6, 0, 0},
        {"unknown", &withHost, 33, 0, 0},
    };
    for (const Case& c : cases) {
        gDirectIdles = 0;
        EXPECT_EQ(VSTHostCallback(c.effect, c.opcode, 0, 0, nullptr, 0.0f), c.answer) << c.what;
        EXPECT_EQ(gDirectIdles, c.idles) << c.what;
    }
    // Automation reaches the host object through the main thread's hand-off.
    EXPECT_EQ(VSTHostCallback(&withHost, audioMasterAutomate, 5, 0, nullptr, 0.25f), 0);
    // Still empty straight after the call: the index is delivered later, when the wait below runs
    // the loop, and not inside the plug-in's own call.
    EXPECT_TRUE(host.automated.empty());
    RunLoopWaitUntil([&] { return !host.automated.empty(); }, 5000);
    EXPECT_EQ(host.automated, std::vector<int32_t>{5});
    // One destroyed before the hand-off arrives is not reached.
    {
        auto gone = std::make_unique<FakeHost>();
        AEffect goneEffect{};
        goneEffect.resvd1 = reinterpret_cast<VstIntPtr>(static_cast<VSTHostObject*>(gone.get()));
        EXPECT_EQ(VSTHostCallback(&goneEffect, audioMasterAutomate, 6, 0, nullptr, 0.25f), 0);
        gone.reset();
    }
    // A further report from the living host gives the next wait something to end on, so the loop
    // runs again after the other host is gone.
    EXPECT_EQ(VSTHostCallback(&withHost, audioMasterAutomate, 7, 0, nullptr, 0.25f), 0);
    RunLoopWaitUntil([&] { return host.automated.size() == 2; }, 5000);
    EXPECT_EQ(host.automated, (std::vector<int32_t>{5, 7}));
    // Without a host object there is nobody to tell, and the request is still answered with 0.
    EXPECT_EQ(VSTHostCallback(&bare, audioMasterAutomate, 5, 0, nullptr, 0.25f), 0);
}

TEST_F(VSTInstance, LoadsThroughEitherEntryPointAndChecksTheMagicFirst)
{
    struct Case
    {
        const char* fixture;
        bool loads;
    } cases[] = {{"gain", true}, {"mainonly", true}, {"badmagic", false}, {"synth", true}};
    for (const Case& c : cases) {
        std::string path;
        // Open just maps the library. Load calls its entry point, and the plug-in asks for the
        // host's version from inside it, which is how 2300 gets into the log.
        void* h = Open(c.fixture, &path);
        VSTPluginInstance instance;
        EXPECT_EQ(instance.Load(h, path.c_str()), c.loads) << c.fixture;
        EXPECT_EQ(instance.IsLoaded(), c.loads) << c.fixture;
        FixtureLog* log = LogOf(path);
        ASSERT_TRUE(log);
        // One call for the refused plug-in as well: its magic can be read only from the descriptor
        // that the entry point returns.
        EXPECT_EQ(log->entryCalls, 1) << c.fixture;
        EXPECT_EQ(log->hostVersion, 2300) << c.fixture;
        // Nothing is asked of a descriptor before the check, effCanDo included.
        EXPECT_EQ(log->sequenceLength, 0) << c.fixture;
        if (c.loads) {
            EXPECT_EQ(instance.GetHostObject(), nullptr) << "resvd1 cleared";
            EXPECT_EQ(instance.GetHostData(), nullptr) << "resvd2 cleared";
            // The synth makes sound from events alone and has no inputs; the other fixtures that
            // load are stereo in and out.
            EXPECT_EQ(instance.GetInputCount(), std::string(c.fixture) == "synth" ? 0 : 2);
            EXPECT_EQ(instance.GetOutputCount(), 2);
            instance.Close();
        }
    }
    // A library without any entry point.
    void* libm = dlopen("libm.so.6", RTLD_LAZY | RTLD_LOCAL);
    ASSERT_TRUE(libm);
    VSTPluginInstance none;
    EXPECT_FALSE(none.Load(libm, "libm.so.6"));
    EXPECT_FALSE(none.IsLoaded());
    // The handle can be released here because the failed Load left the instance without a
    // descriptor to call through.
    dlclose(libm);
}

TEST_F(VSTInstance, WithoutADescriptorNothingIsCalled)
{
    VSTPluginInstance instance;
    EXPECT_TRUE(instance.Close());
    EXPECT_FALSE(instance.IsValid());
    EXPECT_EQ(instance.GetParameter(0), 0.0f);
    // The outputs start with values that an early return would leave behind. The zeros and the
    // empty text below therefore show that they are written even when there is no plug-in.
    int32_t w = 5, h = 5;
    instance.GetEditorSize(&w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    char name[VSTPluginInstance::kTextSize] = "stale";
    instance.GetName(name);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(instance.GetKind(), 0u);
    EXPECT_FALSE(instance.ProcessReplacing(nullptr, nullptr, 0));
    EXPECT_EQ(instance.Dispatch(effGetProgram, 0, 0, nullptr, 0.0f), 0);
}

TEST_F(VSTInstance, NameIsAskedUntilTheAnswerIsNotMinusOne)
{
    std::string path;
    void* h = Open("gain", &path);
    VSTPluginInstance instance;
    ASSERT_TRUE(instance.Load(h, path.c_str()));
    FixtureLog* log = LogOf(path);
    log->refuseName = true;
    char name[VSTPluginInstance::kTextSize] = "stale";
    instance.GetName(name);
    EXPECT_STREQ(name, "");
    instance.GetName(name);
    // Two requests for two calls. After the refusal ends, the third call reaches the plug-in and
    // the fourth is answered from the cache, which makes the 3 checked below.
    EXPECT_EQ(Count(path, effGetEffectName), 2) << "a refused name is not cached";
    log->refuseName = false;
    instance.GetName(name);
    EXPECT_STREQ(name, "Fixture Gain");
    instance.GetName(name);
    EXPECT_STREQ(name, "Fixture Gain");
    EXPECT_EQ(Count(path, effGetEffectName), 3);
    instance.Close();
}

TEST_F(VSTInstance, RequestsReachThePluginWithTheirOpcodes)
{
    std::string path;
    void* h = Open("gain", &path);
    VSTPluginInstance instance;
    ASSERT_TRUE(instance.Load(h, path.c_str()));
    instance.Open();
    FixtureLog* log = LogOf(path);
    EXPECT_EQ(log->counts[effOpen], 1);

    char text[VSTPluginInstance::kTextSize];
    instance.GetParameterName(1, text);
    EXPECT_STREQ(text, "Param 1");
    instance.GetParameterLabel(1, text);
    EXPECT_STREQ(text, "dB");
    // The value goes to the plug-in and back, and the display text, which the plug-in makes
    // itself, confirms that it arrived there.
    instance.SetParameter(1, 0.75f);
    EXPECT_EQ(instance.GetParameter(1), 0.75f);
    instance.GetParameterDisplay(1, text);
    EXPECT_STREQ(text, "0.75");
    EXPECT_EQ(instance.GetParameterCount(), 3);
    EXPECT_EQ(instance.GetProgramCount(), 4);
    EXPECT_EQ(instance.GetUniqueId(), 0x46697847);
    EXPECT_EQ(instance.GetVersion(), 1001);
    EXPECT_TRUE(instance.HasEditor());
    EXPECT_TRUE(instance.CanProcessReplacing());
    EXPECT_FALSE(instance.UsesProgramChunks());

    instance.GetProgramNameIndexed(3, text);
    EXPECT_STREQ(text, "Program 3");

    // The program is asked once, then follows SetProgram.
    EXPECT_EQ(instance.GetProgram(), 0);
    EXPECT_EQ(instance.GetProgram(), 0);
    EXPECT_EQ(log->counts[effGetProgram], 1);
    // Marks the end of the log so far, so that the three entries added by SetProgram can be
    // checked by position.
    const int before = log->sequenceLength;
    instance.SetProgram(2);
    ASSERT_EQ(log->sequenceLength, before + 3);
    EXPECT_EQ(log->sequence[before], effBeginSetProgram);
    EXPECT_EQ(log->sequence[before + 1], effSetProgram);
    EXPECT_EQ(log->sequence[before + 2], effEndSetProgram);
    // Answered from the value SetProgram stored: the count of effGetProgram stays at 1.
    EXPECT_EQ(instance.GetProgram(), 2);
    EXPECT_EQ(log->counts[effGetProgram], 1);

    // Naming another program leaves the plug-in on its own, and the name is cut to 24.
    instance.SetProgramNameIndexed(1, "abcdefghijklmnopqrstuvwxyz1234");
    EXPECT_EQ(log->lastProgramNameIndex, 1);
    EXPECT_STREQ(log->lastProgramName, "abcdefghijklmnopqrstuvwx");
    // Dispatch goes past the cached program and asks the plug-in itself. It answers 2, so it was
    // put back after the naming of program 1, or did not leave 2 at all.
    EXPECT_EQ(instance.Dispatch(effGetProgram, 0, 0, nullptr, 0.0f), 2);
    instance.GetProgramNameIndexed(1, text);
    EXPECT_STREQ(text, "abcdefghijklmnopqrstuvwx");
    char programName[28];
    instance.GetProgramName(programName);
    EXPECT_STREQ(programName, "Program 2");

    // The editor's rectangle is asked once.
    int32_t w = 0, hgt = 0;
    instance.GetEditorSize(&w, &hgt);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(hgt, 200);
    // The second call is served from the stored size, so the request count below stays at 1.
    instance.GetEditorSize(&w, &hgt);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(log->counts[effEditGetRect], 1);

    instance.EditorIdle();
    EXPECT_EQ(log->counts[effEditIdle], 1);
    instance.Close();
    EXPECT_FALSE(instance.IsLoaded());
    // Never switched on, so not switched off before effClose.
    ASSERT_GE(log->sequenceLength, 1);
    EXPECT_EQ(log->sequence[log->sequenceLength - 1], effClose);
    // mains records the values sent with effMainsChanged. An instance that was not resumed sends
    // none, not even a 0 at its close.
    EXPECT_EQ(log->mainsLength, 0);
}

TEST_F(VSTInstance, ChunksAreAskedForOneProgramOrTheBank)
{
    std::string path;
    void* h = Open("chunks", &path);
    VSTPluginInstance instance;
    ASSERT_TRUE(instance.Load(h, path.c_str()));
    EXPECT_TRUE(instance.UsesProgramChunks());
    int32_t size = 0;
    auto* program = static_cast<uint8_t*>(instance.GetProgramChunk(&size));
    ASSERT_TRUE(program);
    // One byte for the index that was asked for and two floats of four bytes each.
    EXPECT_EQ(size, 9);
    EXPECT_EQ(program[0], 1) << "index 1: one program";
    auto* bank = static_cast<uint8_t*>(instance.GetBankChunk(&size));
    ASSERT_TRUE(bank);
    EXPECT_EQ(bank[0], 0) << "index 0: the bank";
    // A chunk with other values puts them into the plug-in.
    std::vector<uint8_t> image(bank, bank + size);
    const float values[2] = {0.125f, 0.875f};
    std::memcpy(image.data() + 1, values, sizeof values);
    instance.SetProgramChunk(size, image.data());
    EXPECT_EQ(instance.GetParameter(0), 0.125f);
    EXPECT_EQ(instance.GetParameter(1), 0.875f);
    instance.Close();
}

TEST_F(VSTInstance, MidiIsReceivedOnlyOnAnAnswerOfOne)
{
    struct Case
    {
        int answer;
        bool midi;
    } cases[] = {{1, true}, {-1, false}, {2, false}, {0, false}};
    std::string path;
    void* h = Open("synth", &path);
    for (const Case& c : cases) {
        // Each case needs a new instance, as the answer is cached in it. The library and its log
        // are shared by all four.
        VSTPluginInstance instance;
        ASSERT_TRUE(instance.Load(h, path.c_str()));
        FixtureLog* log = LogOf(path);
        log->canDoAnswer = c.answer;
        // Taken before the two questions, since the count runs on from case to case. It may rise
        // by one only: CanReceiveMidi and IsInstrument share a single request.
        const int asked = log->counts[effCanDo];
        EXPECT_EQ(instance.CanReceiveMidi(), c.midi) << c.answer;
        EXPECT_EQ(instance.IsInstrument(), c.midi) << c.answer;
        EXPECT_EQ(log->counts[effCanDo], asked + 1) << "asked once";
    }
}

TEST_F(VSTInstance, SetUpOrderThenProcessingScalesASine)
{
    std::string path;
    void* h = Open("gain", &path);
    VSTPluginInstance instance;
    ASSERT_TRUE(instance.Load(h, path.c_str()));
    instance.Open();
    FixtureLog* log = LogOf(path);
    // Leaves the requests made by Load and Open out of the order compared below.
    const int start = log->sequenceLength;
    EXPECT_TRUE(instance.StopProcess());
    instance.Suspend();
    instance.SetSampleRate(48000);
    instance.SetBlockSize(8192);
    instance.Resume();
    EXPECT_TRUE(instance.StartProcess());
    const std::vector<int> order(log->sequence + start, log->sequence + log->sequenceLength);
    // The first Suspend finds the plug-in not switched on and sends nothing.
    EXPECT_EQ(order, (std::vector<int>{effStopProcess, effSetSampleRate, effSetBlockSize, effMainsChanged,
                                       effStartProcess}));
    // Just the 1 from Resume is recorded so far; a Suspend that was sent would have put a 0 before
    // it.
    EXPECT_EQ(std::vector<int>(log->mains, log->mains + log->mainsLength), std::vector<int>{1});
    EXPECT_EQ(log->sampleRate, 48000.0f);
    EXPECT_EQ(log->blockSize, 8192);

    instance.SetParameter(0, 0.25f); // the fixture's gain is twice its value
    constexpr int kFrames = 8192;
    // The outputs are filled with 9, which the scaled sine cannot reach, so samples the plug-in
    // did not write would show.
    std::vector<float> l(kFrames), r(kFrames), ol(kFrames, 9.0f), orr(kFrames, 9.0f);
    for (int i = 0; i < kFrames; ++i) {
        l[i] = float(std::sin(2.0 * M_PI * 1000.0 * i / 48000.0));
        // The right channel is the left one negated, so that exchanged channels fail the
        // comparison.
        r[i] = -l[i];
    }
    float* in[] = {l.data(), r.data()};
    float* out[] = {ol.data(), orr.data()};
    EXPECT_TRUE(instance.ProcessReplacing(in, out, kFrames));
    for (int i = 0; i < kFrames; i += 97) {
        // The parameter value of 0.25 makes a gain of 0.5.
        EXPECT_FLOAT_EQ(ol[i], 0.5f * l[i]);
        EXPECT_FLOAT_EQ(orr[i], 0.5f * r[i]);
    }
    // Switched on, it is switched off at the close, once.
    instance.Close();
    EXPECT_EQ(std::vector<int>(log->mains, log->mains + log->mainsLength), (std::vector<int>{1, 0}));
    // The switch-off has to come directly before effClose, while the plug-in can still take
    // requests.
    EXPECT_EQ(log->sequence[log->sequenceLength - 2], effMainsChanged);
    EXPECT_EQ(log->sequence[log->sequenceLength - 1], effClose);
}

// The plug-in that calls the host from inside its own effOpen: the host's
// answers reach it, and the idle it asks for reaches it directly although its
// dispatcher call is still running.
TEST_F(VSTInstance, CallsBackFromInsideItsDispatcher)
{
    std::string path;
    void* h = Open("callsback", &path);
    VSTPluginInstance instance;
    ASSERT_TRUE(instance.Load(h, path.c_str()));
    FakeHost host;
    // Set before Open, because the plug-in asks for the time from inside effOpen and would find no
    // host object otherwise.
    instance.SetHostObject(&host);
    instance.Open();
    FixtureLog* log = LogOf(path);
    EXPECT_EQ(log->hostCurrentId, 1);
    EXPECT_EQ(log->hostTime, reinterpret_cast<intptr_t>(&host.time));
    EXPECT_EQ(log->counts[effEditIdle], 1);
    instance.Close();
}

// The hooks are plain functions without an argument for the instance, so the one to call again is
// passed through this global. While it is null, CallAgain does nothing.
VSTPluginInstance* gNested = nullptr;
// Starts at a value that neither a dropped call nor a name request returns, so that the 0 expected
// later proves the nested call was made.
VstIntPtr gNestedAnswer = -7;
std::atomic<bool> gInside{false};
void CallAgain(int opcode)
{
    if (opcode == effGetProgram && gNested)
        gNestedAnswer = gNested->Dispatch(effGetEffectName, 0, 0, nullptr, 0.0f);
}
// Tells the test thread that the plug-in has been entered. The flag is atomic because it is set on
// one thread and polled on another.
void MarkInside(int opcode)
{
    if (opcode == effGetProgram)
        gInside = true;
}

TEST_F(VSTInstance, NestedCallsAreDroppedAndOtherThreadsWait)
{
    std::string path;
    void* h = Open("gain", &path);
    VSTPluginInstance instance;
    ASSERT_TRUE(instance.Load(h, path.c_str()));
    FixtureLog* log = LogOf(path);

    gNested = &instance;
    log->hook = &CallAgain;
    // The hook runs inside this call and dispatches again on the same thread. Waiting there would
    // block for good, so the inner call returns 0 at once and the outer one finishes normally.
    EXPECT_EQ(instance.Dispatch(effGetProgram, 0, 0, nullptr, 0.0f), 0);
    log->hook = nullptr;
    gNested = nullptr;
    EXPECT_EQ(gNestedAnswer, 0);
    EXPECT_EQ(log->counts[effGetEffectName], 0) << "the nested call never reached the plug-in";

    // A call from another thread while one runs waits for it and is answered.
    log->sleepOpcode = effGetProgram;
    log->sleepMs = 150;
    log->hook = &MarkInside;
    gInside = false;
    VstIntPtr otherAnswer = -1;
    std::thread first([&] { instance.Dispatch(effGetProgram, 0, 0, nullptr, 0.0f); });
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The second thread may start only once the first is inside the plug-in, or there would be
    // nothing to wait for. The limit of ten seconds keeps a failure from hanging the test.
    while (!gInside && std::chrono::steady_clock::now() < limit)
        std::this_thread::yield();
    EXPECT_TRUE(gInside.load());
    char name[VSTPluginInstance::kTextSize] = {};
    std::thread second([&] { otherAnswer = instance.Dispatch(effGetEffectName, 0, 0, name, 0.0f); });
    // Both joins come before otherAnswer and name are read, as the second thread writes them
    // without a lock.
    first.join();
    second.join();
    log->sleepOpcode = -1;
    log->hook = nullptr;
    EXPECT_EQ(otherAnswer, 1);
    EXPECT_STREQ(name, "Fixture Gain");
    // In order: the waiting call came after the running one had finished.
    const std::vector<int> seen(log->sequence, log->sequence + log->sequenceLength);
    // Searching from the end finds the latest request of each kind, which matters because
    // effGetProgram was also sent in the first half. A smaller distance from the end means a later
    // call.
    const auto program = std::find(seen.rbegin(), seen.rend(), effGetProgram);
    const auto named = std::find(seen.rbegin(), seen.rend(), effGetEffectName);
    EXPECT_LT(named - seen.rbegin(), program - seen.rbegin());
    instance.Close();
}

} // namespace
