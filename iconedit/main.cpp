/*
 * Starts the platform layer, runs the editor, then passes its exit code to pc::End.
 */
#include "iconedit.h"
#include "platform.h"

int main(int argc, char** argv) {
    pc::Start(argc, argv, &pc::kSdlWindow);
    pc::End(IconEditorProgram());
}
