// Modules: registered once, made at registration (or at first use), hooks in registration
// order whatever the order of first use, destroyed after every object, newest first.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/runtime.h"

namespace pitlane {
namespace {

using ::testing::ElementsAre;

using Journal = std::vector<std::string>;

RuntimeOptions memory() {
  RuntimeOptions o;
  o.memory_store = true;
  return o;
}

// A module that notes its making, each run of its begin-frame hook and its end.
template <int N>
class Noting {
 public:
  Noting(Runtime& runtime, Journal& journal) : runtime_(&runtime), journal_(&journal) {
    journal_->push_back("make " + std::to_string(N));
    hook_ = runtime.add_hook(FramePhase::BeginFrame, "m" + std::to_string(N),
                             [this](float) { journal_->push_back("hook " + std::to_string(N)); });
  }
  Noting(const Noting&) = delete;
  Noting& operator=(const Noting&) = delete;
  ~Noting() {
    runtime_->remove_hook(hook_);
    journal_->push_back("end " + std::to_string(N));
  }

 private:
  Runtime* runtime_;
  Journal* journal_;
  Runtime::HookId hook_ = 0;
};

struct Lazy {
  static inline int made = 0;
  Lazy() { ++made; }
};

// Notes its on_destroy, to show that objects go before the modules.
class Witness : public Component {
 public:
  explicit Witness(Journal& journal) : journal_(&journal) {}
  void on_destroy() override { journal_->push_back("object"); }

 private:
  Journal* journal_;
};

TEST(RuntimeModules, HooksRunInRegistrationOrderWhateverIsUsedFirst) {
  Journal journal;
  {
    Runtime rt(memory());
    rt.add_module<Noting<2>>(rt, journal);
    rt.add_module<Noting<1>>(rt, journal);
    rt.add_module<Noting<3>>(rt, journal);
    (void)rt.module<Noting<3>>();  // first use does not move anything
    rt.create_object("O").add_component<Witness>(journal);
    rt.frame(0.01f);
    EXPECT_THAT(rt.hook_names(FramePhase::BeginFrame), ElementsAre("m2", "m1", "m3"));
  }
  EXPECT_THAT(journal, ElementsAre("make 2", "make 1", "make 3", "hook 2", "hook 1", "hook 3", "object", "end 3",
                                   "end 1", "end 2"));
}

TEST(RuntimeModules, AModuleOnFirstUseIsMadeByItsFirstUse) {
  Runtime rt(memory());
  Lazy::made = 0;
  rt.add_module_on_first_use<Lazy>();
  EXPECT_TRUE(rt.has_module<Lazy>());
  EXPECT_EQ(rt.find_service<Lazy>(), nullptr);
  EXPECT_EQ(Lazy::made, 0);
  Lazy& first = rt.module<Lazy>();
  EXPECT_EQ(&rt.module<Lazy>(), &first);
  EXPECT_EQ(Lazy::made, 1);
}

TEST(RuntimeModules, AModuleIsRegisteredOnceAndMustBeRegisteredToBeAskedFor) {
  Runtime rt(memory());
  struct Once {};
  struct Never {};
  rt.add_module<Once>();
  EXPECT_DEBUG_DEATH(rt.add_module<Once>(), "a module is registered once");
  EXPECT_FALSE(rt.has_module<Never>());
  EXPECT_DEBUG_DEATH((void)rt.module<Never>(), "module not registered with this runtime");
  // A service (state of a test or tool) is not a module.
  (void)rt.service<Never>();
  EXPECT_FALSE(rt.has_module<Never>());
}

}  // namespace
}  // namespace pitlane
