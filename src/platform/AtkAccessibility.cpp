// The Linux bridge to assistive tools: an ATK tree (the application, its frame and the one push button) that
// atk-bridge publishes on the AT-SPI 2 bus. A program built on no toolkit fills in the toolkit's part
// itself: AtkUtil's root and name, the objects, and the iteration of GLib's default main context, where
// atk-bridge answers its clients. That happens in poll(), on the frame loop's thread, never in a thread of
// its own.
#include <atk-bridge.h>
#include <atk/atk.h>

#include <cmath>
#include <string>
#include <utility>

#include "platform/Accessibility.h"

namespace {

constexpr const char* applicationName = "Lumivane";
constexpr const char* clickActionName = "click";

// How long the idle wait may block: while a client has spoken lately it is likely to ask again at once, so
// the wait stays short; otherwise a screen reader's call waits at most this long for its answer.
constexpr int quietWaitLimitMs = 50;
constexpr int talkingWaitLimitMs = 2;
constexpr Uint64 talkingForMs = 500;
// Every source that is ready is dispatched at once by one iteration; a few more catch the replies that the
// dispatch itself made ready, without letting a busy client hold up the frame.
constexpr int maxIterationsPerPoll = 8;

// The one tree of the process. ATK asks a toolkit for its root through a plain function, so the tree is
// reached from these file-wide handles; they are set while a bridge lives.
struct Tree {
    SDL_Window* window = nullptr;
    AtkObject* application = nullptr;
    AtkObject* frame = nullptr;
    AtkObject* button = nullptr;
    AccessibleButton state{{0, 0, 0, 0}, false};
    // The boxes last announced, on the screen: a move of the window changes them as a resize does.
    AtkRectangle frameOnScreen{0, 0, 0, 0};
    AtkRectangle buttonOnScreen{0, 0, 0, 0};
    bool windowActive = false;
    int clicksAsked = 0;
    bool focusAsked = false;  // a client asked for the keyboard focus on the button
};
Tree tree;

// The window's top-left corner on the screen, where the window system says (Wayland does not: 0, 0).
SDL_Point windowOrigin() {
    SDL_Point origin{0, 0};
    SDL_GetWindowPosition(tree.window, &origin.x, &origin.y);
    return origin;
}

bool windowShowing() {
    return (SDL_GetWindowFlags(tree.window) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) == 0;
}

int toInt(float value) {
    return static_cast<int>(std::lround(value));
}

// A box in window coordinates as ATK asks for it: on the screen, or in the window (whose parent-relative
// coordinates are the same, as the frame is the window).
AtkRectangle inCoordinates(const SDL_FRect& box, AtkCoordType coordType) {
    AtkRectangle r{toInt(box.x), toInt(box.y), toInt(box.x + box.w) - toInt(box.x),
                   toInt(box.y + box.h) - toInt(box.y)};
    if (coordType == ATK_XY_SCREEN) {
        const SDL_Point origin = windowOrigin();
        r.x += origin.x;
        r.y += origin.y;
    }
    return r;
}

SDL_FRect windowBox() {
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(tree.window, &w, &h);
    return {0, 0, static_cast<float>(w), static_cast<float>(h)};
}

AtkStateSet* statesOf(bool focusable, bool focused, bool active) {
    AtkStateSet* states = atk_state_set_new();
    atk_state_set_add_state(states, ATK_STATE_ENABLED);
    atk_state_set_add_state(states, ATK_STATE_SENSITIVE);
    atk_state_set_add_state(states, ATK_STATE_VISIBLE);
    if (windowShowing()) {
        atk_state_set_add_state(states, ATK_STATE_SHOWING);
    }
    if (focusable) {
        atk_state_set_add_state(states, ATK_STATE_FOCUSABLE);
    }
    if (focused) {
        atk_state_set_add_state(states, ATK_STATE_FOCUSED);
    }
    if (active) {
        atk_state_set_add_state(states, ATK_STATE_ACTIVE);
    }
    return states;
}

// Registers a type derived from AtkObject whose instances and class hold nothing of their own.
GType registerType(const char* name, GClassInitFunc classInit,
                   std::initializer_list<std::pair<GType, GInterfaceInitFunc>> interfaces) {
    GTypeInfo info{};
    info.class_size = sizeof(AtkObjectClass);
    info.class_init = classInit;
    info.instance_size = sizeof(AtkObject);
    const GType type = g_type_register_static(ATK_TYPE_OBJECT, name, &info, GTypeFlags(0));
    for (const auto& [interface, init] : interfaces) {
        const GInterfaceInfo interfaceInfo{init, nullptr, nullptr};
        g_type_add_interface_static(type, interface, &interfaceInfo);
    }
    return type;
}

// The application: the root, holding the frame.

gint applicationChildren(AtkObject*) {
    return 1;
}

AtkObject* applicationChild(AtkObject*, gint i) {
    return i == 0 ? ATK_OBJECT(g_object_ref(tree.frame)) : nullptr;
}

void applicationClassInit(gpointer klass, gpointer) {
    AtkObjectClass* object = ATK_OBJECT_CLASS(klass);
    object->get_n_children = applicationChildren;
    object->ref_child = applicationChild;
}

GType applicationType() {
    static const GType type = registerType("LumivaneAccessibleApplication", applicationClassInit, {});
    return type;
}

// The frame: the window, holding the button.

gint frameChildren(AtkObject*) {
    return 1;
}

AtkObject* frameChild(AtkObject*, gint i) {
    return i == 0 ? ATK_OBJECT(g_object_ref(tree.button)) : nullptr;
}

gint frameIndex(AtkObject*) {
    return 0;
}

AtkStateSet* frameStates(AtkObject*) {
    AtkStateSet* states = statesOf(false, false, tree.windowActive);
    atk_state_set_add_state(states, ATK_STATE_RESIZABLE);
    return states;
}

// A component's extents, as get_extents hands them back.
void giveExtents(const SDL_FRect& box, gint* x, gint* y, gint* w, gint* h, AtkCoordType coordType) {
    const AtkRectangle r = inCoordinates(box, coordType);
    *x = r.x;
    *y = r.y;
    *w = r.width;
    *h = r.height;
}

void frameExtents(AtkComponent*, gint* x, gint* y, gint* w, gint* h, AtkCoordType coordType) {
    giveExtents(windowBox(), x, y, w, h, coordType);
}

AtkObject* frameAccessibleAt(AtkComponent*, gint x, gint y, AtkCoordType coordType) {
    const AtkRectangle r = inCoordinates(tree.state.bounds, coordType);
    const bool inside = x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
    return inside ? ATK_OBJECT(g_object_ref(tree.button)) : nullptr;
}

AtkLayer frameLayer(AtkComponent*) {
    return ATK_LAYER_WINDOW;
}

void frameComponentInit(gpointer iface, gpointer) {
    AtkComponentIface* component = static_cast<AtkComponentIface*>(iface);
    component->get_extents = frameExtents;
    component->ref_accessible_at_point = frameAccessibleAt;
    component->get_layer = frameLayer;
}

void frameClassInit(gpointer klass, gpointer) {
    AtkObjectClass* object = ATK_OBJECT_CLASS(klass);
    object->get_n_children = frameChildren;
    object->ref_child = frameChild;
    object->get_index_in_parent = frameIndex;
    object->ref_state_set = frameStates;
}

GType frameType() {
    static const GType type =
        registerType("LumivaneAccessibleFrame", frameClassInit, {{ATK_TYPE_COMPONENT, frameComponentInit}});
    return type;
}

// The button: a push button with a click.

gint buttonIndex(AtkObject*) {
    return 0;
}

AtkStateSet* buttonStates(AtkObject*) {
    return statesOf(true, tree.state.focused, false);
}

void buttonExtents(AtkComponent*, gint* x, gint* y, gint* w, gint* h, AtkCoordType coordType) {
    giveExtents(tree.state.bounds, x, y, w, h, coordType);
}

AtkLayer buttonLayer(AtkComponent*) {
    return ATK_LAYER_WIDGET;
}

// A client moving the focus to the button: taken by the frame loop as it takes Tab, ring and all.
gboolean buttonGrabFocus(AtkComponent*) {
    tree.focusAsked = true;
    return TRUE;
}

void buttonComponentInit(gpointer iface, gpointer) {
    AtkComponentIface* component = static_cast<AtkComponentIface*>(iface);
    component->get_extents = buttonExtents;
    component->get_layer = buttonLayer;
    component->grab_focus = buttonGrabFocus;
}

gboolean buttonDoAction(AtkAction*, gint i) {
    // Called inside poll()'s iteration: the frame loop applies the click once poll() returns.
    if (i != 0) {
        return FALSE;
    }
    ++tree.clicksAsked;
    return TRUE;
}

gint buttonActions(AtkAction*) {
    return 1;
}

const gchar* buttonActionName(AtkAction*, gint i) {
    return i == 0 ? clickActionName : nullptr;
}

const gchar* buttonActionDescription(AtkAction*, gint i) {
    return i == 0 ? accessibleButtonDescription : nullptr;
}

const gchar* buttonActionKeys(AtkAction*, gint i) {
    return i == 0 ? "space" : nullptr;
}

void buttonActionInit(gpointer iface, gpointer) {
    AtkActionIface* action = static_cast<AtkActionIface*>(iface);
    action->do_action = buttonDoAction;
    action->get_n_actions = buttonActions;
    action->get_name = buttonActionName;
    action->get_localized_name = buttonActionName;
    action->get_description = buttonActionDescription;
    action->get_keybinding = buttonActionKeys;
}

void buttonClassInit(gpointer klass, gpointer) {
    AtkObjectClass* object = ATK_OBJECT_CLASS(klass);
    object->get_index_in_parent = buttonIndex;
    object->ref_state_set = buttonStates;
}

GType buttonType() {
    static const GType type =
        registerType("LumivaneAccessibleButton", buttonClassInit,
                     {{ATK_TYPE_COMPONENT, buttonComponentInit}, {ATK_TYPE_ACTION, buttonActionInit}});
    return type;
}

AtkObject* newObject(GType type, AtkRole role, const char* name, const char* description, AtkObject* parent) {
    AtkObject* object = ATK_OBJECT(g_object_new(type, nullptr));
    atk_object_set_role(object, role);
    atk_object_set_name(object, name);
    if (description != nullptr) {
        atk_object_set_description(object, description);
    }
    if (parent != nullptr) {
        atk_object_set_parent(object, parent);
    }
    return object;
}

// The accessibility libraries' own warnings, such as "Error retrieving accessibility bus address" on a
// session bus without at-spi2-core, are no failure of the program's: where no assistive tool can be
// reached the window simply tells nobody, without a word on standard error.
void quiet(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

void silenceAccessibilityLibraries() {
    const auto levels = static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION);
    for (const char* domain : {"dbind", "atk-bridge", "Atspi", "Atk"}) {
        g_log_set_handler(domain, levels, quiet, nullptr);
    }
}

bool nonEmpty(const char* variable) {
    const char* value = SDL_getenv(variable);
    return value != nullptr && *value != '\0';
}

// Whether the environment names a bus that assistive tools could be reached on: the session bus (by its
// address, or as the user's bus in the runtime folder, where D-Bus looks by default), or the accessibility
// bus itself.
bool busNamed() {
    if (nonEmpty("DBUS_SESSION_BUS_ADDRESS") || nonEmpty("AT_SPI_BUS_ADDRESS")) {
        return true;
    }
    const char* runtime = SDL_getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == '\0') {
        return false;
    }
    SDL_PathInfo info;
    return SDL_GetPathInfo((std::string(runtime) + "/bus").c_str(), &info);
}

