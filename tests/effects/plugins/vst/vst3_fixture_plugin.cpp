// A VST 3 module for the host's tests, built on the host's own declarations
// of the interfaces. FIXTURE_KIND 1: "Reverb", a gain with a separate
// controller (connected, with a MIDI mapping and an editor) and audio input
// buses of 1 and 2 channels; 2: "Plain", a gain without controller; 3: a
// module whose only class is a controller; 4: "Knob", a mono gain whose
// processor and controller share nothing: the processor learns its gain only
// from the parameter changes of process and from setState, the controller
// keeps its own value, edits it from an editor that draws a knob into the
// host's window and listens through the host's run loop, reports each edit
// to the host's component handler and sends it to the component as a message.

#include "effects/plugins/vst/vst3_abi.h"
#include "tests/effects/plugins/vst/vst3_fixture_plugin.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

using namespace vst3;

namespace {

// Each mapped copy of the library has its own instance, so a fresh copy of a bundle starts with
// the default counters. Tests read it through vst3_fixture_log and write to it as well: gain,
// refuseProcess and knobOutputChannels steer the module while it runs.
VST3FixtureLog gLog;

// Fills the window the view is embedded in with one colour, over its own
// connection (a fake window id in headless tests paints nothing).
void Paint(uintptr_t window)
{
    if (!window || !getenv("DISPLAY"))
        return;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return;
    XWindowAttributes attributes;
    // Xlib's default handler ends the process on a protocol error. With this one a window id the
    // server does not know only makes XGetWindowAttributes return 0, and the painting is skipped.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    if (XGetWindowAttributes(display, window, &attributes)) {
        GC gc = XCreateGC(display, window, 0, nullptr);
        XSetForeground(display, gc, 0x2060D0);
        XFillRectangle(display, window, gc, 0, 0, 320, 240);
        XFreeGC(display, gc);
    }
    // Waits until the server has carried out the fill, so the colour is in the window before
    // attached goes on.
    XSync(display, False);
    XCloseDisplay(display);
}

// A compile-time constant used in ordinary conditions, so the code of every kind must compile in
// every build.
constexpr bool kKnob = FIXTURE_KIND == 4;
constexpr ParamID kGainParam = 0;
constexpr int kKnobWidth = 200;
constexpr int kKnobHeight = 100;

// The controller's edit, reachable from the view defined before it.
void EditGain(void* controller, double value);

// The kind is added to the second word so that no two kinds share a class id: kind 1 gets
// 0x52564232 here, kind 4 gets 0x52564235. The controller id below works the same way.
constexpr Uid kComponentId = MakeUid(0x4B4C4E47, 0x52564231 + FIXTURE_KIND, 0x11223344, 0x55667788);
constexpr Uid kControllerId = MakeUid(0x4B4C4E47, 0x43544C31 + FIXTURE_KIND, 0x11223344, 0x55667788);

// Reference counting for objects made with new. The count starts at 1, so whoever creates the
// object owns a reference and must release it. The virtual destructor lets "delete this" run the
// destructor of the derived type.
template <typename Self>
struct Counted : Self
{
    std::atomic<uint32_t> uses{1};
    uint32_t addRef() override { return ++uses; }
    uint32_t release() override
    {
        // The new count is kept in a local because the member is gone once the object has deleted
        // itself.
        const uint32_t n = --uses;
        if (n == 0)
            delete this;
        return n;
    }
    virtual ~Counted() = default;
};

bool ReadAll(IBStream* s, void* to, int32_t n)
{
    // A short read counts as a failure: a stream with 3 bytes left does not satisfy a request for
    // 4.
    int32_t got = 0;
    return s && s->read(to, n, &got) == kResultOk && got == n;
}

bool WriteAll(IBStream* s, const void* from, int32_t n)
{
    int32_t put = 0;
    return s && s->write(const_cast<void*>(from), n, &put) == kResultOk && put == n;
}

bool IsHost(FUnknown* context)
{
    // A successful query hands over a reference. Only the answer matters here, so the reference is
    // given back at once.
    void* app = nullptr;
    if (!context || context->queryInterface(UidText(IHostApplication::iid), &app) != kResultOk || !app)
        return false;
    static_cast<IHostApplication*>(app)->release();
    return true;
}

