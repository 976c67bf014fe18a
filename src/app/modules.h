#pragma once
// The program's modules, in the program's order. A subsystem joins with its
// line in programModules().

#include "shell/subsystem.h"

#include <memory>
#include <vector>

namespace kovra::app {

class TDM1;

std::vector<std::shared_ptr<shell::Module>> programModules(TDM1& dm1);

} // namespace kovra::app
