/*
 * Checks how a game object passes a message to its components and how components are looked up on
 * the object, below it and above it. Each test builds a small hierarchy in a fresh World, attaches
 * Listener components that write what they hear into a vector of the test, and compares the
 * pointers a search returns with the references add_component gave. The message test runs once per
 * table row, and the log's error count shows whether a missing receiver was reported.
 */
#include "platform/engine/game_object.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/runtime.h"
#include "support/world.h"

namespace pitlane {
namespace {

using ::testing::ElementsAre;
using testing::World;

// Writes to the vector only from on_message. The tests declare the vector after the World, so it
// dies first, and a Listener must not touch it while being destroyed.
struct Listener : Component {
  explicit Listener(std::vector<std::string>* heard, bool answers) : heard_(heard), answers_(answers) {}
  bool on_message(std::string_view action) override {
    heard_->push_back(std::string(action));
    // The message is noted before the answer is worked out, so a silent listener still counts as
    // having heard it.
    return answers_ && action == "Action";
  }
  std::vector<std::string>* heard_;
  bool answers_;
};

struct MessageCase {
  const char* name;
  int answering;
  int silent;
  Receiver receiver;
  // Needs an answer of true, not just a listener: the NobodyRequired row has one silent component
  // and still expects false.
  bool handled;
  bool error_logged;
};

class SendMessage : public ::testing::TestWithParam<MessageCase> {};

TEST_P(SendMessage, OffersTheActionToEveryComponentAndReportsAMissingRequiredReceiver) {
  const MessageCase& c = GetParam();
  World world;
  auto& o = world->create_object("Target");
  std::vector<std::string> heard;
  for (int i = 0; i < c.answering; ++i) o.add_component<Listener>(&heard, true);
  for (int i = 0; i < c.silent; ++i) o.add_component<Listener>(&heard, false);
  const std::size_t errors = world.log().error_count();
  // In the TwoAnswer row both listeners must hear the action, so a first answer does not end the
  // delivery.
  EXPECT_EQ(o.send_message("Action", c.receiver), c.handled);
  EXPECT_EQ(heard.size(), static_cast<std::size_t>(c.answering + c.silent)) << "every component hears it";
  EXPECT_EQ(world.log().error_count() - errors, c.error_logged ? 1u : 0u);
  if (c.error_logged) {
    EXPECT_TRUE(world.log().contains("SendMessage Action has no receiver!"));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SendMessage,
                         ::testing::Values(MessageCase{"NobodyOptional", 0, 0, Receiver::optional, false, false},
                                           MessageCase{"SilentOptional", 0, 2, Receiver::optional, false, false},
                                           MessageCase{"NobodyRequired", 0, 1, Receiver::required, false, true},
                                           MessageCase{"OneAnswers", 1, 1, Receiver::required, true, false},
                                           MessageCase{"TwoAnswer", 2, 0, Receiver::optional, true, false}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(GameObjectComponents, GetComponentFindsBaseTypesAndSkipsDestroyedOnes) {
  World world;
  auto& o = world->create_object("O");
  std::vector<std::string> heard;
  auto& first = o.add_component<Listener>(&heard, true);
  auto& second = o.add_component<Listener>(&heard, false);
  EXPECT_EQ(o.get_component<Listener>(), &first);
  EXPECT_EQ(o.get_component<Component>(), &first);
  EXPECT_THAT(o.get_components<Listener>(), ElementsAre(&first, &second));
  // From here on the reference first dangles; only second may be used.
  world->destroy_immediate(first);
  EXPECT_EQ(o.get_component<Listener>(), &second);
  EXPECT_EQ(&second.game_object(), &o);
  EXPECT_EQ(second.name(), "O");
}

TEST(GameObjectComponents, ChildrenAndParentsAreSearchedInHierarchyOrder) {
  World world;
  auto& root = world->create_object("Root");
  auto& a = world->create_object("A", &root.transform());
  auto& b = world->create_object("B", &root.transform());
  auto& deep = world->create_object("Deep", &a.transform());
  std::vector<std::string> heard;
  auto& in_deep = deep.add_component<Listener>(&heard, true);
  auto& in_b = b.add_component<Listener>(&heard, true);
  // A's whole subtree is visited before its sibling B, so in_deep, two levels down, comes ahead of
  // in_b, one level down.
  EXPECT_EQ(root.get_component_in_children<Listener>(), &in_deep);
  EXPECT_THAT(root.get_components_in_children<Listener>(), ElementsAre(&in_deep, &in_b));
  // Deep goes inactive through A, so its listener is skipped unless the argument true asks for
  // inactive objects as well.
  a.set_active(false);
  EXPECT_EQ(root.get_component_in_children<Listener>(), &in_b);
  EXPECT_EQ(root.get_component_in_children<Listener>(true), &in_deep);
  // The search upward begins at the object itself, and finds its component even though Deep is
  // inactive by now.
  EXPECT_EQ(deep.get_component_in_parent<Listener>(), &in_deep);
  EXPECT_EQ(root.get_component_in_parent<Listener>(), nullptr);
  EXPECT_TRUE(root.compare_tag("Untagged"));
}

}  // namespace
}  // namespace pitlane
