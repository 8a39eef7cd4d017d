#include "command_registry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace orlix {
namespace {

using webshell::Args;
using webshell::CommandResult;

struct RecordingBackend : webshell::AppHandle::Backend {
  void emit(std::string event, std::string payload_json) override {
    emitted.push_back(event + " " + payload_json);
  }
  bool request_exit(int code) override {
    exits.push_back(code);
    return true;
  }
  webshell::ManagedState& state() override { return managed; }

  std::vector<std::string> emitted;
  std::vector<int> exits;
  webshell::ManagedState managed;
};

std::string shown(float rate) {
  std::ostringstream out;
  out << rate;
  return out.str();
}

// Registry over bodies that write down what they were given and answer null.
class Registry : public ::testing::Test {
 protected:
  Registry() : backend_(std::make_shared<RecordingBackend>()), app_(backend_) {}

  void register_slot() {
    auto slot = std::make_unique<UpdateSlot>();
    slot_ = slot.get();
    backend_->managed.manage(std::move(slot));
  }

  CommandBodies recording_bodies() {
    return {
        .tts_available = [this] { return record("tts_available()"); },
        .tts_speak =
            [this](const std::string& text, const std::optional<std::string>& lang, float rate) {
              return record("tts_speak(" + text + ", " + lang.value_or("-") + ", " + shown(rate) +
                            ")");
            },
        .tts_stop = [this] { return record("tts_stop()"); },
        .orlix_update_begin =
            [this](UpdateSlot& slot, const std::string& filename, std::uint64_t total) {
              return record("orlix_update_begin(" + slot_name(slot) + ", " + filename + ", " +
                            std::to_string(total) + ")");
            },
        .orlix_update_chunk =
            [this](const webshell::AppHandle&, UpdateSlot& slot, std::string_view data) {
              return record("orlix_update_chunk(" + slot_name(slot) + ", " + std::string(data) +
                            ")");
            },
        .orlix_update_install =
            [this](const webshell::AppHandle&, UpdateSlot& slot) {
              return record("orlix_update_install(" + slot_name(slot) + ")");
            },
    };
  }

  std::optional<CommandResult> call(std::string_view command, Args& args, CommandBodies bodies) {
    const webshell::Invocation invocation{command, args, app_, "main", "main"};
    return make_command_handler(std::move(bodies))(invocation);
  }
  std::optional<CommandResult> call(std::string_view command, Args&& args, CommandBodies bodies) {
    return call(command, args, std::move(bodies));
  }
  std::optional<CommandResult> call(std::string_view command, std::string_view json) {
    return call(command, Args::from_json_text(std::string(json)), recording_bodies());
  }

  CommandResult record(std::string what) {
    calls_.push_back(std::move(what));
    return webshell::Json(nullptr);
  }
  std::string slot_name(const UpdateSlot& slot) const {
    return &slot == slot_ ? "registered slot" : "another slot";
  }

