#include "emu/EmulatedPc.h"

EmulatedPc::EmulatedPc(PcConfig config)
    : config_(std::move(config)),
      hooks_(config_.hooks ? config_.hooks : &defaultHooks_),
      video_(memory_),
      devices_(memory_, config_.adapter),
      dos_(*this) {}

RunOutcome EmulatedPc::Run(void (*program)()) {
    UseMachine(*this);
    try {
        program();
    } catch (const RunStop& stop) {
        hooks_->RunEnded();
        return stop.outcome;
    }
    hooks_->RunEnded();
    return RunOutcome{};
}
