// Numbers with a fixed count of decimals for the texts the assistant writes.
// GTK sets the process locale from the user's environment, and under a
// Vietnamese locale printf and streams write a decimal comma; std::to_chars
// never does.
#pragma once

#include <string>

namespace sondrel {

// `decimals` places, rounded; 0 writes no decimal point. Non-finite values
// come out as "nan", "inf" or "-inf".
std::string fixed_text(double value, int decimals);

}  // namespace sondrel
