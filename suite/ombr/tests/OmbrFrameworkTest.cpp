// Routing of command texts to the modules of the framework: named modules get the word and
// the quoted parameters, every other text goes whole to the catch-all module.
#include "suite/ombr/OmbrFramework.h"

#include <gtest/gtest.h>

#include "platform/runtime/Error.h"

using namespace vix;

namespace {

// A module that records each call and answers done unless told otherwise.
class Recorder : public cls_OmbrModuleInterface {
 public:
  // pDone is what this module answers in rDone. An empty name with pCatchAll makes the catch-all
  // module.
  Recorder(const Text& pName, bool pCatchAll, bool pDone = true) : done_(pDone) {
    module_->name = pName;
    module_->catchAll = pCatchAll;
  }
  std::shared_ptr<OmbrModule> MODULE() override { return module_; }
  // Keeps the framework, the command and the parameter values, and checks that parameters are
  // named "1", "2", ... in order. The value "name|command" shows which module set rValue.
  void MODULE_EXECUTE(OmbrFramework& pOmbr, bool& rDone, Variant& rValue, const Text& pCmd,
                      cls_PropertyList& pParameters, const Variant& pFlags) override {
    (void)pFlags;
    ombr = &pOmbr;
    commands.push_back(pCmd);
    std::vector<Text> values;
    for (int32_t i = 1; i <= pParameters.Count(); ++i) {
      EXPECT_EQ(pParameters.ITEM(i)->NAME(), fromUtf8(std::to_string(i)));
      values.push_back(pParameters.PROPERTY(fromUtf8(std::to_string(i))).toText());
    }
    parameters.push_back(values);
    rDone = done_;
    rValue = Variant(module_->name + u"|" + pCmd);
    // Moves the callback out and runs it from inside the module call, the way a menu choice runs a
    // command while the outer execute is still going.
    if (nested) {
      auto next = std::move(nested);
      next(pOmbr);
    }
  }

  std::vector<Text> commands;
  std::vector<std::vector<Text>> parameters;
  OmbrFramework* ombr = nullptr;
  std::function<void(OmbrFramework&)> nested;

 private:
  std::shared_ptr<OmbrModule> module_ = std::make_shared<OmbrModule>();
  bool done_;
};

// A fresh set for each case: a catch-all that answers not done, SERVER that answers done, and
// TOOLBAR that answers not done, added in that order.
struct Framework {
  OmbrFramework ombr;
  std::shared_ptr<Recorder> app = std::make_shared<Recorder>(u"", true, false);
  std::shared_ptr<Recorder> server = std::make_shared<Recorder>(u"SERVER", false);
  std::shared_ptr<Recorder> toolbar = std::make_shared<Recorder>(u"TOOLBAR", false, false);
  Framework() {
    ombr.modules().add(app);
    ombr.modules().add(server);
    ombr.modules().add(toolbar);
  }
};

}  // namespace

// The word before the first colon names the module, compared with case and without blanks, and the
// rest goes on as the command. Parameters are single-quoted or bare words. An unclosed quote runs
// to the end ("offen"), and a quote followed by a letter stays in the value ("O'Neill").
TEST(OmbrRouting, CommandTextsReachTheirModules) {
  struct Case {
    const char* text;
    const char* module;  // "app", "server" or "toolbar"
    const char* command;
    std::vector<const char*> parameters;
    bool done;
  };
  const Case cases[] = {
      {"SERVER:MODE.LOGO", "server", "MODE.LOGO", {}, true},
      {"SERVER:LOGO", "server", "LOGO", {}, true},
      {"SERVER:CLIENT '192_168_0_7'", "server", "CLIENT", {"192_168_0_7"}, true},
      {"SERVER:CLIENT 'Kasse 2' 'zwei'", "server", "CLIENT", {"Kasse 2", "zwei"}, true},
      {"SERVER:CLIENT 'O'Neill'", "server", "CLIENT", {"O'Neill"}, true},
      {"SERVER:CLIENT ''", "server", "CLIENT", {""}, true},
      {"SERVER:CLIENT 'offen", "server", "CLIENT", {"offen"}, true},
      {"SERVER:CLIENT eins  'zwei'", "server", "CLIENT", {"eins", "zwei"}, true},
      {"SERVER:", "server", "", {}, true},
      {"SERVER:A:B", "server", "A:B", {}, true},
      // A module that answers not done: the text does not fall through to the catch-all.
      {"TOOLBAR:LOGO", "toolbar", "LOGO", {}, false},
      {"TOOLBAR:QUIT 'x'", "toolbar", "QUIT", {"x"}, false},
      // No module of that name, no colon, the empty text: whole to the catch-all, no parameters.
      {"TOOLS:DRAW", "app", "TOOLS:DRAW", {}, false},
      {"APP:QUIT", "app", "APP:QUIT", {}, false},
      {"TOOLS:SAVE 'a'", "app", "TOOLS:SAVE 'a'", {}, false},
      {"LOGO", "app", "LOGO", {}, false},
      {"", "app", "", {}, false},
      {":LOGO", "app", ":LOGO", {}, false},
      // Names compare with letter case.
      {"server:LOGO", "app", "server:LOGO", {}, false},
      {"Server:LOGO", "app", "Server:LOGO", {}, false},
      {"SERVER :LOGO", "app", "SERVER :LOGO", {}, false},
  };
  // A new Framework per case, so each recorder holds at most the one command of that case.
  for (const Case& c : cases) {
    Framework f;
    Variant value;
    // execute returns the module's rDone and fills value with its rValue.
    const bool done = f.ombr.execute(fromUtf8(c.text), nullptr, &value);
    EXPECT_EQ(done, c.done) << c.text;
    const std::string target = c.module;
    for (auto& [name, module] : {std::pair{"app", f.app}, {"server", f.server}, {"toolbar", f.toolbar}}) {
      if (name != target) {
        EXPECT_TRUE(module->commands.empty()) << c.text << " reached " << name;
        continue;
      }
      ASSERT_EQ(module->commands.size(), 1u) << c.text;
      EXPECT_EQ(module->commands[0], fromUtf8(c.command)) << c.text;
      std::vector<Text> expected;
      for (const char* p : c.parameters) expected.push_back(fromUtf8(p));
      EXPECT_EQ(module->parameters[0], expected) << c.text;
      EXPECT_EQ(module->ombr, &f.ombr);
      // Matching "name|command" proves the value came from the module that got the command.
      EXPECT_EQ(value.toText(), module->MODULE()->name + u"|" + fromUtf8(c.command)) << c.text;
    }
  }
}

