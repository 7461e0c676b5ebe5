// A small program on the platform alone, for the tests of the back ends and
// the script player: it shows a test picture and reports every key and every
// change of the mouse buttons on standard output, until Esc. In graphics
// mode the keys p, v and d draw, each in its own way: PSet, a write to
// display memory, and the macro language.
#include <cstdio>
#include <string>

#include "platform.h"

int main(int argc, char** argv) {
    pc::Start(argc, argv, &pc::kSdlWindow);
    bool text = pc::CommandLine().find("TEXT") != std::string::npos;
    if (text) {
        pc::TextMode();
        pc::PrintLine("input probe");
    } else {
        pc::GraphicsMode();
        pc::FillBox(0, 0, 639, 479, 3);
        for (int c = 0; c < 16; ++c) pc::FillBox(c * 40, 440, c * 40 + 39, 479, c);
        pc::MouseRegs show;
        show.ax = 1;
        pc::MouseInterrupt(show);
    }
    int lastButtons = 0;
    for (;;) {
        std::string key = pc::Inkey();
        if (!key.empty()) {
            std::string shown;
            for (unsigned char c : key) {
                char buf[8];
                std::snprintf(buf, sizeof buf, c >= 32 && c < 127 ? "%c" : "<%d>", c);
                shown += buf;
            }
            std::printf("key %s\n", shown.c_str());
            std::fflush(stdout);
            if (key == "\x1b") pc::End(0);
            if (!text && key == "p") pc::PSet(5, 5, 12);
            if (!text && key == "v") pc::PokeVideo(80 * 7, 0xFF);  // row 7, x 0-7, every plane
            if (!text && key == "d") pc::Draw("BM10,9C13R3");
        }
        pc::MouseRegs regs;
        regs.ax = 3;
        pc::MouseInterrupt(regs);
        if (regs.bx != lastButtons) {
            lastButtons = regs.bx;
            std::printf("buttons %d at %d %d\n", regs.bx, regs.cx, regs.dx);
            std::fflush(stdout);
            if (!text) pc::FillBox(regs.cx - 2, regs.dx - 2, regs.cx + 2, regs.dx + 2, 14);
        }
    }
}
