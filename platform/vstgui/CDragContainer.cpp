#include "platform/vstgui/CDragContainer.h"

CDragContainer::CDragContainer(const std::vector<std::string>& files)
{
    for (const std::string& f : files)
        addItem(f, kFile);
}

void CDragContainer::addItem(const std::string& data, long type) { items_.push_back({data, type}); }

void* CDragContainer::item(size_t index, long& size, long& type)
{
    if (index >= items_.size()) {
        size = 0;
        type = kError;
        return nullptr;
    }
    Item& it = items_[index];
    size = static_cast<long>(it.data.size());
    type = it.type;
    return &it.data[0];
}

void* CDragContainer::first(long& size, long& type)
{
    iterator_ = 0;
    return item(iterator_, size, type);
}

void* CDragContainer::next(long& size, long& type)
{
    if (iterator_ < items_.size())
        ++iterator_;
    return item(iterator_, size, type);
}