// NO_AT_BRIDGE=1 turns the bridge off, as it does GTK's.
bool turnedOff() {
    const char* value = SDL_getenv("NO_AT_BRIDGE");
    return value != nullptr && std::string(value) == "1";
}

// What the toolkit tells ATK of itself.
AtkObject* root() {
    return tree.application;
}

const gchar* toolkitName() {
    return applicationName;
}

const gchar* toolkitVersion() {
    return LUMIVANE_VERSION;
}

class AtkAccessibility final : public Accessibility {
public:
    AtkAccessibility() = default;
    // The bridge and its tree stay for as long as the process lives, as a toolkit's do: the end of the bus
    // connection at exit tells the registry that the application has gone. Released here, the tree makes
    // Debian 13's bridge (at-spi2-core 2.56) end the process with GLib criticals and a crash, as it drops
    // weak references to objects already gone. Nothing iterates GLib once the app is gone, so no client's
    // call reaches the tree after this.
    ~AtkAccessibility() override = default;
    AtkAccessibility(const AtkAccessibility&) = delete;
    AtkAccessibility& operator=(const AtkAccessibility&) = delete;

    static void announceBounds(AtkObject* object, AtkRectangle& announced, AtkRectangle now) {
        if (now.x != announced.x || now.y != announced.y || now.width != announced.width ||
            now.height != announced.height) {
            announced = now;
            g_signal_emit_by_name(object, "bounds-changed", &now);
        }
    }

