#pragma once
// The 277 parameter objects of the plug-in object, built in the order of the parameter
// table with their save id, id and name; everything else is wired by init(). Being a
// member array, they are destroyed in the reverse order of their construction.
#include <cstddef>
#include <utility>

#include "plugin/engine/QLParameterObject.h"
#include "plugin/engine/QLZarParameterTable.h"

class QLZarParameterObjects {
public:
    QLZarParameterObjects() : QLZarParameterObjects(std::make_index_sequence<kZarParameterCount>{}) {}
    QLZarParameterObjects(const QLZarParameterObjects&) = delete;
    QLZarParameterObjects& operator=(const QLZarParameterObjects&) = delete;

    QLParameterObject& operator[](int i) { return objects[i]; }
    const QLParameterObject& operator[](int i) const { return objects[i]; }

    QLParameterObject objects[kZarParameterCount];

private:
    template <std::size_t... I>
    explicit QLZarParameterObjects(std::index_sequence<I...>) : objects{make(I)...}
    {
    }
    static QLParameterObject make(std::size_t i)
    {
        const QLZarParameterInfo& info = kZarParameterTable[i];
        return QLParameterObject(info.saveId, info.id, 1, nullptr, nullptr, info.name, nullptr, 1, 0.0f);
    }
};