// The processing half of the plug-in. Kinds 1 and 2 take their gain from the shared log, so a test
// can set it there directly. Kind 4 uses only its own member and copies it to the log for reading.
struct Component : Counted<IComponent>, IAudioProcessor, IConnectionPoint
{
    float gain = 1.0f; // kind 4's own
    Component()
    {
        ++gLog.componentsMade;
        ++gLog.componentsAlive;
    }
    ~Component() override { --gLog.componentsAlive; }
    // Each interface base declares its own addRef and release. Overriding them here sends all of
    // them to the one count in Counted, so a reference taken through IAudioProcessor also keeps
    // the IComponent side alive.
    uint32_t addRef() override { return Counted<IComponent>::addRef(); }
    uint32_t release() override { return Counted<IComponent>::release(); }
    tresult queryInterface(const TUID iid, void** obj) override
    {
        // The casts matter because obj is a void pointer and each base lies at its own address in
        // the object. FUnknown is answered through IComponent, which gives the object one
        // identity.
        if (SameUid(iid, FUnknown::iid) || SameUid(iid, IPluginBase::iid) || SameUid(iid, IComponent::iid))
            *obj = static_cast<IComponent*>(this);
        else if (SameUid(iid, IAudioProcessor::iid))
            *obj = static_cast<IAudioProcessor*>(this);
        else if (SameUid(iid, IConnectionPoint::iid) && (FIXTURE_KIND == 1 || kKnob))
            *obj = static_cast<IConnectionPoint*>(this);
        else
        {
            *obj = nullptr;
            return kNoInterface;
        }
        addRef();
        return kResultOk;
    }
    tresult initialize(FUnknown* context) override
    {
        gLog.componentContext = IsHost(context);
        return kResultOk;
    }
    tresult terminate() override { return kResultOk; }
    tresult getControllerClassId(TUID cid) override
    {
        // Refusing tells the host that the component names no separate controller, which is how
        // kind 2 comes to have none.
        if (FIXTURE_KIND != 1 && !kKnob)
            return kResultFalse;
        std::memcpy(cid, kControllerId.bytes, 16);
        return kResultOk;
    }
    tresult setIoMode(int32_t) override { return kResultOk; }
    int32_t getBusCount(int32_t type, int32_t dir) override
    {
        if (type == kEvent)
            return dir == kInput && FIXTURE_KIND == 1 ? 1 : 0;
        // Kind 1 reports two audio inputs and one output, and the other kinds one of each.
        // getBusInfo checks its index against this same count, so the two stay in step.
        return FIXTURE_KIND == 1 && dir == kInput ? 2 : 1;
    }
    // Kind 4's output width is read from the log at each call, so a test can change the bus
    // between two streams and see when the host asks again.
    tresult getBusInfo(int32_t type, int32_t dir, int32_t index, BusInfo& bus) override
    {
        if (type != kAudio || index < 0 || index >= getBusCount(type, dir))
            return kInvalidArgument;
        std::memset(&bus, 0, sizeof bus);
        bus.mediaType = type;
        bus.direction = dir;
        // Kind 1: inputs of 1 and 2 channels, one output of 1.
        bus.channelCount = FIXTURE_KIND == 1 ? (dir == kInput ? index + 1 : 1)
                           : kKnob            ? (dir == kOutput ? gLog.knobOutputChannels : 1)
                                              : 2;
        return kResultOk;
    }
    tresult getRoutingInfo(RoutingInfo&, RoutingInfo&) override { return kNotImplemented; }
    tresult activateBus(int32_t, int32_t, int32_t, TBool) override { return kResultOk; }
    tresult setActive(TBool state) override
    {
        gLog.active = state != 0;
        return kResultOk;
    }
    tresult setState(IBStream* state) override
    {
        float g = 0;
        // The state is the four raw bytes of one float, the same as getState writes. If the read
        // falls short, the current gain stays as it was.
        if (!ReadAll(state, &g, 4))
            return kResultFalse;
        if (kKnob)
        {
            gain = g;
            gLog.processorGain = g;
        }
        else
            gLog.gain = g;
        return kResultOk;
    }
    tresult getState(IBStream* state) override
    {
        // For kind 4 this is the processor's own gain. An edit made in the controller does not
        // show up here until a process call has delivered it or setState has replaced it.
        return WriteAll(state, kKnob ? &gain : &gLog.gain, 4) ? kResultOk : kResultFalse;
    }