    static void releaseTree() {
        for (AtkObject** object : {&tree.button, &tree.frame, &tree.application}) {
            if (*object != nullptr) {
                g_object_unref(*object);
                *object = nullptr;
            }
        }
        tree.window = nullptr;
    }

    void update(const AccessibleButton& button) override {
        const AccessibleButton last = std::exchange(tree.state, button);
        if (button.focused != last.focused) {
            atk_object_notify_state_change(tree.button, ATK_STATE_FOCUSED, button.focused);
        }
        // On the screen, where clients place their highlight: the window's move changes them as a resize does.
        announceBounds(tree.frame, tree.frameOnScreen, inCoordinates(windowBox(), ATK_XY_SCREEN));
        announceBounds(tree.button, tree.buttonOnScreen, inCoordinates(button.bounds, ATK_XY_SCREEN));
        // The frame is active while the window has the keyboard: screen readers follow the active window.
        const bool active = (SDL_GetWindowFlags(tree.window) & SDL_WINDOW_INPUT_FOCUS) != 0;
        if (active != tree.windowActive) {
            tree.windowActive = active;
            atk_object_notify_state_change(tree.frame, ATK_STATE_ACTIVE, active);
        }
    }

    int poll() override {
        bool dispatched = false;
        for (int i = 0; i < maxIterationsPerPoll && g_main_context_iteration(nullptr, FALSE); ++i) {
            dispatched = true;
        }
        if (dispatched) {
            talkingUntil_ = SDL_GetTicks() + talkingForMs;
        }
        return std::exchange(tree.clicksAsked, 0);
    }

