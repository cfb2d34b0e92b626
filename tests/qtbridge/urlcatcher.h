// Catches the targets that ShellOpen would hand to the desktop, so no test
// starts a browser.
#pragma once

#include <string>
#include <vector>

#include <glarion/qt/desktop.h>

class UrlCatcher {
public:
    UrlCatcher() {
        FPrevious = qtbridge::SetShellOpener([this](const std::string& Target) {
            Opened.push_back(Target);
            return true;
        });
    }
    ~UrlCatcher() { qtbridge::SetShellOpener(std::move(FPrevious)); }
    UrlCatcher(const UrlCatcher&) = delete;
    UrlCatcher& operator=(const UrlCatcher&) = delete;

    std::vector<std::string> Opened;

private:
    qtbridge::TShellOpener FPrevious;
};
