// What every start needs before the program's own steps: a write to a
// closed pipe or socket must come back as an error to the writer instead of
// ending the process, and a standard stream that the launcher left closed is
// opened on /dev/null so that no later file lands on descriptor 0, 1 or 2
// (where a stray print would write into it).
#pragma once

namespace sondrel {

void prepare_process_basics();

}  // namespace sondrel