    std::optional<bool> focusFromClient() override {
        if (!std::exchange(tree.focusAsked, false)) {
            return std::nullopt;
        }
        return true;
    }

    int idleWaitLimitMs() const override {
        return SDL_GetTicks() < talkingUntil_ ? talkingWaitLimitMs : quietWaitLimitMs;
    }

private:
    Uint64 talkingUntil_ = 0;
};

}  // namespace

std::unique_ptr<Accessibility> createAccessibility(SDL_Window* window) {
    // One tree per process: a second window, were there one, would tell nobody. And none without a bus to
    // tell it on, before anything is asked of D-Bus, which would otherwise start a helper process to look
    // for a session bus on the X display.
    if (window == nullptr || tree.window != nullptr || !busNamed() || turnedOff()) {
        return std::make_unique<NoAccessibility>();
    }
    tree.window = window;
    tree.application = newObject(applicationType(), ATK_ROLE_APPLICATION, applicationName, nullptr, nullptr);
    tree.frame = newObject(frameType(), ATK_ROLE_FRAME, applicationName, nullptr, tree.application);
    tree.button =
        newObject(buttonType(), ATK_ROLE_PUSH_BUTTON, accessibleButtonName, accessibleButtonDescription, tree.frame);
    tree.state = {{0, 0, 0, 0}, false};
    tree.frameOnScreen = {0, 0, 0, 0};
    tree.buttonOnScreen = {0, 0, 0, 0};
    tree.windowActive = false;
    tree.clicksAsked = 0;
    tree.focusAsked = false;

    // atk-bridge asks AtkUtil for the root it publishes: without one the application never reaches the
    // registry. The class stays referenced for as long as the process lives, as a toolkit's does.
    AtkUtilClass* util = ATK_UTIL_CLASS(g_type_class_ref(ATK_TYPE_UTIL));
    util->get_root = root;
    util->get_toolkit_name = toolkitName;
    util->get_toolkit_version = toolkitVersion;

    // Fails where there is no session bus, or none with an accessibility bus on it.
    static const bool silenced = (silenceAccessibilityLibraries(), true);
    (void)silenced;
    if (atk_bridge_adaptor_init(nullptr, nullptr) != 0) {
        AtkAccessibility::releaseTree();
        return std::make_unique<NoAccessibility>();
    }
    return std::make_unique<AtkAccessibility>();
}