    tresult setBusArrangements(SpeakerArrangement*, int32_t, SpeakerArrangement*, int32_t) override
    {
        // No arrangement is accepted, so the channel counts stay those that getBusInfo reports.
        return kResultFalse;
    }
    tresult getBusArrangement(int32_t, int32_t, SpeakerArrangement&) override { return kNotImplemented; }
    tresult canProcessSampleSize(int32_t size) override { return size == kSample32 ? kResultOk : kResultFalse; }
    uint32_t getLatencySamples() override { return 0; }
    tresult setupProcessing(ProcessSetup& setup) override
    {
        ++gLog.setupCalls;
        gLog.setupRate = setup.sampleRate;
        gLog.setupBlock = setup.maxSamplesPerBlock;
        gLog.setupSampleSize = setup.symbolicSampleSize;
        return kResultOk;
    }
    tresult setProcessing(TBool state) override
    {
        gLog.processing = state != 0;
        return kResultOk;
    }
    tresult process(ProcessData& data) override
    {
        // Counted before any check, so refused calls show up too. A test can then tell a call the
        // plug-in refused from one the host never made.
        ++gLog.processCalls;
        gLog.lastSamples = data.numSamples;
        if (data.numSamples > gLog.maxSamples)
            gLog.maxSamples = data.numSamples;
        // Returns before the parameter changes are read, so a refused block leaves the gain
        // untouched.
        if (gLog.refuseProcess)
            return kInternalError;
        if (data.numInputs < 1 || data.numOutputs < 1)
            return kInvalidArgument;
        float g = gLog.gain;
        if (kKnob)
        {
            // The last point of the gain's queue; the edits come between blocks.
            IParameterChanges* changes = data.inputParameterChanges;
            // A null changes pointer means no edits, and the gain then carries over from the block
            // before. Queues of other parameters and empty queues are passed over.
            for (int32_t i = 0; changes && i < changes->getParameterCount(); ++i)
            {
                IParamValueQueue* q = changes->getParameterData(i);
                int32_t offset = 0;
                ParamValue v = 0;
                if (q && q->getParameterId() == kGainParam && q->getPointCount() > 0 &&
                    q->getPoint(q->getPointCount() - 1, offset, v) == kResultOk)
                {
                    gain = float(v);
                    ++gLog.changesSeen;
                }
            }
            gLog.processorGain = gain;
            g = gain;
        }
        const AudioBusBuffers& in = data.inputs[0];
        const AudioBusBuffers& out = data.outputs[0];
        gLog.lastOutputChannels = out.numChannels;
        for (int32_t c = 0; c < out.numChannels; ++c)
        {
            // An output channel without an input channel of the same index takes channel 0. With
            // one input and two outputs both outputs carry the same signal: a sample of 0.8 at
            // gain 0.5 gives 0.4 in each.
            const float* src = in.channelBuffers32[c < in.numChannels ? c : 0];
            for (int32_t i = 0; i < data.numSamples; ++i)
                out.channelBuffers32[c][i] = src[i] * g;
        }
        return kResultOk;
    }
    uint32_t getTailSamples() override { return 0; }

