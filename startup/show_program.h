// `nelvo show PROGRAM [ARG...]`: one program of the install in a window of
// nelvo's, as the boot cycle shows the shell. A program built without a
// window of its own (the shell) started on its own asks for this.
#pragma once

#include <string>
#include <vector>

namespace startup {

// Opens the display, runs argv in it and returns the program's exit code
// (128 + N when signal N ended it; 69 when there is no display, 70 when the
// program broke its connection, 127 when it could not be started).
int ShowProgram(const std::vector<std::string>& argv);

}  // namespace startup
