// A window of someone else's for the programs to draw into, as a settings dialog's preview is:
// creates and maps a W x H window, prints its id, then reads commands from standard input.
//   size W H   resizes it and prints "sized" once the server has done it
//   cursor     prints "cursor N": how many pixels of the pointer's current image show
//   quit       destroys it and ends (so does the end of the input)
//
// Usage: foreign_window W H

#include <X11/extensions/Xfixes.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: foreign_window W H\n");
        return 2;
    }
    const int w = std::atoi(argv[1]), h = std::atoi(argv[2]);
    Display* display = XOpenDisplay(nullptr);
    if (!display || w <= 0 || h <= 0) {
        std::fprintf(stderr, "foreign_window: no display or a bad size\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    // A grey of its own, so what the program draws is told apart from the window's background.
    const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 10, 10,
                                              unsigned(w), unsigned(h), 0, 0, 0x808080);
    XStoreName(display, window, "preview");
    // Clicks are ours, as a dialog's are: the program must do without them.
    XSelectInput(display, window, StructureNotifyMask | ButtonPressMask);
    XMapWindow(display, window);
    for (XEvent e;;) {
        XNextEvent(display, &e);
        if (e.type == MapNotify)
            break;
    }
    std::printf("0x%lx\n", window);
    std::fflush(stdout);
    for (std::string line; std::getline(std::cin, line);) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "size") {
            unsigned nw = 0, nh = 0;
            words >> nw >> nh;
            XResizeWindow(display, window, nw, nh);
            XSync(display, False);
            std::printf("sized\n");
            std::fflush(stdout);
        } else if (command == "cursor") {
            int shown = 0;
            if (XFixesCursorImage* image = XFixesGetCursorImage(display)) {
                for (int i = 0; i < int(image->width) * int(image->height); ++i)
                    shown += (image->pixels[i] >> 24) != 0;
                XFree(image);
            }
            std::printf("cursor %d\n", shown);
            std::fflush(stdout);
        } else if (command == "quit") {
            break;
        }
    }
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    return 0;
}
