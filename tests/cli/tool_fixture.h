// Running the glarion tool in-process, and a scratch folder per test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "tool.h"

namespace tooltest {

namespace fs = std::filesystem;

inline const std::string kPicture1 = std::string(GLARION_PICTURES) + "/picture1.bmp";
inline const std::string kPicture2 = std::string(GLARION_PICTURES) + "/picture2.bmp";

struct Result {
    int status;
    std::string out, err;
};

// Calls cli::RunTool in this process with string streams in place of the standard ones, so a test
// gets the status, the output and the messages together and can compare them as text.
inline Result Tool(const std::vector<std::string>& Args) {
    std::ostringstream out, err;
    const int status = cli::RunTool(Args, out, err);
    return {status, out.str(), err.str()};
}

// Binary mode keeps the bytes as they are for exact comparisons. A file that cannot be opened
// gives an empty string, not an error.
inline std::string ReadFile(const fs::path& P) {
    std::ifstream f(P, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

// A fresh folder for each test, removed afterwards.
class ToolDir : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id and the test's full name keep test programs that run side by side out of
        // each other's folders.
        dir = fs::temp_directory_path() /
              ("glarion-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string Path(const std::string& Name) const { return (dir / Name).string(); }
    fs::path dir;
};

}  // namespace tooltest
