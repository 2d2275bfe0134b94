// The wrapped SDL and Cairo calls behind the test seam: each passes straight through to the real library
// unless a failure was asked for.
#include "harness/Faults.h"

#include <SDL3/SDL.h>
#include <cairo.h>

#include <set>
#include <utility>

namespace {

std::set<Faults::Call> pending;
int quitCount = 0;
int presentCount = 0;
int createdCount = 0;
int renderersCount = 0;
int waitCount = 0;
std::function<void()> waitAction;
std::function<void()> presentAction;
int partialUploadCount = 0;
int wholeUploadCount = 0;
// Zero: the real driver's own answers.
float simulatedDensity = 0.0f;
float simulatedContentScale = 0.0f;

bool takeFailure(Faults::Call call) {
    return pending.erase(call) > 0;
}

}  // namespace

namespace Faults {

void failNext(Call call) {
    pending.insert(call);
}

void simulateDisplay(float pixelDensity, float contentScale) {
    simulatedDensity = pixelDensity;
    simulatedContentScale = contentScale;
}

void whenWaiting(std::function<void()> action) {
    waitAction = std::move(action);
}

void afterPresenting(std::function<void()> action) {
    presentAction = std::move(action);
}

void reset() {
    pending.clear();
    waitAction = nullptr;
    presentAction = nullptr;
    waitCount = 0;
    simulatedDensity = 0.0f;
    simulatedContentScale = 0.0f;
    quitCount = 0;
    presentCount = 0;
    createdCount = 0;
    renderersCount = 0;
    partialUploadCount = 0;
    wholeUploadCount = 0;
}

int sdlQuitCalls() {
    return quitCount;
}
int presentCalls() {
    return presentCount;
}
int waits() {
    return waitCount;
}
int buffersCreated() {
    return createdCount;
}
int renderersCreated() {
    return renderersCount;
}
int partialUploads() {
    return partialUploadCount;
}
int wholeUploads() {
    return wholeUploadCount;
}

}  // namespace Faults

