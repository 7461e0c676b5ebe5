// The start of a run and nothing else: InitShell, then a wait for one key,
// so that tests can look at what InitShell leaves on the screen.
#include "nelvolib.h"
#include "platform.h"

int main(int argc, char** argv) {
    pc::Start(argc, argv);
    InitShell();
    while (pc::Inkey().empty()) {
    }
    pc::End(0);
}
