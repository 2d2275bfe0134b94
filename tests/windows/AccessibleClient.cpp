// A small Active Accessibility client for the Windows tests, as a screen reader would be one: it finds the
// window titled "Lumivane", asks it for its client area's IAccessible and prints what it answers, one fact a
// line, for the test script to check. Commands:
//   describe          the client and its children, the button's name, description, default action, states
//                     and location, the client area's origin on the screen, and what a hit test at the
//                     button's centre finds
//   press             the button's default action
//   focus-event MS    waits up to MS milliseconds for the window's next EVENT_OBJECT_FOCUS and prints it;
//                     "watching" once the hook is in place
//   take-focus MS     moves the focus to the button (accSelect with SELFLAG_TAKEFOCUS, as UI Automation's
//                     SetFocus does), then waits for the focus event as focus-event does
// Exit status 0 when every call succeeded, 1 otherwise (the failing call is printed).
#include <windows.h>
// The COM and Active Accessibility headers need windows.h before them.
#include <ole2.h>
#include <oleacc.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int failures = 0;

bool ok(HRESULT result, const char* what) {
    if (FAILED(result)) {
        std::printf("failed: %s: 0x%08lx\n", what, static_cast<unsigned long>(result));
        ++failures;
        return false;
    }
    return true;
}

std::string narrow(BSTR text) {
    if (text == nullptr) {
        return "(none)";
    }
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string result(length > 0 ? length - 1 : 0, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), length, nullptr, nullptr);
    SysFreeString(text);
    return result;
}

VARIANT child(LONG id) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = id;
    return v;
}

std::string states(LONG flags) {
    std::string text;
    const struct {
        LONG flag;
        const char* name;
    } known[] = {{STATE_SYSTEM_FOCUSABLE, "focusable"},
                 {STATE_SYSTEM_FOCUSED, "focused"},
                 {STATE_SYSTEM_INVISIBLE, "invisible"},
                 {STATE_SYSTEM_UNAVAILABLE, "unavailable"}};
    for (const auto& k : known) {
        if (flags & k.flag) {
            text += text.empty() ? k.name : std::string(",") + k.name;
        }
    }
    return text.empty() ? "none" : text;
}

int describe(HWND window) {
    IAccessible* client = nullptr;
    if (!ok(AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                       reinterpret_cast<void**>(&client)),
            "AccessibleObjectFromWindow")) {
        return 1;
    }
    VARIANT role;
    VariantInit(&role);
    LONG count = 0;
    BSTR name = nullptr;
    ok(client->get_accRole(child(CHILDID_SELF), &role), "client role");
    ok(client->get_accChildCount(&count), "client child count");
    ok(client->get_accName(child(CHILDID_SELF), &name), "client name");
    std::printf("client role=%ld children=%ld name=%s\n", role.lVal, count, narrow(name).c_str());

    const VARIANT button = child(1);
    VARIANT state;
    VariantInit(&state);
    BSTR description = nullptr, action = nullptr;
    name = nullptr;
    ok(client->get_accRole(button, &role), "button role");
    ok(client->get_accName(button, &name), "button name");
    ok(client->get_accDescription(button, &description), "button description");
    ok(client->get_accDefaultAction(button, &action), "button default action");
    ok(client->get_accState(button, &state), "button state");
    std::printf("button role=%ld\n", role.lVal);
    std::printf("button name=%s\n", narrow(name).c_str());
    std::printf("button description=%s\n", narrow(description).c_str());
    std::printf("button action=%s\n", narrow(action).c_str());
    std::printf("button state=%s\n", states(state.lVal).c_str());
    LONG x = 0, y = 0, w = 0, h = 0;
    ok(client->accLocation(&x, &y, &w, &h, button), "button location");
    std::printf("button location=%ld,%ld,%ld,%ld\n", x, y, w, h);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    std::printf("client origin=%ld,%ld\n", origin.x, origin.y);
    VARIANT hit;
    VariantInit(&hit);
    ok(client->accHitTest(x + w / 2, y + h / 2, &hit), "hit test");
    std::printf("hit at the button's centre=%ld\n", hit.vt == VT_I4 ? hit.lVal : -1L);
    client->Release();
    return failures == 0 ? 0 : 1;
}

int press(HWND window) {
    IAccessible* client = nullptr;
    if (!ok(AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                       reinterpret_cast<void**>(&client)),
            "AccessibleObjectFromWindow")) {
        return 1;
    }
    const bool pressed = ok(client->accDoDefaultAction(child(1)), "accDoDefaultAction");
    std::printf("pressed=%s\n", pressed ? "yes" : "no");
    client->Release();
    return pressed ? 0 : 1;
}

HWND watched = nullptr;
bool seen = false;

void CALLBACK onFocus(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG object, LONG childId, DWORD, DWORD) {
    if (event == EVENT_OBJECT_FOCUS && hwnd == watched) {
        std::printf("focus event object=%ld child=%ld\n", object, childId);
        seen = true;
    }
}

// With takeFocus, the client asks for the focus on the button once the hook is in place.
int focusEvent(HWND window, int milliseconds, bool takeFocus) {
    watched = window;
    HWINEVENTHOOK hook =
        SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_FOCUS, nullptr, onFocus, 0, 0, WINEVENT_OUTOFCONTEXT);
    if (hook == nullptr) {
        std::printf("failed: SetWinEventHook\n");
        return 1;
    }
    std::printf("watching\n");
    std::fflush(stdout);
    if (takeFocus) {
        IAccessible* client = nullptr;
        const bool taken = ok(AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT),
                                                         __uuidof(IAccessible), reinterpret_cast<void**>(&client)),
                              "AccessibleObjectFromWindow") &&
                           ok(client->accSelect(SELFLAG_TAKEFOCUS, child(1)), "accSelect");
        if (client != nullptr) {
            client->Release();
        }
        std::printf("took-focus=%s\n", taken ? "yes" : "no");
        if (!taken) {
            UnhookWinEvent(hook);
            return 1;
        }
    }
    const ULONGLONG deadline = GetTickCount64() + milliseconds;
    while (!seen && GetTickCount64() < deadline) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&message);
        }
    }
    UnhookWinEvent(hook);
    if (!seen) {
        std::printf("no focus event within %d ms\n", milliseconds);
    }
    return seen ? 0 : 1;
}

}  // namespace

int main(int argc, char* argv[]) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command != "describe" && command != "press" &&
        !((command == "focus-event" || command == "take-focus") && argc > 2)) {
        std::fprintf(
            stderr, "usage: accessible-client describe | press | focus-event MILLISECONDS | take-focus MILLISECONDS\n");
        return 2;
    }
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    HWND window = FindWindowW(nullptr, L"Lumivane");
    if (window == nullptr) {
        std::printf("failed: no window titled Lumivane\n");
        return 1;
    }
    int status = 0;
    if (command == "describe") {
        status = describe(window);
    } else if (command == "press") {
        status = press(window);
    } else {
        status = focusEvent(window, std::atoi(argv[2]), command == "take-focus");
    }
    std::fflush(stdout);
    CoUninitialize();
    return status;
}