    tresult connect(IConnectionPoint* other) override
    {
        // Component and controller add to the same counter, so a pair linked in both directions
        // counts 2.
        ++gLog.connections;
        return other ? kResultOk : kInvalidArgument;
    }
    tresult disconnect(IConnectionPoint*) override { return kResultOk; }
    tresult notify(IMessage* message) override
    {
        // Accepts only the message that Controller::Edit sends. The value is logged and never
        // applied to gain, so an audible change proves that the edit came through process or
        // setState.
        if (!message || !message->getMessageID() || std::strcmp(message->getMessageID(), "GainEdited") != 0)
            return kResultFalse;
        double v = -1;
        IAttributeList* attributes = message->getAttributes();
        if (!attributes || attributes->getFloat("gain", v) != kResultOk)
            return kResultFalse;
        ++gLog.messagesReceived;
        gLog.messageGain = v;
        return kResultOk;
    }
};

// The editor view. Its timer and event handlers are plain members, so they live exactly as long as
// the view and must be unregistered from the run loop before it goes away.
struct View : Counted<IPlugView>
{
    IPlugFrame* frame = nullptr;
    IRunLoop* loop = nullptr;
    struct Timer : ITimerHandler
    {
        tresult queryInterface(const TUID iid, void** obj) override
        {
            if (SameUid(iid, FUnknown::iid) || SameUid(iid, ITimerHandler::iid))
            {
                *obj = this;
                return kResultOk;
            }
            *obj = nullptr;
            return kNoInterface;
        }
        // The count is fixed because the view owns this object; a release from the run loop must
        // not delete it.
        uint32_t addRef() override { return 1; }
        uint32_t release() override { return 1; }
        void onTimer() override { ++gLog.timerFires; }
    } timer;

    // Kind 4: a knob in a window of its own inside the host's, whose X
    // connection the host's run loop watches.
    void* controller = nullptr;
    Display* display = nullptr;
    ::Window knob = 0;
    struct Events : IEventHandler
    {
        View* view = nullptr;
        tresult queryInterface(const TUID iid, void** obj) override
        {
            if (SameUid(iid, FUnknown::iid) || SameUid(iid, IEventHandler::iid))
            {
                *obj = this;
                return kResultOk;
            }
            *obj = nullptr;
            return kNoInterface;
        }
        uint32_t addRef() override { return 1; }
        uint32_t release() override { return 1; }
        void onFDIsSet(int) override { view->Pump(); }
    } events;

