// Replays a fuzz target's corpus: runs LLVMFuzzerTestOneInput once on every
// file named on the command line or found in a directory named there, so
// that every input the fuzzer ever kept, crashes included, is a test.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size);
extern "C" int LLVMFuzzerInitialize(int* Argc, char*** Argv);

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    // A target may change the working directory when it starts.
    std::vector<fs::path> named;
    for (int i = 1; i < argc; ++i) named.push_back(fs::absolute(argv[i]));
    LLVMFuzzerInitialize(&argc, &argv);
    std::vector<fs::path> files;
    for (const fs::path& p : named) {
        if (fs::is_directory(p)) {
            for (const auto& e : fs::recursive_directory_iterator(p))
                if (e.is_regular_file()) files.push_back(e.path());
        } else {
            files.push_back(p);
        }
    }
    if (files.empty()) {
        std::fprintf(stderr, "no inputs to replay\n");
        return 1;
    }
    for (const auto& f : files) {
        std::ifstream in(f, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "cannot read %s\n", f.c_str());
            return 1;
        }
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        // A null pointer for an empty input, as libFuzzer may pass.
        LLVMFuzzerTestOneInput(bytes.empty() ? nullptr : bytes.data(), bytes.size());
    }
    std::printf("replayed %zu inputs\n", files.size());
    return 0;
}
