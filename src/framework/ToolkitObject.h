#pragma once
// ObjectHandle: the 32-bit number that names a toolkit object, positive for a control, negative for
// a SkinWindow, 0 for none. Each object gets its number when it is built and keeps it for its life
// (a created, destroyed and re-created object keeps its number), and the number is a key into one
// table of live objects, never an address. ToolkitObject is the common base of everything that
// EntryList holds: the list links and the depth live here.
// Threads: the table is used from the UI thread only (objects are built at start-up or on that
// thread), so it has no lock.

#include <cstdint>

using ObjectHandle = std::int32_t;

class ToolkitObject {
  public:
    ToolkitObject(const ToolkitObject&) = delete;
    ToolkitObject& operator=(const ToolkitObject&) = delete;
    // Leaves EntryList if still linked (without telling anyone), then frees the number.
    virtual ~ToolkitObject();

    // The object's own number (negative for a window), fixed from construction.
    ObjectHandle OwnHandle() const { return m_own_handle; }

    // The handle the object answers with: 0 until it is created (see SkinWindow and Control).
    ObjectHandle m_handle = 0;
    // EntryList links (0 at the ends and while not in the list) and the nesting depth (a window's 0,
    // a control's its parent's plus 1).
    ObjectHandle m_prev_entry = 0;
    ObjectHandle m_next_entry = 0;
    std::int32_t m_depth = 0;

  protected:
    enum class Kind { Window, Control };
    explicit ToolkitObject(Kind kind);

  private:
    ObjectHandle m_own_handle;
};

// The live object a handle names, or null for 0 and for numbers no live object has.
ToolkitObject* ObjectFromHandle(ObjectHandle handle);
