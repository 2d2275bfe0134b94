// Lumivane's entry point: one window, run until it is closed; exit status 1 when start-up fails.
#include <iostream>

#include "app/App.h"

int main(int /*argc*/, char* /*argv*/[]) {
    App app("Lumivane", 800, 600);
    if (!app.init()) {
        std::cerr << "Failed to initialize application" << std::endl;
        return 1;
    }
    // A render device lost mid-run that could not be replaced has printed its lines as start-up would.
    if (!app.run()) {
        std::cerr << "Failed to initialize application" << std::endl;
        return 1;
    }
    return 0;
}
