// UI scripts: a program started on its own, its dialog, message box and
// popup menu answered by the rules of QUIV_UI_SCRIPT; a script that cannot
// be read; and the JSON reader the scripts are read with.

#include <windows.h>

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "quiv/user/json_value.h"
#include "test_machine.h"

namespace {

using quiv::user::JsonValue;

class ScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char *bin = getenv("QUIV_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    std::filesystem::path target = machine_.HostPath("C:\\apps\\uiscripted.exe");
    std::filesystem::create_directories(target.parent_path());
    std::filesystem::create_symlink(std::filesystem::path(bin) / "uiscripted.exe", target);
  }
  void TearDown() override {
    unsetenv("QUIV_UI_SCRIPT");
    unsetenv("QUIV_UI_TIMEOUT");
  }
  // Runs the program under a script; its exit code.
  DWORD Run(const std::string &script) {
    std::string path = machine_.Root() + "/script.json";
    std::ofstream(path) << script;
    setenv("QUIV_UI_SCRIPT", path.c_str(), 1);
    char line[] = "C:\\apps\\uiscripted.exe";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return DWORD(-1);
    WaitForSingleObject(pi.hProcess, 20000);
    DWORD code = DWORD(-1);
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return code;
  }
  std::string Journal() {
    std::ifstream in(machine_.Root() + "/run/ui-journal.jsonl");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  quiv::testing::TestMachine machine_;
};

TEST_F(ScriptTest, DrivesADialogInAnotherProcess) {
  DWORD code = Run(R"({"rules": [
    {"window": {"class": "#32770", "caption": "Настройки", "template": 100, "process": "uiscripted.exe"},
     "do": [{"set_text": 1001, "text": "Иван"},
            {"set_text": 1002, "text": "12"},
            {"check": 1004},
            {"click": "Обычное"},
            {"select": 1008, "item": "A4"},
            {"select": 1009, "index": 1},
            {"render": "filled"},
            {"click": "OK"}]},
    {"message_box": {"text": "Сохр*"}, "answer": "no"},
    {"menu": {"item": "Letter"}, "choose": "Letter"}]})");
  // OK, then "no" in the message box, then the menu's second item.
  EXPECT_EQ(code, DWORD(IDOK * 100 + IDNO * 10 + 2));
  std::string journal = Journal();
  EXPECT_NE(journal.find("\"event\":\"script\",\"what\":\"fired\",\"rule\":0"), std::string::npos) << journal;
  EXPECT_NE(journal.find("\"answer\":\"no\""), std::string::npos);
  EXPECT_NE(journal.find("\"kind\":\"popup\""), std::string::npos);
  EXPECT_NE(journal.find("\"choice\":2"), std::string::npos);
  // The picture the script asked for.
  std::ifstream picture(machine_.Root() + "/run/ui-render/filled.png", std::ios::binary);
  char signature[4] = {};
  picture.read(signature, 4);
  EXPECT_EQ(std::string(signature + 1, 3), "PNG");
  // The controls as the dialog left: typed text, checks, the selections.
  size_t hide = journal.find("\"event\":\"hide\"");
  ASSERT_NE(hide, std::string::npos);
  std::string last = journal.substr(hide, journal.find('\n', hide) - hide);
  EXPECT_NE(last.find("\"id\":1001,\"text\":\"Иван\""), std::string::npos) << last;
  EXPECT_NE(last.find("\"id\":1002,\"text\":\"12\""), std::string::npos);
  EXPECT_NE(last.find("\"id\":1004,\"text\":\"Цвет\",\"state\":\"checked\""), std::string::npos);
  EXPECT_NE(last.find("\"id\":1007,\"text\":\"Обычное\",\"state\":\"checked\""), std::string::npos);
}

TEST_F(ScriptTest, UnansweredAndUnreadable) {
  setenv("QUIV_UI_TIMEOUT", "50", 1);
  // No rule for this dialog: it takes its default after the script's time.
  EXPECT_EQ(Run(R"({"timeout": 50, "rules": [{"window": {"caption": "Other"}, "do": [{"close": true}]}]})"),
            DWORD(IDCANCEL * 100));
  // A script that is not JSON is refused (and said so); the program runs
  // as with no script at all.
  EXPECT_EQ(Run(R"({"rules": [)"), DWORD(IDCANCEL * 100));
  EXPECT_NE(Journal().find("\"what\":\"refused\""), std::string::npos);
  // A step that cannot be done ends its rule, with a journal line.
  EXPECT_EQ(Run(R"({"timeout": 50, "rules": [{"window": {"template": 100}, "do": [{"click": 4242}, {"click": "OK"}]}]})"),
            DWORD(IDCANCEL * 100));
  EXPECT_NE(Journal().find("\"what\":\"failed\",\"rule\":0,\"detail\":\"no control to click\""), std::string::npos);
  // A picture's name never leads out of run/ui-render/.
  EXPECT_EQ(Run(R"({"timeout": 50, "rules": [{"window": {"template": 100}, "do": [{"render": "../escape"}]}]})"),
            DWORD(IDCANCEL * 100));
  EXPECT_NE(Journal().find("\"detail\":\"a picture's name is not a plain file name\""), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(machine_.Root() + "/run/escape.png"));
}

TEST(JsonValueTest, ReadsWhatTheScriptsHold) {
  std::string error;
  auto value = JsonValue::Parse(R"( {"a": [1, -2.5e1, true, false, null], "b": {"c": "x\"\u00e9\ud83d\ude00\n"}} )", &error);
  ASSERT_TRUE(value) << error;
  const JsonValue *a = value->Find("a");
  ASSERT_TRUE(a && a->IsArray());
  ASSERT_EQ(a->Items().size(), 5u);
  EXPECT_EQ(a->Items()[1].Number(), -25.0);
  EXPECT_TRUE(a->Items()[2].Bool());
  EXPECT_EQ(value->Find("b")->Find("c")->String(), "x\"\xC3\xA9\xF0\x9F\x98\x80\n");
  const char *bad[] = {"", "{", "[1,]", "{\"a\" 1}", "\"open", "tru", "1 2", "\"\\x\"", "{\"a\":01e}"};
  for (const char *text : bad) EXPECT_FALSE(JsonValue::Parse(text, &error)) << text;
  auto big = JsonValue::Parse("[1e300, -1e300, 7.9]", &error);
  ASSERT_TRUE(big);
  EXPECT_EQ(big->Items()[0].Integer(0, 100), 100);
  EXPECT_EQ(big->Items()[1].Integer(0, 100), 0);
  EXPECT_EQ(big->Items()[2].Integer(0, 100), 7);
  std::string deep(200, '[');
  EXPECT_FALSE(JsonValue::Parse(deep, &error));
  EXPECT_NE(error.find("too deep"), std::string::npos);
}

}  // namespace
