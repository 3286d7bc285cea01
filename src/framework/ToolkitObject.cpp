#include "framework/ToolkitObject.h"

#include <limits>
#include <unordered_map>

#include "framework/EntryList.h"
#include "platform/kernel/Check.h"

namespace {

struct HandleTable {
    std::unordered_map<ObjectHandle, ToolkitObject*> objects;
    // Numbers are never reused, so a stale handle names nothing rather than a newer object.
    ObjectHandle last_control = 0;
    ObjectHandle last_window = 0;
};

// Never destroyed: global objects are built and torn down around it in any order.
HandleTable& Table() {
    static auto* table = new HandleTable;
    return *table;
}

}  // namespace

ToolkitObject::ToolkitObject(Kind kind) {
    HandleTable& table = Table();
    if (kind == Kind::Window) {
        ORVO_CHECK(table.last_window > std::numeric_limits<ObjectHandle>::min());
        m_own_handle = --table.last_window;
    } else {
        ORVO_CHECK(table.last_control < std::numeric_limits<ObjectHandle>::max());
        m_own_handle = ++table.last_control;
    }
    table.objects.emplace(m_own_handle, this);
}

ToolkitObject::~ToolkitObject() {
    UnlinkEntrySilently(m_own_handle);
    Table().objects.erase(m_own_handle);
}

ToolkitObject* ObjectFromHandle(ObjectHandle handle) {
    if (handle == 0) return nullptr;
    const auto& objects = Table().objects;
    const auto found = objects.find(handle);
    return found == objects.end() ? nullptr : found->second;
}
