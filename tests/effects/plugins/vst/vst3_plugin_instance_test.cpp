// The VST 3 instance against the fixture modules, loaded through the real
// loader: class choice, names and counts, the provider's set-up, the audio
// client, the editor view and its run loop, the process-wide context.

#include "effects/plugins/vst/vst3_plugin_instance.h"

#include "audio/stream/silence_source.h"
#include "effects/plugins/vst/vst3_host.h"
#include "effects/plugins/vst/vst_plugin_process.h"
#include "platform/runloop/run_loop.h"
#include "tests/effects/plugins/vst/vst3_fixture_helper.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using vst3fix::LogOf;

class VST3Instance : public vst3fix::Fixtures
{
};

TEST_F(VST3Instance, LoadsTheFirstAudioModuleClassWithItsControllerConnected)
{
    const std::string bundle = FreshBundle("Reverb");
    VST3PluginInstance inst;
    ASSERT_TRUE(inst.Load(nullptr, bundle.c_str()));
    VST3FixtureLog* log = LogOf(bundle);
    ASSERT_TRUE(log);

    char text[VSTPluginInstance::kTextSize];
    inst.GetName(text);
    EXPECT_STREQ(text, "Reverb (vst3)");
    inst.GetPluginName(text);
    EXPECT_STREQ(text, "Reverb");
    inst.GetVendorName(text);
    EXPECT_STREQ(text, "Acme/Sound: Lab");
    EXPECT_EQ(inst.GetKind(), 3u);
    EXPECT_TRUE(inst.IsLoaded());
    EXPECT_TRUE(inst.IsValid());
    EXPECT_TRUE(inst.HasEditor());
    EXPECT_EQ(inst.GetParameterCount(), 0);
    EXPECT_EQ(inst.GetProgramCount(), 0);
    // Input buses of 1 and 2 channels: the first one counts.
    EXPECT_EQ(inst.GetInputCount(), 1);
    EXPECT_EQ(inst.GetOutputCount(), 1);

    EXPECT_EQ(log->moduleEntries, 1);
    EXPECT_TRUE(log->componentContext);
    EXPECT_TRUE(log->controllerContext);
    EXPECT_EQ(log->connections, 2);
    EXPECT_EQ(log->componentStatesSynced, 1);
    EXPECT_EQ(log->setupRate, 44100.0);
    EXPECT_EQ(log->setupBlock, kVSTHostBlockFrames);
    EXPECT_EQ(log->setupSampleSize, 0);
    EXPECT_TRUE(log->active);
    EXPECT_TRUE(log->processing);
    ASSERT_TRUE(inst.Client());
    EXPECT_EQ(inst.Client()->Name(), "VST 3 SDK");

    EXPECT_TRUE(inst.Close());
    EXPECT_FALSE(inst.IsLoaded());
    EXPECT_EQ(log->componentsAlive, 0);
    EXPECT_EQ(log->controllersAlive, 0);
    EXPECT_FALSE(log->active);
    inst.GetName(text);
    EXPECT_STREQ(text, "");
}

