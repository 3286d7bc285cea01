#include "framework/ToolkitObject.h"

#include <limits>
#include <vector>

#include "framework/EntryList.h"
#include "platform/kernel/Check.h"

namespace {

// Numbers are handed out in sequence and never reused, so a stale handle names nothing rather than
// a newer object. Each kind keeps a slot per number ever handed out (null once the object is gone):
// the look-up is an index, which hit testing and painting do for every entry they walk.
struct HandleTable {
    std::vector<ToolkitObject*> controls{nullptr};  // slot n: control n
    std::vector<ToolkitObject*> windows{nullptr};   // slot n: window -n
    ObjectHandle last_control = 0;
    ObjectHandle last_window = 0;

    ToolkitObject*& Slot(ObjectHandle handle) {
        return handle > 0 ? controls[static_cast<size_t>(handle)]
                          : windows[static_cast<size_t>(-static_cast<std::int64_t>(handle))];
    }
    bool Known(ObjectHandle handle) const {
        return handle > 0 ? handle <= last_control : handle < 0 && handle >= last_window;
    }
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
        table.windows.push_back(nullptr);
    } else {
        ORVO_CHECK(table.last_control < std::numeric_limits<ObjectHandle>::max());
        m_own_handle = ++table.last_control;
        table.controls.push_back(nullptr);
    }
    table.Slot(m_own_handle) = this;
}

ToolkitObject::~ToolkitObject() {
    UnlinkEntrySilently(m_own_handle);
    Table().Slot(m_own_handle) = nullptr;
}

ToolkitObject* ObjectFromHandle(ObjectHandle handle) {
    HandleTable& table = Table();
    return table.Known(handle) ? table.Slot(handle) : nullptr;
}
