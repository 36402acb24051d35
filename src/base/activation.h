// Working state of re-entrant phases.
//
// Scanning, data flow, type propagation and expression-list generation
// call themselves again, through other phases, for another function or a
// nested expression.  Each such phase keeps the items that belong to one
// activation in a state struct of its own, held in one live instance that
// the phase works on:
//
//     struct ScanState { ... };      // in the phase's header
//     inline ScanState Scan;
//
// A caller that is about to re-enter the phase keeps the live state for
// the length of the nested call:
//
//     {
//         ActivationSave keep(Scan);
//         SCaN(...);                 // may change Scan freely
//         ... take the nested call's results ...
//     }                              // Scan is the caller's again
//
// Only the items of the state come back; whatever the nested activation
// wrote to the tables, the pools or any other variable stays.  The nested
// activation starts from a copy of the caller's values, as the phases
// expect.  A stop of the run unwinds through the guard harmlessly.
#pragma once

#include <utility>

namespace kav {

template <class State>
class ActivationSave {
public:
    explicit ActivationSave(State& live) : live_(live), saved_(live) {}
    ~ActivationSave() { live_ = std::move(saved_); }
    ActivationSave(const ActivationSave&) = delete;
    ActivationSave& operator=(const ActivationSave&) = delete;

private:
    State& live_;
    State saved_;
};

}  // namespace kav
