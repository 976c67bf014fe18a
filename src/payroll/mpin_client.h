#pragma once
// The tax office's client program for the monthly return: started from the
// setting programs.mpin_client (an absolute path, no arguments); unset or
// not there, a message says so and nothing starts.

namespace kovra::payroll {

void startMpinClient();

} // namespace kovra::payroll
