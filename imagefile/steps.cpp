/*
 * Holds one process-wide check that codecs run between pieces of work, either letting its
 * exception pass or catching it for later.
 */
#include "steps.h"

#include <atomic>
#include <functional>
#include <utility>

#include <glarion/imagefile.h>

namespace imagefile {

namespace {

std::function<void()> gCheck;
std::atomic<bool> gSet{false};

}  // namespace

void SetStepCheck(std::function<void()> Check) {
    // Off while gCheck is replaced; an empty Check leaves it off.
    gSet = false;
    gCheck = std::move(Check);
    gSet = static_cast<bool>(gCheck);
}

namespace detail {

void CheckStep() {
    if (gSet) gCheck();
}

bool StepStopped(std::exception_ptr& Stop) noexcept {
    try {
        CheckStep();
        return false;
    } catch (...) {
        Stop = std::current_exception();
        return true;
    }
}

}  // namespace detail

}  // namespace imagefile
