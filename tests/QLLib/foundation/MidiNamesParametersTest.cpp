// MIDI controller names, remotable parameters and the placeholder device containers.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "QLLib/foundation/QLChunk.h"
#include "QLLib/foundation/QLDeviceContainer.h"
#include "QLLib/foundation/QLMidiControllerNames.h"
#include "QLLib/foundation/QLMidiRemotableParameter.h"
#include "QLLib/foundation/QLMidiRemoteManager.h"

namespace {

TEST(ControllerNames, TableAndVirtualControllers)
{
    struct Case {
        int cc;
        const char* name;
    };
    // The numbers sit around the places where named controllers give way to numbered ones, such as
    // 15 "GenPurp4" next to 16 "#16", or 31 "#31" next to 32 "BankSelLSB". A table shifted by one
    // entry fails here. 128 is the first number past the MIDI range and must give "undefined".
    const Case names[] = {
        {0, "Banksel"},     {1, "Modulation"},  {3, "#3"},          {9, "#9"},          {10, "Pan"},
        {15, "GenPurp4"},   {16, "#16"},        {31, "#31"},        {32, "BankSelLSB"}, {40, "#40"},
        {42, "Expr LSB"},   {43, "#43"},        {63, "#63"},        {64, "Sustain"},    {65, "Porta On/Off"},
        {74, "Cut-off"},    {75, "#75"},        {79, "#79"},        {84, "Porta "},     {85, "#85"},
        {90, "#90"},        {91, "ExtFx1 Depth"}, {101, "Rpn MSB"}, {102, "#102"},      {119, "#119"},
        {120, "AllSound off"}, {121, "Reset "}, {122, "Local "},    {127, "Poly ON"},   {128, "undefined"},
    };
    for (const Case& c : names) {
        // Both lookups must agree on 0 to 128; the virtual one takes a signed number because it
        // also covers negative ones.
        EXPECT_STREQ(getCCName(static_cast<unsigned int>(c.cc)), c.name) << c.cc;
        EXPECT_STREQ(getCCNameVirtual(c.cc), c.name) << c.cc;
    }

    // Every controller has a name; the numbered ones say their number.
    for (unsigned int cc = 0; cc < 128; ++cc) {
        const std::string name = getCCName(cc);
        ASSERT_FALSE(name.empty());
        if (name[0] == '#') {
            EXPECT_EQ(name, "#" + std::to_string(cc));
        }
    }

    // Negative numbers count downwards from -1 for sources that are not controllers. -4 is the
    // first one without a name, and INT32_MIN checks that negating or offsetting the number does
    // not lead outside the names.
    const Case virtuals[] = {{-1, "Aftertouch"}, {-2, "Pitchbend"}, {-3, "Programmchange"}, {-4, "undefined"}, {INT32_MIN, "undefined"}};
    for (const Case& c : virtuals)
        EXPECT_STREQ(getCCNameVirtual(c.cc), c.name) << c.cc;

    // Pan (10) is the one controller reported as bipolar. The loop runs on to 129, so numbers past
    // the MIDI range must answer false as well.
    for (unsigned int cc = 0; cc < 130; ++cc)
        EXPECT_EQ(isCCBipolar(cc), cc == 10) << cc;
}

// A manager that records what it is told.
class RecordingManager : public QLMidiRemoteManager {
public:
    // The overrides record the pointer and do not call the base class, so a test can count exactly
    // how often a parameter announced itself.
    void registerParameter(QLMidiRemotableParameter* p) override { registered.push_back(p); }
    void unregisterParameter(QLMidiRemotableParameter* p) override { unregistered.push_back(p); }
    std::vector<QLMidiRemotableParameter*> registered, unregistered;
};

// Returns a count instead of a yes or no, so that a parameter entered twice in one list is
// noticed.
size_t countIn(const std::vector<QLMidiRemotableParameter*>& list, const QLMidiRemotableParameter* p)
{
    return static_cast<size_t>(std::count(list.begin(), list.end(), p));
}

TEST(RemotableParameter, BindsToOneControllerAtATime)
{
    RecordingManager m;
    {
        // The parameter lives in an inner scope while the manager stays outside, so its destructor
        // runs before the unregister count is checked below.
        QLMidiRemotableParameter p(&m);
        EXPECT_EQ(p.value, 0.0f);
        EXPECT_EQ(p.controller, -1);
        EXPECT_EQ(p.minValue, 0.0f);
        EXPECT_EQ(p.maxValue, 1.0f);
        ASSERT_EQ(m.registered.size(), 1u);
        EXPECT_EQ(m.registered[0], &p);

        p.setValue(0.25f);
        EXPECT_EQ(p.getValue(), 0.25f);
        EXPECT_EQ(*p.getValuePtr(), 0.25f);

        // Binding twice to the same controller must leave one entry, not two.
        p.setRemoteCC(5);
        p.setRemoteCC(5);
        EXPECT_EQ(countIn(m.controllerLists[5], &p), 1u);
        // Rebinding moves the entry: list 5 loses it, list 7 gains it. With both entries present,
        // two controllers would drive one parameter.
        p.setRemoteCC(7);
        EXPECT_EQ(countIn(m.controllerLists[5], &p), 0u);
        EXPECT_EQ(countIn(m.controllerLists[7], &p), 1u);
        EXPECT_EQ(p.controller, 7);
        // The editing mark is back to zero once the call returns.
        EXPECT_EQ(m.editing, 0);
        // -1 means no controller, so it takes the parameter out of its list and binds it nowhere.
        p.setRemoteCC(-1);
        EXPECT_TRUE(m.controllerLists[7].empty());
        EXPECT_EQ(p.controller, -1);

        // Numbers outside the controller lists change nothing.
        p.setRemoteCC(3);
        // 128 is one past the last list and -2 one below the unbound value. Both are ignored, so
        // the binding to 3 survives in the parameter and in the list.
        p.setRemoteCC(128);
        p.setRemoteCC(-2);
        EXPECT_EQ(p.controller, 3);
        EXPECT_EQ(countIn(m.controllerLists[3], &p), 1u);

        p.clear();
        EXPECT_TRUE(m.controllerLists[3].empty());
        EXPECT_EQ(p.controller, -1);

        p.setRemoteCC(9);
        // This resets the parameter's own number but leaves its entry in list 9, unlike clear().
        // The test empties that list by hand so that no pointer to p stays behind when the scope
        // ends.
        p.clearWithNoPropagation();
        EXPECT_EQ(p.controller, -1);
        EXPECT_EQ(countIn(m.controllerLists[9], &p), 1u);
        m.controllerLists[9].clear();

        p.setLearn();
        EXPECT_EQ(m.learnTarget, &p);
    }
    // Only the end of the parameter's life unregisters it; the binding and clearing calls above
    // added nothing to this list.
    ASSERT_EQ(m.unregistered.size(), 1u);
}

TEST(RemotableParameter, MovesBetweenManagersWithItsBinding)
{
    // Both managers are declared before the parameter and so outlive it.
    RecordingManager a, b;
    QLMidiRemotableParameter p(&a);
    p.setRemoteCC(20);

    p.setQLMidiManager(&a);  // same manager: nothing happens
    EXPECT_EQ(a.registered.size(), 1u);
    EXPECT_TRUE(a.unregistered.empty());

    // Changing managers signs off from a, signs on to b and enters the parameter in b's list 20,
    // so the binding need not be set again.
    p.setQLMidiManager(&b);
    EXPECT_EQ(a.unregistered.size(), 1u);
    ASSERT_EQ(b.registered.size(), 1u);
    EXPECT_EQ(countIn(b.controllerLists[20], &p), 1u);
    EXPECT_EQ(p.manager, &b);

    // Without a manager the binding is kept but no list can be touched.
    p.setQLMidiManager(nullptr);
    EXPECT_EQ(b.unregistered.size(), 1u);
    EXPECT_EQ(p.controller, 20);
    // With no manager, a new binding is ignored and the old number 20 stays. setLearn() must also
    // cope with having nobody to tell.
    p.setRemoteCC(21);
    p.setLearn();
    EXPECT_EQ(p.controller, 20);
    b.controllerLists[20].clear();
    a.controllerLists[20].clear();

    QLMidiRemotableParameter loose(nullptr);  // no manager to register with
    EXPECT_EQ(loose.manager, nullptr);
}

TEST(RemotableParameter, WaitsForTheAudioSideUnlessReleased)
{
    QLMidiRemoteManager m;
    QLMidiRemotableParameter p(&m);

    // busy stands for a running audio pass and release lifts the wait for it. With release set,
    // the call must return although busy is never cleared; if it waited, this single thread would
    // hang here.
    m.busy = 1;
    m.release = 1;
    p.setRemoteCC(1);  // released: no wait
    EXPECT_EQ(p.controller, 1);

    m.release = 0;
    std::atomic<int> done{0};
    // The call has to run on a second thread, because it blocks until this thread clears busy.
    std::thread editor([&] {
        p.setRemoteCC(2);
        done = 1;
    });
    // editing is raised before the wait begins, so seeing it non-zero proves that the editor has
    // entered setRemoteCC().
    while (m.editing == 0)
        std::this_thread::yield();
    // Gives an editor that wrongly ignores busy enough time to finish and be caught by the next
    // check.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(done, 0);                      // still waiting for the pass to end
    // The lists are still as they were: the move from 1 to 2 happens after the wait, never during
    // the pass.
    EXPECT_EQ(countIn(m.controllerLists[1], &p), 1u);
    m.busy = 0;
    // Joining first makes it safe to read the lists the other thread has changed.
    editor.join();
    EXPECT_EQ(done, 1);
    EXPECT_EQ(m.editing, 0);
    EXPECT_EQ(countIn(m.controllerLists[2], &p), 1u);
    EXPECT_TRUE(m.controllerLists[1].empty());
    p.clear();
}

TEST(DeviceContainers, ListNothingAndStoreNothing)
{
    EXPECT_EQ(getNumMidiInDevices(), 0u);
    EXPECT_EQ(getNumMidiOutDevices(), 0u);
    // A known text in the buffer shows whether a name lookup wrote to it; with no devices it must
    // stay as it is.
    char name[8] = "keep";
    getMidiInDeviceName(0, name);
    getMidiOutDeviceName(0, name);
    EXPECT_STREQ(name, "keep");

    QLMidiOutDeviceContainer out;
    QLMidiInDeviceContainer in;
    QLDeviceContainerBase* both[] = {&out, &in};
    for (QLDeviceContainerBase* d : both) {
        EXPECT_EQ(d->getNumRealDevices(), 0u);
        d->getRealDeviceName(0, name);
        EXPECT_STREQ(name, "keep");
        EXPECT_EQ(d->getNumVirtualDevices(), 0u);
        // The virtual device count is simply kept, although there are no real devices behind it.
        d->setNumVirtualDevice(3);
        EXPECT_EQ(d->getNumVirtualDevices(), 3u);
        EXPECT_FALSE(d->restoreByRegistry());

        uint32_t words[2] = {7, 8};
        QLChunk chunk;
        chunk.attach(words, 2);
        // read() reports success with 1 but takes no words: both are still left afterwards.
        EXPECT_EQ(d->read(chunk, false), 1);
        EXPECT_EQ(chunk.wordsLeft(), 2u);
        // The chunk was working on a local array, so it is detached before either of them goes out
        // of scope.
        chunk.detach();
    }
    EXPECT_FALSE(out.open(0));
    EXPECT_FALSE(out.send(name, 3));
    EXPECT_FALSE(out.isVirtualOpen(0));
    EXPECT_FALSE(in.open(0));
    EXPECT_FALSE(in.isVirtualOpen(0));
}

}  // namespace
