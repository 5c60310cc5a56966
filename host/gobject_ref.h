// One owned reference to a GLib object, released when the holder goes; the only way a
// GObject pointer is kept by the window code. Not thread-safe beyond GObject's own
// reference counting; used on the user-interface thread.
#pragma once

#include <glib-object.h>

#include <utility>

namespace zt::app {

template <typename Object>
class GObjectRef {
 public:
  GObjectRef() = default;
  // Takes over a reference the caller owns (a floating one is sunk).
  static GObjectRef adopt(Object* object) {
    GObjectRef ref;
    if (object != nullptr && g_object_is_floating(object)) g_object_ref_sink(object);
    ref.object = object;
    return ref;
  }
  // Adds a reference of its own to an object someone else owns.
  static GObjectRef share(Object* object) {
    GObjectRef ref;
    ref.object = object != nullptr ? static_cast<Object*>(g_object_ref(object)) : nullptr;
    return ref;
  }
  GObjectRef(GObjectRef&& other) noexcept : object(std::exchange(other.object, nullptr)) {}
  GObjectRef& operator=(GObjectRef&& other) noexcept {
    if (this != &other) {
      reset();
      object = std::exchange(other.object, nullptr);
    }
    return *this;
  }
  GObjectRef(const GObjectRef&) = delete;
  GObjectRef& operator=(const GObjectRef&) = delete;
  ~GObjectRef() { reset(); }

  void reset() {
    if (object != nullptr) g_object_unref(std::exchange(object, nullptr));
  }
  Object* get() const { return object; }
  explicit operator bool() const { return object != nullptr; }

 private:
  Object* object = nullptr;
};

}  // namespace zt::app