    // The owner must be passed as a Controller pointer, because EditGain casts the void pointer
    // straight back to that type. A pointer to one of its bases could hold a different address.
    explicit View(void* owner = nullptr) : controller(owner)
    {
        events.view = this;
        ++gLog.viewsAlive;
    }
    ~View() override
    {
        // Must come before Drop: closing the knob unregisters its event handler, which needs the
        // loop that Drop releases. After removed has run, both find little left to do and skip
        // what is already null.
        CloseKnob();
        Drop();
        --gLog.viewsAlive;
    }
    void DrawKnob()
    {
        GC gc = XCreateGC(display, knob, 0, nullptr);
        XSetForeground(display, gc, 0x303030);
        XFillRectangle(display, knob, gc, 0, 0, kKnobWidth, kKnobHeight);
        XSetForeground(display, gc, 0xE0C040);
        // The box starts at x = 200 / 2 - 40 = 60 and y = 10 and is 80 wide and high, so the
        // circle is centred at (100, 50), the middle of the window. Xlib counts angles in 1/64
        // degree, so 360 * 64 is the full circle.
        XFillArc(display, knob, gc, kKnobWidth / 2 - 40, 10, 80, 80, 0, 360 * 64);
        XFlush(display);
        XFreeGC(display, gc);
    }
    void OpenKnob(uintptr_t parent)
    {
        // Without a parent or an X server, display stays null. CloseKnob and Pump test for that
        // and do nothing, so the view also works headless.
        if (!parent || !getenv("DISPLAY") || !(display = XOpenDisplay(nullptr)))
            return;
        knob = XCreateSimpleWindow(display, ::Window(parent), 0, 0, kKnobWidth, kKnobHeight, 0, 0, 0x303030);
        // Events are selected before the window is mapped, so that the first Expose is not missed.
        XSelectInput(display, knob, ButtonPressMask | ExposureMask);
        XMapWindow(display, knob);
        DrawKnob();
        // The server has handled the window's creation by the time its id is put in the log, where
        // a test may pick it up to use from another connection.
        XSync(display, False);
        gLog.knobWindow = knob;
        gLog.knobWidth = kKnobWidth;
        gLog.knobHeight = kKnobHeight;
        // The run loop watches the file descriptor of this connection and calls onFDIsSet, which
        // leads to Pump. Without a loop the knob is drawn but does not react to clicks.
        if (loop)
            loop->registerEventHandler(&events, ConnectionNumber(display));
    }
    void CloseKnob()
    {
        if (!display)
            return;
        // Unregistered first, because XCloseDisplay closes the descriptor the loop is watching.
        if (loop)
            loop->unregisterEventHandler(&events);
        XDestroyWindow(display, knob);
        XCloseDisplay(display);
        display = nullptr;
        knob = 0;
        gLog.knobWindow = 0;
    }
    // A click on the knob's right half turns the gain to 0.5.
    void Pump()
    {
        // Drains the whole queue, because Xlib can read several events from the socket at once and
        // the descriptor would not signal again for those left over. display is tested each time
        // round since an edit calls out to the host.
        while (display && XPending(display))
        {
            XEvent e;
            XNextEvent(display, &e);
            if (e.type == Expose)
                DrawKnob();
            else if (e.type == ButtonPress && e.xbutton.x >= kKnobWidth / 2)
                EditGain(controller, 0.5);
        }
    }
    // Gives back the two references the view holds: the loop's from the query in attached and the
    // frame's from setFrame. Both pointers are cleared so that a second call does nothing.
    void Drop()
    {
        if (loop)
        {
            loop->unregisterTimer(&timer);
            loop->release();
        }
        loop = nullptr;
        if (frame)
            frame->release();
        frame = nullptr;
    }
    tresult queryInterface(const TUID iid, void** obj) override
    {
        if (SameUid(iid, FUnknown::iid) || SameUid(iid, IPlugView::iid))
        {
            addRef();
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    tresult isPlatformTypeSupported(FIDString type) override
    {
        return std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0 ? kResultOk : kResultFalse;
    }
    tresult attached(void* parent, FIDString type) override
    {
        gLog.attachedParent = reinterpret_cast<intptr_t>(parent);
        Paint(reinterpret_cast<uintptr_t>(parent));
        // At most 31 characters are copied into the zeroed array of 32, so the text stays
        // terminated.
        std::strncpy(gLog.attachedType, type, sizeof gLog.attachedType - 1);
        void* l = nullptr;
        // The run loop is reached through the frame, so setFrame has to come before attached.
        // Without a frame there is no timer and gotRunLoop stays false. The query's reference is
        // kept until removed or Drop.
        if (frame && frame->queryInterface(UidText(IRunLoop::iid), &l) == kResultOk && l)
        {
            loop = static_cast<IRunLoop*>(l);
            gLog.gotRunLoop = true;
            loop->registerTimer(&timer, 10);
        }
        // Comes after the loop is fetched, because OpenKnob registers its event handler there.
        if (kKnob)
            OpenKnob(reinterpret_cast<uintptr_t>(parent));
        return kResultOk;
    }
    tresult removed() override
    {
        ++gLog.removedCalls;
        // Runs while loop is still set, as in the destructor. Clearing loop below keeps Drop from
        // releasing it a second time; the frame is kept until setFrame or the destructor.
        CloseKnob();
        if (loop)
        {
            loop->unregisterTimer(&timer);
            loop->release();
            loop = nullptr;
        }
        return kResultOk;
    }
    tresult onWheel(float) override { return kResultFalse; }
    tresult onKeyDown(char16, int16_t, int16_t) override { return kResultFalse; }
    tresult onKeyUp(char16, int16_t, int16_t) override { return kResultFalse; }
    // The rectangle does not start at the origin, so a host must subtract: 330 - 10 = 320 wide and
    // 260 - 20 = 240 high. Taking right and bottom as the size would give 330 by 260.
    tresult getSize(ViewRect* r) override
    {
        *r = ViewRect{10, 20, 330, 260};
        return kResultOk;
    }
    tresult onSize(ViewRect*) override { return kResultOk; }
    tresult onFocus(TBool) override { return kResultOk; }
    tresult setFrame(IPlugFrame* f) override
    {
        // The new frame is referenced before the old one is released, so setting the same frame
        // again cannot drop its last reference. A null frame just lets go of the old one.
        if (f)
            f->addRef();
        if (frame)
            frame->release();
        frame = f;
        return kResultOk;
    }
    tresult canResize() override { return kResultFalse; }
    tresult checkSizeConstraint(ViewRect*) override { return kResultOk; }
};

struct Controller;
// Every living controller, the newest last: the edits of the module's thread
// go to the newest, and to the one before it once that one is gone.
std::vector<Controller*> gLiveControllers;

struct Controller : Counted<IEditController>, IConnectionPoint, IMidiMapping
{
    // Kind 4's own.
    double value = 1.0;
    IComponentHandler* handler = nullptr;
    // Not reference counted, unlike handler and host: connect stores the bare pointer and
    // disconnect clears it.
    IConnectionPoint* peer = nullptr;
    IHostApplication* host = nullptr;

    Controller()
    {
        ++gLog.controllersMade;
        ++gLog.controllersAlive;
        gLiveControllers.push_back(this);
    }
    ~Controller() override
    {
        // The list holds bare pointers, so each controller takes itself out here. The exported
        // functions rely on that when they use the last entry.
        gLiveControllers.erase(std::remove(gLiveControllers.begin(), gLiveControllers.end(), this),
                               gLiveControllers.end());
        if (handler)
            handler->release();
        if (host)
            host->release();
        --gLog.controllersAlive;
    }
    // What a user's turn of the knob does: the edit to the host, the value
    // to the component as a message through the connection.
    void Edit(double v)
    {
        // Set before the host is told, so a host that asks getParamNormalized from within
        // performEdit gets the new value.
        value = v;
        gLog.controllerValue = v;
        if (handler)
        {
            // The host expects an edit as begin, perform, end. Without a handler nothing is
            // reported or counted, but the message below can still go out.
            handler->beginEdit(kGainParam);
            handler->performEdit(kGainParam, v);
            handler->endEdit(kGainParam);
            ++gLog.controllerEdits;
        }
        void* made = nullptr;
        // The message object comes from the host, so this needs both a connection and a host
        // application. The casts are there because createInstance takes its ids as non-const text.
        if (peer && host && host->createInstance(const_cast<char*>(UidText(IMessage::iid)),
                                                 const_cast<char*>(UidText(IMessage::iid)), &made) == kResultOk &&
            made)
        {
            auto* message = static_cast<IMessage*>(made);
            message->setMessageID("GainEdited");
            if (IAttributeList* attributes = message->getAttributes())
                attributes->setFloat("gain", v);
            peer->notify(message);
            // createInstance handed over a reference; it is given back once notify has returned.
            message->release();
        }
    }
    uint32_t addRef() override { return Counted<IEditController>::addRef(); }
    uint32_t release() override { return Counted<IEditController>::release(); }
    tresult queryInterface(const TUID iid, void** obj) override
    {
        if (SameUid(iid, FUnknown::iid) || SameUid(iid, IPluginBase::iid) || SameUid(iid, IEditController::iid))
            *obj = static_cast<IEditController*>(this);
        else if (SameUid(iid, IConnectionPoint::iid))
            *obj = static_cast<IConnectionPoint*>(this);
        else if (SameUid(iid, IMidiMapping::iid))
            *obj = static_cast<IMidiMapping*>(this);
        else
        {
            *obj = nullptr;
            return kNoInterface;
        }
        addRef();
        return kResultOk;
    }
    tresult initialize(FUnknown* context) override
    {
        gLog.controllerContext = IsHost(context);
        void* app = nullptr;
        // Only kind 4 keeps the host application, since Edit needs it to create messages. The
        // reference from the query is held until the destructor.
        if (kKnob && context && context->queryInterface(UidText(IHostApplication::iid), &app) == kResultOk)
            host = static_cast<IHostApplication*>(app);
        return kResultOk;
    }
    tresult terminate() override { return kResultOk; }
    tresult setComponentState(IBStream* state) override
    {
        // Counted before the read, so a state that turns out too short is counted as well. The
        // bytes expected are those Component::getState writes.
        ++gLog.componentStatesSynced;
        float g = 0;
        if (!ReadAll(state, &g, 4))
            return kResultFalse;
        gLog.controllerGain = g;
        if (kKnob)
        {
            value = g;
            gLog.controllerValue = g;
        }
        return kResultOk;
    }
    tresult setState(IBStream* state) override
    {
        ++gLog.controllerStatesSet;
        char note[8] = {};
        if (!ReadAll(state, note, 8))
            return kResultFalse;
        // Eight bytes go into a zeroed array of 16, so the note reads as a terminated string
        // although getState writes no terminator.
        std::memcpy(gLog.controllerNote, note, 8);
        return kResultOk;
    }
    tresult getState(IBStream* state) override
    {
        static const char kNote[8] = {'c', 'o', 'n', 't', 'r', 'o', 'l', '!'};
        return WriteAll(state, kNote, 8) ? kResultOk : kResultFalse;
    }
    int32_t getParameterCount() override { return 1; }
    tresult getParameterInfo(int32_t, ParameterInfo&) override { return kResultFalse; }
    tresult getParamStringByValue(ParamID, ParamValue, String128) override { return kResultFalse; }
    tresult getParamValueByString(ParamID, char16*, ParamValue&) override { return kResultFalse; }
    ParamValue normalizedParamToPlain(ParamID, ParamValue v) override { return v; }
    ParamValue plainParamToNormalized(ParamID, ParamValue v) override { return v; }
    // Kind 4 answers with its own value; the other kinds give what setComponentState last read,
    // which is -1 until then.
    ParamValue getParamNormalized(ParamID) override { return kKnob ? value : gLog.controllerGain; }
    // Does not report back to the handler, so a value set by the host does not return to it as an
    // edit.
    tresult setParamNormalized(ParamID, ParamValue v) override
    {
        if (kKnob)
            value = v;
        return kResultOk;
    }
    tresult setComponentHandler(IComponentHandler* h) override
    {
        if (!kKnob)
            return kResultOk;
        // References the new handler before releasing the old one, which may be the same object. A
        // null handler drops the old one and turns handlerSet false, which shows that the host
        // took it back.
        if (h)
            h->addRef();
        if (handler)
            handler->release();
        handler = h;
        gLog.handlerSet = h != nullptr;
        return kResultOk;
    }
    IPlugView* createView(FIDString name) override
    {
        // The new view starts with a count of 1, and that reference belongs to the caller.
        return name && std::strcmp(name, "editor") == 0 ? new View(this) : nullptr;
    }
    tresult connect(IConnectionPoint* other) override
    {
        ++gLog.connections;
        peer = other;
        return other ? kResultOk : kInvalidArgument;
    }
    tresult disconnect(IConnectionPoint*) override
    {
        peer = nullptr;
        return kResultOk;
    }
    tresult notify(IMessage*) override { return kResultOk; }
    // Channel volume of the first channel drives the gain (parameter 7).
    tresult getMidiControllerAssignment(int32_t bus, int16_t channel, int16_t cc, ParamID& id) override
    {
        if (bus == 0 && channel == 0 && cc == 7)
        {
            id = 7;
            return kResultOk;
        }
        return kResultFalse;
    }
};

void EditGain(void* controller, double value)
{
    if (controller)
        static_cast<Controller*>(controller)->Edit(value);
}

// One static object serves the whole module, so references are not counted and nothing ever
// deletes it.
struct Factory : IPluginFactory2
{
    tresult queryInterface(const TUID iid, void** obj) override
    {
        if (SameUid(iid, FUnknown::iid) || SameUid(iid, IPluginFactory::iid) || SameUid(iid, IPluginFactory2::iid))
        {
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    tresult getFactoryInfo(PFactoryInfo* info) override
    {
        std::memset(info, 0, sizeof *info);
        std::strcpy(info->vendor, "Fixture Works");
        return kResultOk;
    }
    // Kind 3 lists only its controller class; the others list the component first.
    int32_t countClasses() override { return FIXTURE_KIND == 1 || kKnob ? 2 : 1; }
    // Built from getClassInfo2, so the two lists cannot disagree about ids, categories or names.
    tresult getClassInfo(int32_t index, PClassInfo* info) override
    {
        PClassInfo2 two{};
        if (getClassInfo2(index, &two) != kResultOk)
            return kInvalidArgument;
        std::memcpy(info->cid, two.cid, 16);
        info->cardinality = two.cardinality;
        std::memcpy(info->category, two.category, sizeof info->category);
        std::memcpy(info->name, two.name, sizeof info->name);
        return kResultOk;
    }
    tresult getClassInfo2(int32_t index, PClassInfo2* info) override
    {
        if (index < 0 || index >= countClasses())
            return kInvalidArgument;
        std::memset(info, 0, sizeof *info);
        info->cardinality = 0x7FFFFFFF;
        // Kinds 1 and 4 have the component at index 0 and the controller at 1. Kind 2 has just the
        // component, and kind 3 has its controller at index 0.
        const bool component = index == 0 && FIXTURE_KIND != 3;
        std::memcpy(info->cid, (component ? kComponentId : kControllerId).bytes, 16);
        std::strcpy(info->category, component ? kVstAudioEffectClass : kVstComponentControllerClass);
        std::strcpy(info->name, FIXTURE_KIND == 1   ? "Reverb"
                                : FIXTURE_KIND == 2 ? "Plain"
                                : kKnob             ? "Knob"
                                                    : "Lonely");
        if (FIXTURE_KIND == 1)
            std::strcpy(info->vendor, "Acme/Sound: Lab");
        return kResultOk;
    }
    tresult createInstance(FIDString cid, FIDString iid, void** obj) override
    {
        *obj = nullptr;
        FUnknown* made = nullptr;
        if (SameUid(cid, kComponentId) && FIXTURE_KIND != 3)
            made = static_cast<IComponent*>(new Component);
        else if (SameUid(cid, kControllerId) && FIXTURE_KIND != 2)
            made = static_cast<IEditController*>(new Controller);
        if (!made)
            return kNoInterface;
        // The new object has a count of 1 and a successful query makes it 2, so the release below
        // leaves the caller one reference. If the interface is unknown, that release deletes the
        // object and obj stays null.
        const tresult r = made->queryInterface(iid, obj);
        made->release();
        return r;
    }
} gFactory;

} // namespace

extern "C" {
// C linkage and default visibility keep the plain name exported, so the host can look it up in the
// library.
__attribute__((visibility("default"))) bool ModuleEntry(void*)
{
    ++gLog.moduleEntries;
    return true;
}
__attribute__((visibility("default"))) bool ModuleExit()
{
    return true;
}
__attribute__((visibility("default"))) IPluginFactory* GetPluginFactory()
{
    return &gFactory;
}
__attribute__((visibility("default"))) VST3FixtureLog* vst3_fixture_log()
{
    return &gLog;
}
// Kind 4: the same edit a click on the knob makes, from a thread of the
// module's own; false without a live controller.
__attribute__((visibility("default"))) bool vst3_fixture_edit_from_thread(double value)
{
    Controller* c = gLiveControllers.empty() ? nullptr : gLiveControllers.back();
    if (!c)
        return false;
    // The edit really runs on another thread, but the join makes the call wait for it. When this
    // returns true, the handler and the component have already been called and the log can be
    // read.
    std::thread editor([c, value] { c->Edit(value); });
    editor.join();
    return true;
}
// Kind 4: the controller asks the host for a restart; false without a live
// controller holding a handler.
__attribute__((visibility("default"))) bool vst3_fixture_restart(int32_t flags)
{
    Controller* c = gLiveControllers.empty() ? nullptr : gLiveControllers.back();
    if (!c || !c->handler)
        return false;
    // True only if the host answers with success; a host that refuses the restart gives false,
    // just like a missing handler.
    return c->handler->restartComponent(flags) == kResultOk;
}
}
