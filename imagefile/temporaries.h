// The registry behind RemoveTemporaryFiles: every temporary name is claimed
// before its file is created and released after it is renamed or removed.
#pragma once

#include <cstddef>
#include <string>

namespace imagefile::detail {

// One temporary file's name, known to RemoveTemporaryFiles from Claim to
// Release.
class TTemporaryName {
public:
    TTemporaryName() = default;
    TTemporaryName(const TTemporaryName&) = delete;
    TTemporaryName& operator=(const TTemporaryName&) = delete;
    ~TTemporaryName() { Release(); }
    // Claims Path before its file is created; Created must follow once the
    // creation is done or has failed. False when the removal has begun (the
    // process is ending): the file must not be created.
    bool Claim(const std::string& Path);
    void Created();
    // Forgets the name: the file was renamed or removed.
    void Release();

private:
    size_t FSlot = 0;
    char* FName = nullptr;
    bool FCreating = false;
};

}  // namespace imagefile::detail
