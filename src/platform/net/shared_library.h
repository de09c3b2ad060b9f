#pragma once
// SharedLibrary: a system library opened at run time (dlopen) instead of linked, for what the
// game needs late or never: a library linked to the executable is mapped and relocated, with
// everything it depends on, before main, on every start. Closed with the object.

#include <string>

namespace pitlane {

class SharedLibrary {
 public:
  SharedLibrary() = default;
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;
  ~SharedLibrary();

  // Opens `file` (a soname such as "libz.so.1", found the way the dynamic linker finds any
  // library). False, with the loader's reason in error(), when it cannot be opened. Once only.
  [[nodiscard]] bool open(const std::string& file);
  [[nodiscard]] bool is_open() const { return handle_ != nullptr; }

  // The address of the function `name` as a pointer of type F, or null (and error() says why).
  template <class F>
  [[nodiscard]] F function(const char* name) {
    return reinterpret_cast<F>(symbol(name));  // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast)
  }

  [[nodiscard]] const std::string& error() const { return error_; }

 private:
  void* symbol(const char* name);

  void* handle_ = nullptr;
  std::string error_;
};

}  // namespace pitlane