TEST_F(VST3Instance, ModulesThatCannotServeLeaveItWithoutAudio)
{
    struct Case
    {
        const char* what;
        std::string bundle;
        bool loaded; // a provider was made
    };
    const std::string empty = folder_ + "/Empty.vst3";
    std::filesystem::create_directories(empty + "/Contents/x86_64-linux");
    const std::vector<Case> cases = {
        {"no audio module class", FreshBundle("Lonely"), false},
        {"no edit controller", FreshBundle("Plain"), true},
        {"no binary in the bundle", empty, false},
        {"no such path", folder_ + "/Missing.vst3", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        VST3PluginInstance inst;
        EXPECT_FALSE(inst.Load(nullptr, c.bundle.c_str()));
        EXPECT_EQ(inst.IsLoaded(), c.loaded);
        EXPECT_EQ(inst.IsValid(), c.loaded);
        EXPECT_FALSE(inst.Client());
        EXPECT_EQ(inst.GetInputCount(), 0);
        std::vector<float> in(64, 0.25f), out(64, 9.0f);
        float* ip[1] = {in.data()};
        float* op[1] = {out.data()};
        vst3::ClientBuffers b{ip, 1, op, 1, 64};
        EXPECT_FALSE(inst.ProcessClient(b, 8192));
        EXPECT_EQ(out[0], 9.0f);
    }
}

TEST_F(VST3Instance, SampleRateSetBeforeOrAfterLoadReachesTheClient)
{
    const std::string bundle = FreshBundle("Reverb");
    VST3PluginInstance inst;
    inst.SetSampleRate(48000);
    ASSERT_TRUE(inst.Load(nullptr, bundle.c_str()));
    VST3FixtureLog* log = LogOf(bundle);
    EXPECT_EQ(log->setupRate, 48000.0);
    EXPECT_EQ(log->setupBlock, kVSTHostBlockFrames);
    inst.SetSampleRate(96000);
    EXPECT_EQ(log->setupRate, 96000.0);
    EXPECT_EQ(inst.Client()->SampleRate(), 96000.0);
    EXPECT_TRUE(log->active);
    inst.Close();
}

TEST_F(VST3Instance, MidiControllerMappingCoversFourBusesSixteenChannels130Controllers)
{
    const std::string bundle = FreshBundle("Reverb");
    VST3PluginInstance inst;
    ASSERT_TRUE(inst.Load(nullptr, bundle.c_str()));
    const vst3::AudioClient* client = inst.Client();
    int mapped = 0;
    for (int b = 0; b < vst3::AudioClient::kMidiBuses; ++b)
        for (int ch = 0; ch < 16; ++ch)
            for (int cc = 0; cc < 130; ++cc)
                if (client->MidiMapping(b, ch, cc) != -1)
                    ++mapped;
    EXPECT_EQ(mapped, 1);
    EXPECT_EQ(client->MidiMapping(0, 0, 7), 7);
    EXPECT_EQ(client->MidiMapping(0, 1, 7), -1);
    EXPECT_EQ(client->MidiMapping(4, 0, 7), -1);
    EXPECT_EQ(client->MidiMapping(0, 0, 130), -1);
    inst.Close();
}

TEST_F(VST3Instance, ClientProcessesTheCallersChannelsAndReportsFailure)
{
    const std::string bundle = FreshBundle("Reverb");
    VST3PluginInstance inst;
    ASSERT_TRUE(inst.Load(nullptr, bundle.c_str()));
    VST3FixtureLog* log = LogOf(bundle);
    log->gain = 0.5f;
    const int n = kVSTHostBlockFrames;
    std::vector<float> in(n + 1), out(n + 1, 0.0f);
    for (int i = 0; i < n; ++i)
        in[size_t(i)] = float(std::sin(2 * M_PI * 440.0 * i / 44100.0));
    float* ip[1] = {in.data()};
    float* op[1] = {out.data()};
    vst3::ClientBuffers b{ip, 1, op, 1, n};
    ASSERT_TRUE(inst.ProcessClient(b, n));
    EXPECT_EQ(log->lastSamples, n);
    for (int i = 0; i < n; i += 97)
        EXPECT_FLOAT_EQ(out[size_t(i)], in[size_t(i)] * 0.5f) << i;
    // More frames than the announced block are refused before the plug-in.
    const int calls = log->processCalls;
    b.numSamples = n + 1;
    EXPECT_FALSE(inst.ProcessClient(b, n));
    EXPECT_EQ(log->processCalls, calls);
    b.numSamples = n;
    log->refuseProcess = 1;
    EXPECT_FALSE(inst.ProcessClient(b, n));
    inst.Close();
}

TEST_F(VST3Instance, EditorViewAttachesToAnX11WindowWithTheHostRunLoop)
{
    const std::string bundle = FreshBundle("Reverb");
    VST3PluginInstance inst;
    ASSERT_TRUE(inst.Load(nullptr, bundle.c_str()));
    VST3FixtureLog* log = LogOf(bundle);
    int32_t w = -1, h = -1;
    inst.GetEditorSize(&w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);

    inst.OpenEditor(reinterpret_cast<void*>(intptr_t(0x2a0001)));
    ASSERT_TRUE(inst.EditorAttached());
    EXPECT_STREQ(log->attachedType, "X11EmbedWindowID");
    EXPECT_EQ(log->attachedParent, 0x2a0001);
    EXPECT_TRUE(log->gotRunLoop);
    EXPECT_EQ(inst.Frame()->TimerCount(), 1u);
    inst.GetEditorSize(&w, &h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
    // The view's timer runs on the host's loop.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (log->timerFires < 2 && std::chrono::steady_clock::now() < until)
        platform::RunLoop::Step(false);
    EXPECT_GE(log->timerFires, 2);

    // A second open replaces the first view.
    inst.OpenEditor(reinterpret_cast<void*>(intptr_t(0x2a0002)));
    EXPECT_EQ(log->viewsAlive, 1);
    EXPECT_EQ(log->removedCalls, 1);
    inst.CloseEditor(nullptr);
    EXPECT_EQ(log->removedCalls, 2);
    EXPECT_EQ(inst.Frame()->TimerCount(), 0u);
    inst.Close();
    EXPECT_EQ(log->viewsAlive, 0);
}

TEST_F(VST3Instance, DestructorClearsTheContextOnlyWhileItNamesItsOwnHost)
{
    const std::string a = FreshBundle("Reverb");
    const std::string b = FreshBundle("Reverb");
    auto first = std::make_unique<VST3PluginInstance>();
    auto second = std::make_unique<VST3PluginInstance>();
    ASSERT_TRUE(first->Load(nullptr, a.c_str()));
    EXPECT_EQ(vst3::PluginContext(), first->HostApp());
    ASSERT_TRUE(second->Load(nullptr, b.c_str()));
    EXPECT_EQ(vst3::PluginContext(), second->HostApp());
    first->Close();
    first.reset();
    EXPECT_EQ(vst3::PluginContext(), second->HostApp());
    second->Close();
    second.reset();
    EXPECT_EQ(vst3::PluginContext(), nullptr);
}

// A plug-in whose controller and processor share nothing: an edit the
// controller makes from a thread of its own reaches the processor only
// through the host's component handler and the next block's parameter
// changes, and its message reaches the component through the connection.
TEST_F(VST3Instance, SeparatedControllerEditsReachTheProcessorThroughTheHandler)
{
    const std::string bundle = FreshBundle("Knob");
    {
        VSTPluginProcess p(bundle);
        ASSERT_TRUE(p.IsUsable());
        VST3FixtureLog* log = LogOf(bundle);
        ASSERT_TRUE(log);
        EXPECT_TRUE(log->handlerSet);
        ASSERT_TRUE(vst3fix::EditFromModuleThread(bundle, 0.5));
        EXPECT_EQ(log->controllerEdits, 1);
        EXPECT_EQ(log->controllerValue, 0.5);
        EXPECT_EQ(log->messagesReceived, 1);
        EXPECT_EQ(log->messageGain, 0.5);
        EXPECT_EQ(log->changesSeen, 0) << "nothing reaches the processor before it processes";
        vst3fix::ExpectHalvedThroughStreamAndPreset(p, Path("knob.vstpreset"));
        // The edit was handed to one block only, then the queue was empty.
        EXPECT_EQ(log->changesSeen, 1);
    }
    VST3FixtureLog* log = LogOf(bundle);
    EXPECT_FALSE(log->handlerSet) << "the handler is taken back when the instance closes";
}

// A plug-in that changes its buses asks for a restart: the next stream is set
// up on the buses it has then, and not before it asks.
TEST_F(VST3Instance, ARestartForChangedBusesSetsUpTheNextStreamOnThem)
{
    const std::string bundle = FreshBundle("Knob");
    VSTPluginProcess p(bundle);
    ASSERT_TRUE(p.IsUsable());
    VST3FixtureLog* log = LogOf(bundle);
    ASSERT_TRUE(log);
    auto streamChannels = [&] {
        LSoundSource out;
        p.CreateStream(out, LSoundSource(new LSilenceSource(44100, 2, 8192)));
        std::vector<float> block(size_t(4096) * 2);
        out->Read(block.data(), 4096);
        EXPECT_EQ(out->GetStatus(), kStreamOk);
        return log->lastOutputChannels;
    };
    const struct
    {
        int32_t busChannels;
        int32_t flags; // 0: no restart asked for
        int32_t stream;
    } steps[] = {
        {1, 0, 1},
        {2, 0, 1}, // changed without a word: nothing re-read
        {2, vst3::kIoChanged, 2},
        {1, vst3::kIoChanged, 1},
        {2, vst3::kLatencyChanged, 1}, // not a change of the buses
        {2, vst3::kReloadComponent, 2},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.busChannels * 100 + s.flags);
        log->knobOutputChannels = s.busChannels;
        if (s.flags) {
            ASSERT_TRUE(vst3fix::RestartFromController(bundle, s.flags));
        }
        EXPECT_EQ(streamChannels(), s.stream);
        EXPECT_EQ(p.Instance()->GetOutputCount(), s.stream);
    }
}

// Edits the processor has not yet seen (nothing played since): a preset saved
// then carries them, and a preset loaded then is not undone by them.
TEST_F(VST3Instance, PresetsTakeEditsTheProcessorHasNotSeen)
{
    const std::string bundle = FreshBundle("Knob");
    VSTPluginProcess p(bundle);
    ASSERT_TRUE(p.IsUsable());
    VST3FixtureLog* log = LogOf(bundle);
    ASSERT_TRUE(log);
    vst3fix::ExpectPresetsOverUnprocessedEdits(p, folder_, [&] {
        const int before = log->controllerEdits;
        return vst3fix::EditFromModuleThread(bundle, 0.5) && log->controllerEdits == before + 1 &&
               log->controllerValue == 0.5;
    });
}

// Presets saved while a stream plays on a thread of its own, each right after
// an edit from the module's thread: the processing call that hands the edit
// over and the stream's blocks take turns, and every preset gives a fresh
// instance the value of its own edit. The stream is pulled at a player's
// pace, so an edit most often waits for the save's own hand-over.
TEST_F(VST3Instance, PresetsSavedWhileAStreamPlaysTakeEachEdit)
{
    const std::string bundle = FreshBundle("Knob");
    VSTPluginProcess p(bundle);
    ASSERT_TRUE(p.IsUsable());
    auto* v3 = static_cast<VST3PluginInstance*>(p.Instance());
    LSoundSource out;
    p.CreateStream(out, LSoundSource(new LSilenceSource(44100, 1, LSoundTime(44100) * 3600)));
    ASSERT_FALSE(out.IsEmpty());
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::thread player([&] {
        std::vector<float> block(size_t(1024) * size_t(out->GetChannels()));
        while (!stop) {
            out->Read(block.data(), 1024);
            ++blocks;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    auto waitForBlocks = [&](int atLeast) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (blocks < atLeast && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return blocks >= atLeast;
    };
    constexpr int kRounds = 12;
    auto valueOf = [](int round) { return 0.1 + 0.05 * round; };
    bool played = waitForBlocks(1);
    for (int round = 0; round < kRounds && played; ++round) {
        if (!vst3fix::EditFromModuleThread(bundle, valueOf(round)) ||
            !SaveVST3PresetFile(v3, Path("round" + std::to_string(round) + ".vstpreset").c_str()))
            break;
        played = waitForBlocks(blocks + 2);
    }
    stop = true;
    player.join();
    ASSERT_TRUE(played) << "the stream stopped playing";
    out = LSoundSource();
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        VSTPluginProcess fresh(bundle);
        ASSERT_TRUE(fresh.IsUsable());
        ASSERT_TRUE(LoadVST3PresetFile(static_cast<VST3PluginInstance*>(fresh.Instance()),
                                       Path("round" + std::to_string(round) + ".vstpreset").c_str()));
        vst3fix::ExpectGain(fresh, float(valueOf(round)), "a fresh instance from the preset of this round");
    }
}

// A stream set up while another of the same effect plays on a thread of its
// own (a second rendering, a preview restarted): the set-up's sample rate and
// block size restart the processing the playing stream is in, so they wait
// for its call, and every block it plays stays the input at the gain.
TEST_F(VST3Instance, AStreamSetUpWhileAnotherPlaysLeavesItsBlocksWhole)
{
    const std::string bundle = FreshBundle("Knob");
    VSTPluginProcess p(bundle);
    ASSERT_TRUE(p.IsUsable());
    ASSERT_TRUE(vst3fix::EditFromModuleThread(bundle, 0.5));
    constexpr LSoundTime kLength = LSoundTime(44100) * 3600;
    LSoundSource playing;
    p.CreateStream(playing, vst3fix::Sine1kSource(kLength));
    ASSERT_FALSE(playing.IsEmpty());
    ASSERT_EQ(playing->GetChannels(), 1);
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::atomic<int> wrong{0};
    std::atomic<LSoundTime> firstWrong{-1};
    std::thread player([&] {
        std::vector<float> block(1024);
        for (LSoundTime at = 0; !stop && at + 1024 <= kLength; at += 1024) {
            playing->Read(block.data(), 1024);
            for (LSoundTime i = 0; i < 1024; ++i)
                if (std::fabs(block[size_t(i)] - 0.5f * vst3fix::Sine1kValue(at + i)) > 1e-6f) {
                    LSoundTime none = -1;
                    firstWrong.compare_exchange_strong(none, at + i);
                    ++wrong;
                }
            ++blocks;
        }
    });
    auto waitForBlocks = [&](int atLeast) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (blocks < atLeast && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        return blocks >= atLeast;
    };
    bool played = waitForBlocks(1);
    for (int round = 0; round < 200 && played; ++round) {
        LSoundSource other;
        p.CreateStream(other, vst3fix::Sine1kSource(4096));
        played = !other.IsEmpty() && waitForBlocks(blocks + 1);
    }
    stop = true;
    player.join();
    EXPECT_TRUE(played) << "the playing stream stopped";
    EXPECT_EQ(wrong, 0) << "first at frame " << firstWrong;
}

// The host's own objects a plug-in uses: the parameter changes of a block,
// messages and their attribute lists made by createInstance.
TEST(VST3HostObjects, ParameterChangesMessagesAndAttributes)
{
    vst3::ComponentHandler handler;
    vst3::ParameterChanges changes;
    EXPECT_EQ(handler.performEdit(3, 0.25), vst3::kResultOk);
    EXPECT_EQ(handler.performEdit(9, 0.5), vst3::kResultOk);
    EXPECT_EQ(handler.performEdit(3, 0.75), vst3::kResultOk);
    handler.TakeInto(changes);
    ASSERT_EQ(changes.getParameterCount(), 2);
    struct Expect
    {
        vst3::ParamID id;
        vst3::ParamValue last;
    } expected[] = {{3, 0.75}, {9, 0.5}};
    for (int32_t i = 0; i < 2; ++i) {
        vst3::IParamValueQueue* q = changes.getParameterData(i);
        ASSERT_TRUE(q);
        EXPECT_EQ(q->getParameterId(), expected[i].id);
        ASSERT_EQ(q->getPointCount(), 1);
        int32_t offset = -1;
        vst3::ParamValue v = -1;
        ASSERT_EQ(q->getPoint(0, offset, v), vst3::kResultOk);
        EXPECT_EQ(offset, 0);
        EXPECT_EQ(v, expected[i].last);
    }
    EXPECT_EQ(changes.getParameterData(2), nullptr);
    // Points keep offset order; a second point at one offset replaces it.
    int32_t index = -1;
    vst3::IParamValueQueue* q = changes.getParameterData(0);
    q->addPoint(100, 0.1, index);
    q->addPoint(50, 0.2, index);
    EXPECT_EQ(index, 1);
    q->addPoint(100, 0.3, index);
    ASSERT_EQ(q->getPointCount(), 3);
    int32_t offset = 0;
    vst3::ParamValue v = 0;
    q->getPoint(2, offset, v);
    EXPECT_EQ(offset, 100);
    EXPECT_EQ(v, 0.3);
    changes.Clear();
    EXPECT_EQ(changes.getParameterCount(), 0);
    handler.TakeInto(changes);
    EXPECT_EQ(changes.getParameterCount(), 0) << "taken edits are gone";
    EXPECT_EQ(handler.restartComponent(vst3::kLatencyChanged), vst3::kResultOk);
    EXPECT_EQ(handler.TakeRestartFlags(), vst3::kLatencyChanged);
    EXPECT_EQ(handler.TakeRestartFlags(), 0);

    vst3::HostApplication app;
    void* obj = nullptr;
    vst3::TUID messageId;
    std::memcpy(messageId, vst3::IMessage::iid.bytes, 16);
    ASSERT_EQ(app.createInstance(messageId, messageId, &obj), vst3::kResultOk);
    auto* message = static_cast<vst3::IMessage*>(obj);
    message->setMessageID("Hello");
    EXPECT_STREQ(message->getMessageID(), "Hello");
    vst3::IAttributeList* a = message->getAttributes();
    ASSERT_TRUE(a);
    a->setInt("n", -5);
    a->setFloat("x", 2.5);
    const char16_t text[] = u"gain";
    a->setString("s", text);
    const uint8_t bytes[] = {1, 2, 3};
    a->setBinary("b", bytes, 3);
    int64_t n = 0;
    double x = 0;
    char16_t back[3] = {};
    const void* data = nullptr;
    uint32_t size = 0;
    EXPECT_EQ(a->getInt("n", n), vst3::kResultOk);
    EXPECT_EQ(n, -5);
    EXPECT_EQ(a->getFloat("x", x), vst3::kResultOk);
    EXPECT_EQ(x, 2.5);
    EXPECT_NE(a->getFloat("n", x), vst3::kResultOk) << "an int is no float";
    EXPECT_EQ(a->getString("s", back, sizeof back), vst3::kResultOk);
    EXPECT_EQ(std::u16string(back), u"ga") << "cut to the room given";
    EXPECT_EQ(a->getBinary("b", data, size), vst3::kResultOk);
    ASSERT_EQ(size, 3u);
    EXPECT_EQ(std::memcmp(data, bytes, 3), 0);
    EXPECT_NE(a->getInt("missing", n), vst3::kResultOk);
    message->release();
    vst3::TUID listId;
    std::memcpy(listId, vst3::IAttributeList::iid.bytes, 16);
    obj = nullptr;
    ASSERT_EQ(app.createInstance(listId, listId, &obj), vst3::kResultOk);
    static_cast<vst3::IAttributeList*>(obj)->release();
    vst3::TUID other;
    std::memcpy(other, vst3::IComponent::iid.bytes, 16);
    EXPECT_EQ(app.createInstance(other, other, &obj), vst3::kResultFalse);
    EXPECT_EQ(obj, nullptr);
}

} // namespace
