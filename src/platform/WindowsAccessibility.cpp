// The Windows bridge to assistive tools: Microsoft Active Accessibility (MSAA). Screen readers (Narrator,
// NVDA) and UI Automation clients, through its MSAA proxy, ask a window for its client area's IAccessible
// with WM_GETOBJECT. SDL's window answers nothing of its own, and the default object Windows (and Wine)
// gives has no children, so the window procedure is subclassed to answer OBJID_CLIENT with a small
// IAccessible: a client with one child, the push button, its name, place, states and default action.
//
// Why this much and no more: MSAA is the oldest and smallest of Windows' accessibility interfaces, every
// client reads it, and MinGW-w64's headers carry all of it (oleacc.h); UI Automation's own provider
// interfaces would need far more code for the same one button. The requests come from other processes as
// window messages, so they are answered on the window's own thread, inside SDL's event pump: COM is
// started there single-threaded, as it must be for a window's objects (Wine would answer without it;
// Windows does not).
#include <windows.h>
// The COM and Active Accessibility headers need windows.h before them.
#include <ole2.h>
#include <oleacc.h>

#include <cmath>
#include <optional>
#include <utility>

#include "platform/Accessibility.h"

namespace {

constexpr LONG buttonChild = 1;
constexpr const char* defaultActionName = "Press";

// IAccessible's id, from the header's own declaration rather than from libuuid: with -loleacc ahead of
// -luuid on the link line, MinGW's IID_IAccessible resolves to a code stub in liboleacc.a, and clients then
// get E_NOINTERFACE.
const IID& accessibleId = __uuidof(IAccessible);

BSTR toBstr(const char* utf8) {
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    BSTR text = SysAllocStringLen(nullptr, length > 0 ? length - 1 : 0);
    if (text != nullptr && length > 0) {
        MultiByteToWideChar(CP_UTF8, 0, utf8, -1, text, length);
    }
    return text;
}

// A child id from a VARIANT, or -1 for one that names nothing here.
LONG childOf(const VARIANT& child) {
    if (child.vt != VT_I4 || (child.lVal != CHILDID_SELF && child.lVal != buttonChild)) {
        return -1;
    }
    return child.lVal;
}

// One of the texts a client asks for: the button's, or the client area's, which has none where
// `forClient` is null (S_FALSE, as MSAA answers for a property an object does not have).
HRESULT giveText(const VARIANT& child, BSTR* text, const char* forButton, const char* forClient) {
    *text = nullptr;
    switch (childOf(child)) {
    case buttonChild:
        *text = toBstr(forButton);
        return S_OK;
    case CHILDID_SELF:
        if (forClient == nullptr) {
            return S_FALSE;
        }
        *text = toBstr(forClient);
        return S_OK;
    default:
        return E_INVALIDARG;
    }
}

// What the objects answer from: the window, the button's last place and focus, and the clicks asked for.
struct Shared {
    HWND window = nullptr;
    SDL_Window* sdlWindow = nullptr;
    AccessibleButton button{{0, 0, 0, 0}, false};
    int clicksAsked = 0;
    bool focusAsked = false;  // a client asked for the keyboard focus on the button
    bool alive = true;        // false once the bridge has gone and the window with it
};

// The window's client area as MSAA sees it: one push button inside. It holds what it answers from, since a
// client may hold it after the bridge has gone.
class ClientObject final : public IAccessible {
public:
    ClientObject(HWND window, SDL_Window* sdlWindow) {
        shared_.window = window;
        shared_.sdlWindow = sdlWindow;
    }
    Shared& shared() { return shared_; }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        if (IsEqualIID(id, __uuidof(IUnknown)) || IsEqualIID(id, __uuidof(IDispatch)) || IsEqualIID(id, accessibleId)) {
            *object = static_cast<IAccessible*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&references_); }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG left = InterlockedDecrement(&references_);
        if (left == 0) {
            delete this;
        }
        return left;
    }

    // IDispatch: clients call IAccessible's methods directly; none needs the type information.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }

    // IAccessible
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
        if (!shared_.alive) {
            return E_FAIL;
        }
        return AccessibleObjectFromWindow(shared_.window, static_cast<DWORD>(OBJID_WINDOW), __uuidof(IDispatch),
                                          reinterpret_cast<void**>(parent));
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override {
        *count = 1;
        return S_OK;
    }
    // The button is a simple element: it has no object of its own, its parent answers for it by its id.
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override {
        *object = nullptr;
        return childOf(child) == buttonChild ? S_FALSE : E_INVALIDARG;
    }
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
        return giveText(child, name, accessibleButtonName, shared_.alive ? SDL_GetWindowTitle(shared_.sdlWindow) : "");
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
        *value = nullptr;
        return childOf(child) < 0 ? E_INVALIDARG : DISP_E_MEMBERNOTFOUND;
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override {
        return giveText(child, description, accessibleButtonDescription, nullptr);
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
        const LONG id = childOf(child);
        if (id < 0) {
            return E_INVALIDARG;
        }
        role->vt = VT_I4;
        role->lVal = id == buttonChild ? ROLE_SYSTEM_PUSHBUTTON : ROLE_SYSTEM_CLIENT;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
        const LONG id = childOf(child);
        if (id < 0) {
            return E_INVALIDARG;
        }
        const bool windowFocused = shared_.alive && GetFocus() == shared_.window;
        LONG flags = STATE_SYSTEM_FOCUSABLE;
        if (windowFocused && shared_.button.focused == (id == buttonChild)) {
            flags |= STATE_SYSTEM_FOCUSED;
        }
        state->vt = VT_I4;
        state->lVal = flags;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT, BSTR* help) override {
        *help = nullptr;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT, LONG* topic) override {
        *file = nullptr;
        *topic = 0;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT, BSTR* shortcut) override {
        *shortcut = nullptr;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override {
        if (!shared_.alive || GetFocus() != shared_.window) {
            focus->vt = VT_EMPTY;
            return S_FALSE;
        }
        focus->vt = VT_I4;
        focus->lVal = shared_.button.focused ? buttonChild : CHILDID_SELF;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
        selection->vt = VT_EMPTY;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
        return giveText(child, action, defaultActionName, nullptr);
    }
    // A client moving the focus to the button (UI Automation's SetFocus comes this way through its proxy):
    // taken by the frame loop as it takes Tab. There is nothing to select, and the client area keeps no
    // focus of its own to take.
    HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT child) override {
        const LONG id = childOf(child);
        if (id < 0) {
            return E_INVALIDARG;
        }
        if (id != buttonChild || (flags & SELFLAG_TAKEFOCUS) == 0 || !shared_.alive) {
            return DISP_E_MEMBERNOTFOUND;
        }
        shared_.focusAsked = true;
        return S_OK;
    }
    // On the screen, in physical pixels: the client area, or the button's box within it.
    HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) override {
        const LONG id = childOf(child);
        if (id < 0) {
            return E_INVALIDARG;
        }
        if (!shared_.alive) {
            return E_FAIL;
        }
        RECT box{};
        if (id == buttonChild) {
            box = buttonInClient();
        } else {
            GetClientRect(shared_.window, &box);
        }
        POINT corner{box.left, box.top};
        ClientToScreen(shared_.window, &corner);
        *left = corner.x;
        *top = corner.y;
        *width = box.right - box.left;
        *height = box.bottom - box.top;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override {
        end->vt = VT_EMPTY;
        const LONG from = childOf(start);
        if (from < 0) {
            return E_INVALIDARG;
        }
        if (from == CHILDID_SELF && (direction == NAVDIR_FIRSTCHILD || direction == NAVDIR_LASTCHILD)) {
            end->vt = VT_I4;
            end->lVal = buttonChild;
            return S_OK;
        }
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* hit) override {
        hit->vt = VT_EMPTY;
        if (!shared_.alive) {
            return E_FAIL;
        }
        POINT point{x, y};
        ScreenToClient(shared_.window, &point);
        RECT client{};
        GetClientRect(shared_.window, &client);
        if (!PtInRect(&client, point)) {
            return S_FALSE;
        }
        // The button is round: its corners are the client's.
        const RECT box = buttonInClient();
        const double rx = (box.right - box.left) / 2.0, ry = (box.bottom - box.top) / 2.0;
        const double dx = (point.x + 0.5 - box.left - rx) / rx, dy = (point.y + 0.5 - box.top - ry) / ry;
        hit->vt = VT_I4;
        hit->lVal = rx > 0 && ry > 0 && dx * dx + dy * dy <= 1 ? buttonChild : CHILDID_SELF;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
        switch (childOf(child)) {
        case buttonChild:
            // Applied by the frame loop as a click, at its next poll.
            ++shared_.clicksAsked;
            return S_OK;
        case CHILDID_SELF:
            return DISP_E_MEMBERNOTFOUND;
        default:
            return E_INVALIDARG;
        }
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

private:
    // The button's box in the client area's pixels: window coordinates times the pixel density.
    RECT buttonInClient() const {
        const float density = SDL_GetWindowPixelDensity(shared_.sdlWindow);
        const float scale = density > 0 ? density : 1.0f;
        const SDL_FRect& b = shared_.button.bounds;
        return {std::lround(b.x * scale), std::lround(b.y * scale), std::lround((b.x + b.w) * scale),
                std::lround((b.y + b.h) * scale)};
    }

    Shared shared_;
    LONG references_ = 1;
};

// The one bridge of the process, for the subclassed window procedure, which has no other way to reach it,
// and SDL's procedure, which every other message goes on to (also after the bridge has gone, should a later
// subclass have kept ours in its chain).
class WindowsAccessibility;
WindowsAccessibility* bridge = nullptr;
WNDPROC sdlProcedure = nullptr;

class WindowsAccessibility final : public Accessibility {
public:
    WindowsAccessibility(SDL_Window* window, HWND hwnd) {
        // S_FALSE: COM was already started on this thread, which still needs its matching uninitialise.
        comStarted_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
        client_ = new ClientObject(hwnd, window);
        shared_ = &client_->shared();
        bridge = this;
        sdlProcedure = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WindowsAccessibility::procedure)));
    }

    ~WindowsAccessibility() override {
        // SDL's procedure back, unless someone has subclassed the window after us (then ours must stay).
        if (IsWindow(shared_->window) && GetWindowLongPtrW(shared_->window, GWLP_WNDPROC) ==
                                             reinterpret_cast<LONG_PTR>(&WindowsAccessibility::procedure)) {
            SetWindowLongPtrW(shared_->window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(sdlProcedure));
        }
        bridge = nullptr;
        // Clients may hold the object still: cut them off, and let it answer nothing more.
        shared_->alive = false;
        CoDisconnectObject(client_, 0);
        client_->Release();
        if (comStarted_) {
            CoUninitialize();
        }
    }

    WindowsAccessibility(const WindowsAccessibility&) = delete;
    WindowsAccessibility& operator=(const WindowsAccessibility&) = delete;

    void update(const AccessibleButton& button) override {
        const bool focusMoved = button.focused != shared_->button.focused;
        const bool placeMoved =
            button.bounds.x != shared_->button.bounds.x || button.bounds.y != shared_->button.bounds.y ||
            button.bounds.w != shared_->button.bounds.w || button.bounds.h != shared_->button.bounds.h;
        shared_->button = button;
        if (placeMoved) {
            NotifyWinEvent(EVENT_OBJECT_LOCATIONCHANGE, shared_->window, OBJID_CLIENT, buttonChild);
        }
        // Where the focus is now: the button, or the client area it left.
        if (focusMoved && GetFocus() == shared_->window) {
            NotifyWinEvent(EVENT_OBJECT_FOCUS, shared_->window, OBJID_CLIENT,
                           button.focused ? buttonChild : CHILDID_SELF);
        }
    }

    // The clients' calls are answered as window messages inside SDL's event pump; only the clicks remain.
    int poll() override {
        const int clicks = shared_->clicksAsked;
        shared_->clicksAsked = 0;
        return clicks;
    }

    std::optional<bool> focusFromClient() override {
        if (!std::exchange(shared_->focusAsked, false)) {
            return std::nullopt;
        }
        return true;
    }

    // The idle wait (SDL_WaitEvent) dispatches window messages, and with them the clients' calls.
    int idleWaitLimitMs() const override { return -1; }

private:
    static LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        // The object id arrives as a DWORD in the low half of lParam; OBJID_CLIENT is negative.
        if (bridge != nullptr && message == WM_GETOBJECT &&
            static_cast<LONG>(static_cast<DWORD>(lParam)) == OBJID_CLIENT) {
            return LresultFromObject(accessibleId, wParam, bridge->client_);
        }
        return CallWindowProcW(sdlProcedure, hwnd, message, wParam, lParam);
    }

    ClientObject* client_ = nullptr;
    Shared* shared_ = nullptr;  // the object's own
    bool comStarted_ = false;
};

}  // namespace

std::unique_ptr<Accessibility> createAccessibility(SDL_Window* window) {
    HWND hwnd = static_cast<HWND>(
        SDL_GetPointerProperty(SDL_GetWindowProperties(window), SDL_PROP_WINDOW_WIN32_HWND_POINTER, nullptr));
    if (hwnd == nullptr) {
        return std::make_unique<NoAccessibility>();
    }
    return std::make_unique<WindowsAccessibility>(window, hwnd);
}
