#pragma once
// What is being dragged over a view: a list of items, each a file path or a text.
// Here a drag is made by the host or a test from its items.
#include <string>
#include <vector>

class CDragContainer {
public:
    enum CDragType {
        kFile = 0,
        kText,
        kUnicodeText,
        kUnknown = -1,
        kError = -2,
    };

    CDragContainer() = default;
    // Every item a file path.
    explicit CDragContainer(const std::vector<std::string>& files);
    void addItem(const std::string& data, long type);

    // The first item (nullptr when none), with its size in bytes and its type; next()
    // walks on from there.
    void* first(long& size, long& type);
    void* next(long& size, long& type);
    long getCount() const { return static_cast<long>(items_.size()); }

private:
    void* item(size_t index, long& size, long& type);

    struct Item {
        std::string data;
        long type;
    };
    std::vector<Item> items_;
    size_t iterator_ = 0;
};
