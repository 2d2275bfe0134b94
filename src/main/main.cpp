// Lumivane's entry point: one window, run until it is closed; exit status 1 when start-up fails.
#include <iostream>

#include "app/App.h"

int main(int /*argc*/, char* /*argv*/[]) {
    App app("Lumivane", 800, 600);
    if (!app.init()) {
        std::cerr << "Failed to initialize application" << std::endl;
        return 1;
    }
    app.run();
    return 0;
}
