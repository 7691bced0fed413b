#pragma once
// A listener that takes itself off its source when it goes: the source keeps a list of
// listeners and calls each one's notification; a listener's destructor asks the source to
// remove it, so a source never calls a listener that is gone. Nothing here allocates.
class QLInfoListener;

// What a listener is registered with.
class QLInfoSource {
public:
    virtual ~QLInfoSource() = default;
    virtual void addInfoListener(QLInfoListener* listener) = 0;
    virtual void removeInfoListener(QLInfoListener* listener) = 0;
};

class QLInfoListener {
public:
    explicit QLInfoListener(QLInfoSource* source = nullptr) : source(source) {}
    virtual ~QLInfoListener();
    QLInfoListener(const QLInfoListener&) = delete;
    QLInfoListener& operator=(const QLInfoListener&) = delete;

    // The source's notification.
    virtual void infoChanged() = 0;

    // The object this listener is registered with, or null.
    QLInfoSource* source;
};
