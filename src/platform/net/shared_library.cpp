#include "platform/net/shared_library.h"

#include <dlfcn.h>

namespace pitlane {

SharedLibrary::~SharedLibrary() {
  if (handle_ != nullptr) dlclose(handle_);
}

bool SharedLibrary::open(const std::string& file) {
  if (handle_ != nullptr) return true;
  // Every symbol bound now: a missing one is found here, not as a crash in the middle of a call.
  // Local: nothing else in the process resolves against it by accident.
  handle_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* why = dlerror();
    error_ = why != nullptr ? why : "cannot open " + file;
    return false;
  }
  return true;
}

void* SharedLibrary::symbol(const char* name) {
  if (handle_ == nullptr) {
    error_ = "the library is not open";
    return nullptr;
  }
  dlerror();  // a stale message must not be taken for this lookup's
  void* address = dlsym(handle_, name);
  if (address == nullptr) {
    const char* why = dlerror();
    error_ = why != nullptr ? why : std::string("no symbol ") + name;
  }
  return address;
}

}  // namespace pitlane
