// A listener leaves its source when it is destroyed, so the source never calls one that is gone.
#include "host/rtas/QLInfoListener.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

class Source : public QLInfoSource {
public:
    void addInfoListener(QLInfoListener* l) override { listeners.push_back(l); }
    void removeInfoListener(QLInfoListener* l) override
    {
        ++removals;
        listeners.erase(std::remove(listeners.begin(), listeners.end(), l), listeners.end());
    }
    void notifyAll()
    {
        for (QLInfoListener* l : listeners)
            l->infoChanged();
    }
    std::vector<QLInfoListener*> listeners;
    int removals = 0;
};

class Counter : public QLInfoListener {
public:
    explicit Counter(QLInfoSource* s) : QLInfoListener(s) {}
    void infoChanged() override { ++calls; }
    int calls = 0;
};

TEST(InfoListener, LeavesItsSourceWhenDestroyed)
{
    Source source;
    auto a = std::make_unique<Counter>(&source);
    Counter b(&source);
    source.addInfoListener(a.get());
    source.addInfoListener(&b);
    source.notifyAll();
    EXPECT_EQ(a->calls, 1);

    a.reset();  // through the base's virtual destructor
    EXPECT_EQ(source.removals, 1);
    ASSERT_EQ(source.listeners.size(), 1u);
    EXPECT_EQ(source.listeners[0], &b);
    source.notifyAll();
    EXPECT_EQ(b.calls, 2);

    // One never registered has nothing to leave.
    { Counter loose(nullptr); }
    EXPECT_EQ(source.removals, 1);
}

}  // namespace
