/*
 * Holds the main window's fixed key table and answers lookups on it. A key press, with its
 * modifiers cut down to Shift, Ctrl, Alt and Meta, maps to at most one binding, and the window
 * runs that binding's command. The same table feeds the key sheet through KeyBindings, in the
 * table's own order, and feeds the tool-bar tooltips through TipWithKey, which appends the text
 * KeyText builds. Nothing is changed after start: every function reads the one constant array.
 */
#include "key_commands.h"

#include "tool_bar.h"

#include <QKeySequence>

#include <array>

namespace kv::app {

namespace {

constexpr Qt::KeyboardModifiers kNone = Qt::NoModifier;
constexpr Qt::KeyboardModifiers kShift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;

using enum KeyCommand;

// Each key and modifier pair appears once. The same key with different modifiers is a different
// binding, so Left, Shift+Left and Ctrl+Left run three commands, and E and Ctrl+E run two.
// PreviousEvent and NextEvent each have two keys and no tool button.
const std::array kBindings = {
    KeyBinding{PlayPause, Qt::Key_Space, kNone, playback::kPlayButton, UiText::KeyPlayPause},
    KeyBinding{StopToStart, Qt::Key_Home, kNone, playback::kStopToStartButton,
               UiText::KeyStopToStart},
    KeyBinding{PreviousRecording, Qt::Key_PageUp, kNone, playback::kPreviousButton,
               UiText::KeyPreviousRecording},
    KeyBinding{NextRecording, Qt::Key_PageDown, kNone, playback::kNextButton,
               UiText::KeyNextRecording},
    KeyBinding{StepBack, Qt::Key_Left, kNone, -1, UiText::KeyStepBack},
    KeyBinding{StepForward, Qt::Key_Right, kNone, -1, UiText::KeyStepForward},
    KeyBinding{Back10Seconds, Qt::Key_Left, kShift, -1, UiText::KeyBack10},
    KeyBinding{Forward10Seconds, Qt::Key_Right, kShift, -1, UiText::KeyForward10},
    KeyBinding{PreviousEvent, Qt::Key_Comma, kNone, -1, UiText::KeyPreviousEvent},
    KeyBinding{PreviousEvent, Qt::Key_Left, kCtrl, -1, UiText::KeyPreviousEvent},
    KeyBinding{NextEvent, Qt::Key_Period, kNone, -1, UiText::KeyNextEvent},
    KeyBinding{NextEvent, Qt::Key_Right, kCtrl, -1, UiText::KeyNextEvent},
    KeyBinding{Slower, Qt::Key_BracketLeft, kNone, playback::kSlowerButton, UiText::KeySlower},
    KeyBinding{Faster, Qt::Key_BracketRight, kNone, playback::kFasterButton, UiText::KeyFaster},
    KeyBinding{NormalSpeed, Qt::Key_Backspace, kNone, -1, UiText::KeyNormalSpeed},
    KeyBinding{EventList, Qt::Key_E, kNone, -1, UiText::KeyEventList},
    KeyBinding{Snapshot, Qt::Key_S, kNone, playback::kSnapshotButton, UiText::KeySnapshot},
    KeyBinding{Zoom, Qt::Key_Z, kNone, playback::kZoomButton, UiText::KeyZoom},
    KeyBinding{Mirror, Qt::Key_M, kNone, playback::kMirrorButton, UiText::KeyMirror},
    KeyBinding{ViewSwitch, Qt::Key_V, kNone, playback::kViewSwitchButton, UiText::KeyViewSwitch},
    KeyBinding{MapSwitch, Qt::Key_G, kNone, playback::kMapSwitchButton, UiText::KeyMapSwitch},
    KeyBinding{FullScreen, Qt::Key_F11, kNone, -1, UiText::KeyFullScreen},
    KeyBinding{LeaveFullScreen, Qt::Key_Escape, kNone, -1, UiText::KeyLeaveFullScreen},
    KeyBinding{Browse, Qt::Key_O, kCtrl, playback::kBrowseButton, UiText::KeyBrowse},
    KeyBinding{Join, Qt::Key_J, kNone, playback::kJoinButton, UiText::KeyJoin},
    KeyBinding{CsvList, Qt::Key_E, kCtrl, playback::kCsvButton, UiText::KeyCsvList},
    KeyBinding{Delete, Qt::Key_Delete, kNone, playback::kDeleteButton, UiText::KeyDelete},
    KeyBinding{Settings, Qt::Key_Comma, kCtrl, playback::kSettingsButton, UiText::KeySettings},
    KeyBinding{KeySheet, Qt::Key_F1, kNone, -1, UiText::KeyKeySheet},
};

// Any modifier outside this mask, such as the keypad flag, is dropped before comparing, so Shift
// plus the keypad Left arrow still finds Back10Seconds.
constexpr Qt::KeyboardModifiers kCounted =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

// The two arrows are written as symbols. Every other key uses Qt's native text for the platform,
// for example "Space" or "[".
QString KeyName(int key) {
    switch (key) {
    case Qt::Key_Left:
        return QStringLiteral("←");
    case Qt::Key_Right:
        return QStringLiteral("→");
    default:
        return QKeySequence(key).toString(QKeySequence::NativeText);
    }
}

} // namespace

std::span<const KeyBinding> KeyBindings() {
    return kBindings;
}

// After masking, the modifiers must equal the binding's exactly. Ctrl+Shift+Left therefore finds
// nothing rather than the Ctrl+Left binding.
const KeyBinding* FindKeyBinding(int key, Qt::KeyboardModifiers modifiers) {
    const Qt::KeyboardModifiers counted = modifiers & kCounted;
    for (const KeyBinding& binding : kBindings) {
        if (binding.key == key && binding.modifiers == counted) {
            return &binding;
        }
    }
    return nullptr;
}

std::optional<KeyCommand> FindKeyCommand(int key, Qt::KeyboardModifiers modifiers) {
    const KeyBinding* binding = FindKeyBinding(key, modifiers);
    return binding ? std::optional<KeyCommand>(binding->command) : std::nullopt;
}

// Only Ctrl and Shift are written, Ctrl first, because no binding in the table uses Alt or Meta.
// Shift with Key_Right gives "Shift+→".
QString KeyText(const KeyBinding& binding) {
    QString text;
    if (binding.modifiers & Qt::ControlModifier) {
        text += QStringLiteral("Ctrl+");
    }
    if (binding.modifiers & Qt::ShiftModifier) {
        text += QStringLiteral("Shift+");
    }
    return text + KeyName(binding.key);
}

// The first binding that presses the button gives the key. The toolButton >= 0 test keeps a -1
// request from matching the many bindings that have no button.
QString TipWithKey(const QString& tip, int toolButton) {
    for (const KeyBinding& binding : kBindings) {
        if (binding.toolButton == toolButton && toolButton >= 0) {
            return tip + QStringLiteral(" (") + KeyText(binding) + u')';
        }
    }
    return tip;
}

} // namespace kv::app
