/*
 * Collects JavaScript texts in one shared list while tests run, then checks them together in a
 * single Node process. The two Expect functions only append, so a bad text fails at global
 * teardown, not in the test that queued it. Teardown writes numbered files per item, and the index
 * in a FAIL line leads back to the item.
 */
#include "tests/jsmodel/NodeCheck.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

namespace zel::test {

namespace {

struct Item {
  std::string kind, text, expected;
};

std::vector<Item>& Items() {
  static std::vector<Item> items;
  return items;
}

// Matches the lowercase form of Buffer's hex output: "A\n" gives 410a.
std::string Hex(const std::string& s) {
  static const char* digits = "0123456789abcdef";
  std::string r;
  for (unsigned char c : s) {
    r += digits[c >> 4];
    r += digits[c & 15];
  }
  return r;
}

// Function texts are compiled but not run. Parentheses make eval read a literal as an expression,
// and (0, eval) evaluates it in global scope, away from the checker's variables.
const char* kChecker = R"(
const fs = require('fs'), path = require('path');
const dir = process.argv[2];
const n = parseInt(fs.readFileSync(path.join(dir, 'count'), 'utf8'));
for (let i = 0; i < n; i++) {
  const read = (ext) => fs.readFileSync(path.join(dir, i + ext), 'utf8');
  try {
    if (read('.kind') === 'fn') { new Function(read('.js')); continue; }
    const value = (0, eval)('(' + read('.js') + ')');
    const hex = Buffer.from(String(value), 'utf8').toString('hex');
    if (typeof value !== 'string' || hex !== read('.expected')) console.log('FAIL ' + i + ' value hex ' + hex);
  } catch (e) { console.log('FAIL ' + i + ' ' + e.message); }
}
)";

class NodeEnvironment : public ::testing::Environment {
 public:
  void TearDown() override {
    auto& items = Items();
    // Without queued items Node need not be installed.
    if (items.empty()) return;
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("zel_jsmodel_node_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // Each temporary stream closes at the end of its statement, so the files are complete before
    // Node starts.
    std::ofstream(dir / "checker.js") << kChecker;
    std::ofstream(dir / "count") << items.size();
    for (size_t i = 0; i < items.size(); ++i) {
      std::ofstream(dir / (std::to_string(i) + ".kind"), std::ios::binary) << items[i].kind;
      std::ofstream(dir / (std::to_string(i) + ".js"), std::ios::binary) << items[i].text;
      std::ofstream(dir / (std::to_string(i) + ".expected"), std::ios::binary) << Hex(items[i].expected);
    }
    std::string command = "node " + (dir / "checker.js").string() + " " + dir.string();
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr) << "cannot run node";
    char line[4096];
    while (fgets(line, sizeof line, pipe)) {
      size_t index = 0;
      std::sscanf(line, "FAIL %zu", &index);
      ADD_FAILURE() << line << "text: " << (index < items.size() ? items[index].text : "?")
                    << "\nexpected hex: " << (index < items.size() ? Hex(items[index].expected) : "");
    }
    // Item errors are caught and printed by the script, so they alone leave the status at zero.
    EXPECT_EQ(pclose(pipe), 0) << "node failed";
    fs::remove_all(dir);
  }
};

// Runs during static initialization, before main; googletest takes ownership of the environment.
const auto* kRegistered = ::testing::AddGlobalTestEnvironment(new NodeEnvironment);

}  // namespace

void ExpectValidJS(const std::string& text) { Items().push_back({"fn", text, {}}); }

void ExpectStringValue(const std::string& literal, const std::string& expected) {
  Items().push_back({"lit", literal, expected});
}

}  // namespace zel::test
