// Counts a program's presented frames from outside it, loaded into it with LD_PRELOAD: every
// SDL_RenderPresent goes through here to SDL's own and adds one to a counter in the file the environment
// variable LUMIVANE_PRESENT_COUNT_FILE names, which the benchmark reads while the program runs. It works
// for any build of the program, so that one before a change can be measured beside one after it.
#include <SDL3/SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>

namespace {

std::atomic<uint64_t>* counter() {
    static std::atomic<uint64_t>* shared = [] {
        const char* path = std::getenv("LUMIVANE_PRESENT_COUNT_FILE");
        const int fd = path != nullptr ? open(path, O_RDWR | O_CREAT, 0600) : -1;
        if (fd < 0 || ftruncate(fd, sizeof(uint64_t)) != 0) {
            return static_cast<std::atomic<uint64_t>*>(nullptr);
        }
        void* memory = mmap(nullptr, sizeof(uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        close(fd);
        return memory == MAP_FAILED ? nullptr : static_cast<std::atomic<uint64_t>*>(memory);
    }();
    return shared;
}

}  // namespace

extern "C" bool SDL_RenderPresent(SDL_Renderer* renderer) {
    using Present = bool (*)(SDL_Renderer*);
    static const auto real = reinterpret_cast<Present>(dlsym(RTLD_NEXT, "SDL_RenderPresent"));
    if (std::atomic<uint64_t>* count = counter()) {
        count->fetch_add(1, std::memory_order_relaxed);
    }
    return real(renderer);
}
