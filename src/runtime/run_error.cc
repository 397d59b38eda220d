#include "runtime/run_error.h"

namespace kestrix {
namespace {
int current_group = kGroupStartUp;
}  // namespace

int CurrentGroup() { return current_group; }
void SetGroup(int group) { current_group = group; }

void Raise(int number) { throw RunError{number, current_group}; }

}  // namespace kestrix