// Without a catch-all, a text for no named module runs nothing and returns false. The value it
// already held ("alt") is emptied.
TEST(OmbrRouting, WithoutCatchAllNothingRuns) {
  OmbrFramework ombr;
  auto server = std::make_shared<Recorder>(u"SERVER", false);
  ombr.modules().add(server);
  Variant value(u"alt");
  EXPECT_FALSE(ombr.execute(u"APP:QUIT", nullptr, &value));
  EXPECT_TRUE(value.isEmpty());
  EXPECT_FALSE(ombr.execute(u""));
  EXPECT_TRUE(server->commands.empty());
}

// A given list takes the place of the quoted parameters, even for the catch-all, which otherwise
// gets none.
TEST(OmbrRouting, GivenParameterListReplacesTheQuotedOnes) {
  Framework f;
  cls_PropertyList given;
  given.PROPERTY(u"1", Variant(u"gegeben"));
  EXPECT_TRUE(f.ombr.execute(u"SERVER:CLIENT 'aus dem Text'", &given));
  ASSERT_EQ(f.server->parameters.size(), 1u);
  EXPECT_EQ(f.server->parameters[0], std::vector<Text>{u"gegeben"});
  f.ombr.execute(u"TOOLS:DRAW", &given);
  EXPECT_EQ(f.app->parameters[0], std::vector<Text>{u"gegeben"});
}

// The second SERVER is never called, because the module added first under a name is the one found.
TEST(OmbrRouting, FirstModuleOfANameWinsAndCommandsNest) {
  Framework f;
  auto second = std::make_shared<Recorder>(u"SERVER", false);
  f.ombr.modules().add(second);
  // A command run from inside a module (as a menu's choice is) reaches its module before the
  // outer call returns; a module added meanwhile takes part at once.
  auto client = std::make_shared<Recorder>(u"CLIENT", false);
  f.server->nested = [&](OmbrFramework& pOmbr) {
    pOmbr.modules().add(client);
    EXPECT_TRUE(pOmbr.execute(u"CLIENT:SEND 'x'"));
    EXPECT_EQ(client->commands.size(), 1u);
  };
  EXPECT_TRUE(f.ombr.execute(u"SERVER:SOURCE"));
  EXPECT_EQ(f.server->commands, std::vector<Text>{u"SOURCE"});
  EXPECT_TRUE(second->commands.empty());
  EXPECT_EQ(client->parameters[0], std::vector<Text>{u"x"});
}

// add refuses null and a module already present. item counts from 1 and throws kSubscript for 0,
// count+1 and negatives. By name it compares with case and gives null when not found. remove
// answers false the second time.
TEST(OmbrModules, ListAddsOnceAndFindsByNameAndPosition) {
  OmbrFramework ombr;
  OmbrModules& list = ombr.modules();
  auto app = std::make_shared<Recorder>(u"", true);
  auto server = std::make_shared<Recorder>(u"SERVER", false);
  EXPECT_TRUE(list.add(app));
  EXPECT_TRUE(list.add(server));
  EXPECT_FALSE(list.add(server));
  EXPECT_FALSE(list.add(nullptr));
  EXPECT_EQ(list.count(), 2);
  EXPECT_EQ(list.item(1), app);
  EXPECT_EQ(list.item(2), server);
  EXPECT_EQ(list.item(u"SERVER"), server);
  EXPECT_EQ(list.item(u"server"), nullptr);
  EXPECT_EQ(list.catchAll(), app);
  for (int32_t bad : {0, 3, -1}) {
    try {
      list.item(bad);
      ADD_FAILURE() << bad;
    } catch (const VixError& e) {
      EXPECT_EQ(e.number(), err::kSubscript);
    }
  }
  EXPECT_TRUE(list.remove(server));
  EXPECT_FALSE(list.remove(server));
  EXPECT_EQ(list.item(u"SERVER"), nullptr);
  EXPECT_EQ(list.count(), 1);
}

// A module's tag is not compared with the word before the colon, so "APP:QUIT" still goes whole to
// the catch-all.
TEST(OmbrModules, SecondTextTakesNoPartInRouting) {
  Framework f;
  f.server->MODULE()->tag = u"APP";
  EXPECT_FALSE(f.ombr.execute(u"APP:QUIT"));
  EXPECT_TRUE(f.server->commands.empty());
  EXPECT_EQ(f.app->commands, std::vector<Text>{u"APP:QUIT"});
}