extern "C" {

bool __real_SDL_Init(SDL_InitFlags flags);
SDL_Window* __real_SDL_CreateWindow(const char* title, int w, int h, SDL_WindowFlags flags);
SDL_Renderer* __real_SDL_CreateRenderer(SDL_Window* window, const char* name);
bool __real_SDL_ShowWindow(SDL_Window* window);
SDL_Surface* __real_SDL_CreateSurface(int width, int height, SDL_PixelFormat format);
SDL_Texture* __real_SDL_CreateTexture(SDL_Renderer* renderer, SDL_PixelFormat format, SDL_TextureAccess access, int w,
                                      int h);
bool __real_SDL_RenderPresent(SDL_Renderer* renderer);
bool __real_SDL_WaitEvent(SDL_Event* event);
bool __real_SDL_UpdateTexture(SDL_Texture* texture, const SDL_Rect* rect, const void* pixels, int pitch);
void __real_SDL_Quit(void);
cairo_surface_t* __real_cairo_image_surface_create_for_data(unsigned char* data, cairo_format_t format, int width,
                                                            int height, int stride);
cairo_t* __real_cairo_create(cairo_surface_t* target);
float __real_SDL_GetDisplayContentScale(SDL_DisplayID display);
float __real_SDL_GetWindowDisplayScale(SDL_Window* window);
float __real_SDL_GetWindowPixelDensity(SDL_Window* window);
bool __real_SDL_GetWindowSizeInPixels(SDL_Window* window, int* w, int* h);

bool __wrap_SDL_Init(SDL_InitFlags flags) {
    if (takeFailure(Faults::Call::SdlInit)) {
        return SDL_SetError("injected SDL_Init failure");
    }
    return __real_SDL_Init(flags);
}

SDL_Window* __wrap_SDL_CreateWindow(const char* title, int w, int h, SDL_WindowFlags flags) {
    if (takeFailure(Faults::Call::CreateWindow)) {
        SDL_SetError("injected window failure");
        return nullptr;
    }
    return __real_SDL_CreateWindow(title, w, h, flags);
}

SDL_Renderer* __wrap_SDL_CreateRenderer(SDL_Window* window, const char* name) {
    if (takeFailure(Faults::Call::CreateRenderer)) {
        SDL_SetError("injected renderer failure");
        return nullptr;
    }
    SDL_Renderer* renderer = __real_SDL_CreateRenderer(window, name);
    renderersCount += renderer != nullptr;
    return renderer;
}

bool __wrap_SDL_ShowWindow(SDL_Window* window) {
    if (takeFailure(Faults::Call::ShowWindow)) {
        return SDL_SetError("injected show failure");
    }
    return __real_SDL_ShowWindow(window);
}

SDL_Surface* __wrap_SDL_CreateSurface(int width, int height, SDL_PixelFormat format) {
    if (takeFailure(Faults::Call::CreateSurface)) {
        SDL_SetError("injected surface failure");
        return nullptr;
    }
    SDL_Surface* surface = __real_SDL_CreateSurface(width, height, format);
    createdCount += surface != nullptr;
    return surface;
}

SDL_Texture* __wrap_SDL_CreateTexture(SDL_Renderer* renderer, SDL_PixelFormat format, SDL_TextureAccess access, int w,
                                      int h) {
    if (takeFailure(Faults::Call::CreateTexture)) {
        SDL_SetError("injected texture failure");
        return nullptr;
    }
    SDL_Texture* texture = __real_SDL_CreateTexture(renderer, format, access, w, h);
    createdCount += texture != nullptr;
    return texture;
}

bool __wrap_SDL_RenderPresent(SDL_Renderer* renderer) {
    ++presentCount;
    const bool presented = __real_SDL_RenderPresent(renderer);
    if (presentAction) {
        presentAction();
    }
    return presented;
}

bool __wrap_SDL_WaitEvent(SDL_Event* event) {
    ++waitCount;
    if (waitAction) {
        waitAction();
    }
    return __real_SDL_WaitEvent(event);
}

bool __wrap_SDL_UpdateTexture(SDL_Texture* texture, const SDL_Rect* rect, const void* pixels, int pitch) {
    ++(rect != nullptr ? partialUploadCount : wholeUploadCount);
    return __real_SDL_UpdateTexture(texture, rect, pixels, pitch);
}

void __wrap_SDL_Quit(void) {
    ++quitCount;
    __real_SDL_Quit();
}

// Cairo reports failures through error objects rather than null; the injected ones are real error objects.
cairo_surface_t* __wrap_cairo_image_surface_create_for_data(unsigned char* data, cairo_format_t format, int width,
                                                            int height, int stride) {
    if (takeFailure(Faults::Call::CreateCairoSurface)) {
        return cairo_image_surface_create(format, -1, -1);
    }
    ++createdCount;
    return __real_cairo_image_surface_create_for_data(data, format, width, height, stride);
}

cairo_t* __wrap_cairo_create(cairo_surface_t* target) {
    if (takeFailure(Faults::Call::CreateCairoContext)) {
        cairo_surface_t* broken = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, -1, -1);
        cairo_t* context = __real_cairo_create(broken);
        cairo_surface_destroy(broken);
        return context;
    }
    ++createdCount;
    return __real_cairo_create(target);
}

float __wrap_SDL_GetDisplayContentScale(SDL_DisplayID display) {
    return simulatedContentScale > 0.0f ? simulatedContentScale : __real_SDL_GetDisplayContentScale(display);
}

float __wrap_SDL_GetWindowPixelDensity(SDL_Window* window) {
    return simulatedDensity > 0.0f ? simulatedDensity : __real_SDL_GetWindowPixelDensity(window);
}

// As SDL computes it: pixel density times the display's content scale.
float __wrap_SDL_GetWindowDisplayScale(SDL_Window* window) {
    if (simulatedDensity > 0.0f) {
        return simulatedDensity * simulatedContentScale;
    }
    return __real_SDL_GetWindowDisplayScale(window);
}

bool __wrap_SDL_GetWindowSizeInPixels(SDL_Window* window, int* w, int* h) {
    if (simulatedDensity <= 0.0f) {
        return __real_SDL_GetWindowSizeInPixels(window, w, h);
    }
    int windowW = 0;
    int windowH = 0;
    if (!SDL_GetWindowSize(window, &windowW, &windowH)) {
        return false;
    }
    *w = static_cast<int>(windowW * simulatedDensity);
    *h = static_cast<int>(windowH * simulatedDensity);
    return true;
}

}  // extern "C"