  std::shared_ptr<RecordingBackend> backend_;
  webshell::AppHandle app_;
  UpdateSlot* slot_ = nullptr;
  std::vector<std::string> calls_;
};

// The bridge's invalid-argument error for (command, key), whatever the reason.
void expect_invalid_argument(const std::string& error, std::string_view command,
                             std::string_view key) {
  const std::string marked = webshell::bridge_error::invalid_argument(command, key, "\x01");
  const auto cut = marked.find('\x01');
  const std::string before = marked.substr(0, cut);
  const std::string after = marked.substr(cut + 1);
  EXPECT_TRUE(error.starts_with(before) && error.ends_with(after) &&
              error.size() > before.size() + after.size())
      << "error: " << error << "\nexpected the invalid-argument error for " << command << " / "
      << key;
}

TEST_F(Registry, DecodesArgumentsByKeyAndType) {
  register_slot();
  struct Case {
    std::string_view command;
    std::string_view json;
    std::string_view body_call;
  };
  const Case cases[] = {
      {"tts_speak", R"({"text":"hi"})", "tts_speak(hi, -, 1)"},
      {"tts_speak", R"({"text":"hi","lang":"fa-IR","rate":1.5})", "tts_speak(hi, fa-IR, 1.5)"},
      {"tts_speak", R"({"text":"hi","lang":null,"rate":null})", "tts_speak(hi, -, 1)"},
      {"tts_speak", R"({"text":"","rate":-2})", "tts_speak(, -, -2)"},
      {"tts_speak", R"({"text":"x","rate":1e1})", "tts_speak(x, -, 10)"},
      {"tts_speak", R"({"text":"x","rate":18446744073709551615})", "tts_speak(x, -, 1.84467e+19)"},
      {"tts_speak", R"({"text":"x","rate":1e300})", "tts_speak(x, -, inf)"},
      {"tts_speak", R"({"text":"x","rate":-1e300})", "tts_speak(x, -, -inf)"},
      {"tts_speak", R"({"text":"x","rate":100000000000000000000})", "tts_speak(x, -, 1e+20)"},
      {"tts_speak", R"({"text":"x","extra":[1,2],"slot":5})", "tts_speak(x, -, 1)"},
      {"orlix_update_begin", R"({"filename":"a.exe","total":1000})",
       "orlix_update_begin(registered slot, a.exe, 1000)"},
      {"orlix_update_begin", R"({"filename":"a.exe"})",
       "orlix_update_begin(registered slot, a.exe, 0)"},
      {"orlix_update_begin", R"({"filename":"a.exe","total":null})",
       "orlix_update_begin(registered slot, a.exe, 0)"},
      {"orlix_update_begin", R"({"filename":"a.exe","total":0})",
       "orlix_update_begin(registered slot, a.exe, 0)"},
      {"orlix_update_begin", R"({"filename":"a.exe","total":9223372036854775807})",
       "orlix_update_begin(registered slot, a.exe, 9223372036854775807)"},
      {"orlix_update_begin", R"({"filename":"a.exe","total":18446744073709551615})",
       "orlix_update_begin(registered slot, a.exe, 18446744073709551615)"},
      // The page cannot hand in its own record: "slot" is an undeclared key like any other.
      {"orlix_update_chunk", R"({"data":"QUJD","slot":{"path":"/etc/passwd"}})",
       "orlix_update_chunk(registered slot, QUJD)"},
      {"orlix_update_install", R"({"slot":null})", "orlix_update_install(registered slot)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + std::string(c.json));
    calls_.clear();
    auto result = call(c.command, c.json);
    ASSERT_TRUE(result.has_value()) << "not handled";
    ASSERT_TRUE(result->has_value()) << result->error();
    EXPECT_EQ(**result, webshell::Json(nullptr));
    EXPECT_EQ(calls_, std::vector<std::string>{std::string(c.body_call)});
  }
}

// An installer chunk's long text reaches the body as it stands in the call's body, without a
// copy; a long text with an escape in it reaches it unescaped.
TEST_F(Registry, LongChunkTextReachesTheBodyUncopied) {
  register_slot();
  const std::string text(100000, 'Q');
  std::string_view seen;
  CommandBodies bodies = recording_bodies();
  bodies.orlix_update_chunk = [&](const webshell::AppHandle&, UpdateSlot&, std::string_view data) {
    seen = data;
    return CommandResult(webshell::Json(nullptr));
  };
  Args plain = Args::from_json_text(std::string(R"({"data":")" + text + R"("})"));
  ASSERT_TRUE(call("orlix_update_chunk", plain, bodies)->has_value());
  ASSERT_TRUE(plain.long_string("data").has_value());
  EXPECT_EQ(seen.data(), plain.long_string("data")->data());
  EXPECT_TRUE(seen == text);

  Args escaped = Args::from_json_text(std::string(R"({"data":")" + text + R"(\n"})"));
  ASSERT_TRUE(call("orlix_update_chunk", escaped, bodies)->has_value());
  EXPECT_TRUE(seen == text + "\n");
}

TEST_F(Registry, FirstFailingArgumentEndsTheCallBeforeTheBody) {
  register_slot();
  struct Case {
    std::string_view command;
    std::string_view json;
    std::string_view key;
  };
  const Case cases[] = {
      {"tts_speak", R"({})", "text"},
      {"tts_speak", R"({"text":null})", "text"},
      {"tts_speak", R"({"text":5})", "text"},
      {"tts_speak", R"({"text":["hi"]})", "text"},
      {"tts_speak", R"({"text":"hi","lang":5})", "lang"},
      {"tts_speak", R"({"text":"hi","lang":{}})", "lang"},
      {"tts_speak", R"({"text":"hi","rate":"1"})", "rate"},
      {"tts_speak", R"({"text":"hi","rate":true})", "rate"},
      {"tts_speak", R"({"text":7,"lang":7,"rate":"x"})", "text"},
      {"tts_speak", R"({"lang":7,"rate":"x"})", "text"},
      {"orlix_update_begin", R"({"total":5})", "filename"},
      {"orlix_update_begin", R"({"filename":null})", "filename"},
      {"orlix_update_begin", R"({"filename":5})", "filename"},
      {"orlix_update_begin", R"({"filename":5,"total":-1})", "filename"},
      {"orlix_update_begin", R"({"filename":"a.exe","total":-1})", "total"},
      {"orlix_update_begin", R"({"filename":"a.exe","total":-0.0})", "total"},
      {"orlix_update_begin", R"({"filename":"a.exe","total":1.5})", "total"},
      {"orlix_update_begin", R"({"filename":"a.exe","total":1e3})", "total"},
      {"orlix_update_begin", R"({"filename":"a.exe","total":1E3})", "total"},
      {"orlix_update_begin", R"({"filename":"a.exe","total":1000.0})", "total"},
      {"orlix_update_begin", R"({"filename":"a.exe","total":"1000"})", "total"},
      {"orlix_update_begin", R"({"filename":"a.exe","total":true})", "total"},
      {"orlix_update_begin", R"({"filename":"a.exe","total":[1]})", "total"},
      {"orlix_update_chunk", R"({})", "data"},
      {"orlix_update_chunk", R"({"data":null})", "data"},
      {"orlix_update_chunk", R"({"data":123})", "data"},
      // Arguments that are not a JSON object fail at the first page argument.
      {"tts_speak", R"(["hi"])", "text"},
      {"tts_speak", R"("hi")", "text"},
      {"tts_speak", R"({"text":)", "text"},
      {"tts_speak", "", "text"},
      {"orlix_update_begin", "null", "filename"},
      {"orlix_update_chunk", "\xFF\xFE", "data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + std::string(c.json));
    calls_.clear();
    auto result = call(c.command, c.json);
    ASSERT_TRUE(result.has_value()) << "not handled";
    ASSERT_FALSE(result->has_value()) << result->value().text();
    expect_invalid_argument(result->error(), c.command, c.key);
    EXPECT_TRUE(calls_.empty()) << calls_.front();
  }
}

TEST_F(Registry, RawByteBodyFailsAtTheFirstPageArgument) {
  register_slot();
  const std::pair<std::string_view, std::string_view> first_keys[] = {
      {"tts_speak", "text"}, {"orlix_update_begin", "filename"}, {"orlix_update_chunk", "data"}};
  for (const auto& [command, key] : first_keys) {
    SCOPED_TRACE(std::string(command));
    auto result = call(command, Args::from_bytes({'{', '}'}), recording_bodies());
    ASSERT_TRUE(result.has_value());
    ASSERT_FALSE(result->has_value());
    expect_invalid_argument(result->error(), command, key);
  }
  EXPECT_TRUE(calls_.empty());
}

TEST_F(Registry, CommandsWithoutPageArgumentsRunOnAnyBody) {
  register_slot();
  const std::string_view commands[] = {"tts_available", "tts_stop", "orlix_update_install"};
  for (std::string_view command : commands) {
    for (std::string_view json : {R"({})", R"([1,2])", "not json", "", "\"text\"", "null"}) {
      SCOPED_TRACE(std::string(command) + " " + std::string(json));
      calls_.clear();
      auto result = call(command, json);
      ASSERT_TRUE(result.has_value());
      EXPECT_TRUE(result->has_value()) << result->error();
      EXPECT_EQ(calls_.size(), 1U);
    }
    calls_.clear();
    auto raw = call(command, Args::from_bytes({0x00, 0xFF}), recording_bodies());
    ASSERT_TRUE(raw.has_value());
    EXPECT_TRUE(raw->has_value());
    EXPECT_EQ(calls_.size(), 1U);
  }
}

TEST_F(Registry, MissingUpdateSlotIsTheBridgesMissingStateError) {
  // No register_slot(): the record is decoded before any page argument.
  const std::pair<std::string_view, std::string_view> calls[] = {
      {"orlix_update_begin", R"({"filename":5})"},
      {"orlix_update_chunk", R"({})"},
      {"orlix_update_install", R"({})"},
  };
  for (const auto& [command, json] : calls) {
    SCOPED_TRACE(std::string(command));
    auto result = call(command, json);
    ASSERT_TRUE(result.has_value());
    ASSERT_FALSE(result->has_value());
    EXPECT_EQ(result->error(), webshell::bridge_error::missing_state(command, "slot"));
  }
  EXPECT_TRUE(calls_.empty());
}

TEST_F(Registry, NamesMatchByteForByte) {
  register_slot();
  for (std::string_view name :
       {"TTS_SPEAK", "Tts_stop", "tts_speak ", " tts_speak", "tts_", "tts_speak2", "orlix_update",
        "orlix_update_begin\n", "plugin:window|title", ""}) {
    SCOPED_TRACE(std::string(name));
    EXPECT_FALSE(call(name, R"({"text":"hi","filename":"a.exe","data":""})").has_value());
  }
  EXPECT_FALSE(call(std::string_view("tts_stop\0", 9), "{}").has_value());
  EXPECT_TRUE(calls_.empty());
}

TEST_F(Registry, BodyAnswersPassThroughAndThrowsStayInside) {
  register_slot();
  CommandBodies bodies = recording_bodies();
  bodies.orlix_update_begin = [](UpdateSlot&, const std::string&, std::uint64_t) {
    return CommandResult(std::unexpect, "bad installer name");
  };
  bodies.tts_speak = [](const std::string&, const std::optional<std::string>&,
                        float) -> CommandResult { throw std::runtime_error("boom"); };
  bodies.tts_stop = []() -> CommandResult { throw 42; };
  bodies.tts_available = [] { return CommandResult(true); };

  auto failed = call("orlix_update_begin", Args::from_json_text(R"({"filename":"x"})"), bodies);
  ASSERT_TRUE(failed && !failed->has_value());
  EXPECT_EQ(failed->error(), "bad installer name");

  auto thrown = call("tts_speak", Args::from_json_text(R"({"text":"x"})"), bodies);
  ASSERT_TRUE(thrown && !thrown->has_value());
  EXPECT_NE(thrown->error().find("boom"), std::string::npos) << thrown->error();

  auto odd = call("tts_stop", Args::from_json_text("{}"), bodies);
  ASSERT_TRUE(odd && !odd->has_value());

  auto value = call("tts_available", Args::from_json_text("{}"), bodies);
  ASSERT_TRUE(value && value->has_value());
  EXPECT_EQ(**value, webshell::Json(true));
}

TEST_F(Registry, UpdateBodiesReachTheApplicationHandle) {
  register_slot();
  CommandBodies bodies = recording_bodies();
  bodies.orlix_update_chunk = [](const webshell::AppHandle& app, UpdateSlot&, std::string_view) {
    app.emit("orlix://update-progress", R"({"received":3})");
    return CommandResult(3);
  };
  bodies.orlix_update_install = [](const webshell::AppHandle& app, UpdateSlot&) {
    app.request_exit(0);
    return CommandResult("/tmp/x");
  };
  ASSERT_TRUE(
      call("orlix_update_chunk", Args::from_json_text(R"({"data":"QUJD"})"), bodies)->has_value());
  ASSERT_TRUE(call("orlix_update_install", Args::from_json_text("{}"), bodies)->has_value());
  EXPECT_EQ(backend_->emitted,
            std::vector<std::string>{R"(orlix://update-progress {"received":3})"});
  EXPECT_EQ(backend_->exits, std::vector<int>{0});
}

}  // namespace
}  // namespace orlix
